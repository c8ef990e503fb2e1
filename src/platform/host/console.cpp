// Console, standard output and the end of the run on the host. The console
// device is standard error, written unbuffered; standard output is buffered and
// flushed on every way out.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/run_error.h"
#include "platform/dos_services.h"
#include "platform/host/host.h"

namespace {

constexpr size_t OutCapacity = 1 << 16;
char OutBuffer[OutCapacity];
size_t OutFilled = 0;
// Set once a write has failed: the run-time error line is then not attempted
// again, and the exit code stays the one reported.
bool OutBroken = false;

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool FlushOut() {
    if (OutBroken) return false;
    bool ok = WriteAll(STDOUT_FILENO, OutBuffer, OutFilled);
    OutFilled = 0;
    if (!ok) OutBroken = true;
    return ok;
}

void Append(TextView text) {
    if (OutFilled + text.size > OutCapacity && !FlushOut()) RunError(ErrWrite, "StdOutWrite");
    std::memcpy(OutBuffer + OutFilled, text.data, text.size);
    OutFilled += text.size;
}

}  // namespace

uint16_t OpenCon() { return 0; }

void ConWrite(TextView text) {
    HostCheckBreak();
    // The console is a message channel: a failure to show a message has nowhere
    // to be reported.
    (void)WriteAll(STDERR_FILENO, text.data, text.size);
}

void CloseCon() {}

void StdOutWrite(TextView text) {
    HostCheckBreak();
    if (OutBroken) RunError(ErrWrite, "StdOutWrite");
    Append(text);
}

void StdOutWriteRaw(TextView text) {
    if (OutBroken) return;
    if (OutFilled + text.size > OutCapacity && !FlushOut()) return;
    std::memcpy(OutBuffer + OutFilled, text.data, text.size);
    OutFilled += text.size;
}

void StdOutFlush() {
    if (!FlushOut()) RunError(ErrWrite, "StdOutFlush");
}

TextView LineEnd() { return TextView("\n", 1); }

void Halt(uint8_t code) {
    bool wasBroken = OutBroken;
    if (!FlushOut() && !wasBroken) code = ErrWrite;
    // A break that came after the last service was called still ends the run
    // as a break.
    if (HostBreakPending()) code = 255;
    HostBeforeExit();
    CloseCon();
    // exit, not _exit: a preloaded library (faketime in the tests) gets to
    // clean up after itself. Nothing of the program's own is left buffered.
    exit(code);
}
