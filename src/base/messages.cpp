/*
 * Writes console lines through ConWrite, either joined in one text first or sent piece by piece.
 */
#include "base/messages.h"

#include "platform/dos_services.h"

void ConMessage(TextView text) {
    Text<255> line(MessagePrefix);
    line.Append(text);
    line.Append(LineEnd());
    ConWrite(line);
}

void ConQuoted(TextView lead, TextView name, TextView tail) {
    TextView quote = name.Empty() ? TextView() : TextView("\"");
    // Sent unjoined: in one Text<255>, a 255-character name would push out the tail.
    const TextView parts[] = {MessagePrefix, lead, quote, name, quote, tail, LineEnd()};
    for (TextView part : parts) ConWrite(part);
}

void ConLine(TextView text) {
    Text<255> line(text);
    line.Append(LineEnd());
    ConWrite(line);
}
