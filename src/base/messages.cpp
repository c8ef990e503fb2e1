#include "base/messages.h"

#include "platform/dos_services.h"

void ConMessage(TextView text) {
    Text<255> line(MessagePrefix);
    line.Append(text);
    line.Append(LineEnd());
    ConWrite(line);
}

void ConLine(TextView text) {
    Text<255> line(text);
    line.Append(LineEnd());
    ConWrite(line);
}
