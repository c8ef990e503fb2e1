// The services that the POSIX and the Windows platforms provide alike, since
// nothing in them depends on the OS: the memory the core buffers standard
// output in, and the command-file buffers (a hosted program has memory to
// spare, so both are larger than a .COM's).
#include "platform/dos_services.h"

namespace {

// A large buffer: a run that writes many lines makes few system calls.
char OutBytes[32768];

}  // namespace

OutBuffer StdOutBuffer() { return OutBuffer{OutBytes, sizeof OutBytes}; }
