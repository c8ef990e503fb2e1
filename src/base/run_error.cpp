#include "base/run_error.h"

#include "base/text.h"
#include "platform/dos_services.h"

void RunError(uint8_t code, const char* where) {
    Text<80> line("Runtime error ");
    line.Append(static_cast<char>('0' + code / 100));
    line.Append(static_cast<char>('0' + code / 10 % 10));
    line.Append(static_cast<char>('0' + code % 10));
    line.Append(" at ");
    line.Append(where);
    line.Append('.');
    line.Append(LineEnd());
    // The stop must not recurse if standard output is the thing that failed.
    StdOutWriteRaw(line);
    Halt(code);
}
