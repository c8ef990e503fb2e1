#include "channels/messages.h"

#include "channels/std_out.h"
#include "platform/dos_services.h"

namespace {

// lead + text + line end to the console as one write.
void ConJoined(TextView lead, TextView text) {
    Text<255> line(lead);
    line.Append(text);
    line.Append(LineEnd());
    StdOutBeforeConsole();
    ConWrite(line);
}

}  // namespace

void ConMessage(TextView text) { ConJoined(MessagePrefix, text); }

void ConQuoted(TextView lead, TextView name, TextView tail) {
    TextView quote = name.Empty() ? TextView() : TextView("\"");
    const TextView parts[] = {MessagePrefix, lead, quote, name, quote, tail, LineEnd()};
    StdOutBeforeConsole();
    for (TextView part : parts) ConWrite(part);
}

// An empty literal, not TextView(): the copy of the lead needs a real address.
void ConLine(TextView text) { ConJoined("", text); }
