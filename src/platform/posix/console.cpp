// Console, standard output and the end of the run on the host. The console
// device is standard error, written unbuffered; standard output is buffered and
// flushed on every way out.
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "base/run_error.h"
#include "platform/dos_services.h"
#include "platform/posix/posix.h"

namespace {

constexpr size_t OutCapacity = 1 << 16;
char OutBuffer[OutCapacity];
size_t OutFilled = 0;
// Set once a write has failed: the run-time error line is then not attempted
// again on standard output.
bool OutBroken = false;
// Set once the failure has been raised as run-time error 101, so that the end
// of the run does not report it a second time.
bool OutReported = false;
// Whether standard output and the console are one file (one terminal, or
// 2>&1): earlier output is then written out before each console message.
int SameFile = -1;

bool FlushOut() {
    if (OutBroken) return false;
    bool ok = HostWriteAll(STDOUT_FILENO, OutBuffer, OutFilled);
    OutFilled = 0;
    if (!ok) OutBroken = true;
    return ok;
}

[[noreturn]] void WriteFailed(const char* where) {
    OutReported = true;
    RunError(ErrWrite, where);
}

void Append(TextView text) {
    if (OutFilled + text.size > OutCapacity && !FlushOut()) WriteFailed("StdOutWrite");
    std::memcpy(OutBuffer + OutFilled, text.data, text.size);
    OutFilled += text.size;
}

bool StdOutIsConsole() {
    if (SameFile < 0) {
        struct stat out, con;
        SameFile = fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &con) == 0 && out.st_dev == con.st_dev &&
                   out.st_ino == con.st_ino;
    }
    return SameFile == 1;
}

}  // namespace

void HostConWrite(const char* p, size_t n) {
    // Earlier output must not appear after a later message on one terminal.
    // A failure here is reported where standard output is next written, or at
    // the end.
    if (OutFilled > 0 && StdOutIsConsole()) (void)FlushOut();
    // Control bytes from the words are shown as ^X, so that none of them
    // acts on the terminal (an escape sequence, a bell); a TAB is harmless
    // and stays, and so does the line end that closes the write.
    char shown[512];
    size_t m = 0;
    for (size_t k = 0; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(p[k]);
        bool lineEnd = b == '\n' && k + 1 == n;
        if ((b < 0x20 && b != '\t' && !lineEnd) || b == 0x7F) {
            shown[m++] = '^';
            shown[m++] = static_cast<char>(b ^ 0x40);
        } else {
            shown[m++] = static_cast<char>(b);
        }
        if (m + 2 > sizeof shown) {
            (void)HostWriteAll(STDERR_FILENO, shown, m);
            m = 0;
        }
    }
    // The console is a message channel: a failure to show a message has
    // nowhere to be reported.
    (void)HostWriteAll(STDERR_FILENO, shown, m);
}

uint16_t OpenCon() { return 0; }

void ConWrite(TextView text) {
    HostCheckBreak();
    HostConWrite(text.data, text.size);
}

void CloseCon() {}

void StdOutWrite(TextView text) {
    HostCheckBreak();
    if (OutBroken) WriteFailed("StdOutWrite");
    Append(text);
}

void StdOutWriteRaw(TextView text) {
    // The run-time error line must be seen: where standard output cannot
    // take it, it goes to the console. A full buffer is written out first,
    // so that the line still follows the output before it.
    if (!OutBroken && (OutFilled + text.size <= OutCapacity || FlushOut())) {
        std::memcpy(OutBuffer + OutFilled, text.data, text.size);
        OutFilled += text.size;
        if (FlushOut()) return;
    }
    HostConWrite(text.data, text.size);
}

void StdOutFlush() {
    if (!FlushOut()) WriteFailed("StdOutFlush");
}

TextView LineEnd() { return TextView("\n", 1); }

void Halt(ExitCode code) {
    if (!FlushOut() && !OutReported) {
        // The last of standard output could not be written: the line that
        // says so goes to the console, where it can be seen.
        code = ErrWrite;
        static const char line[] = "Runtime error 101 at Halt.\n";
        HostConWrite(line, sizeof line - 1);
    }
    // A break that came after the last service was called still ends the run
    // as a break.
    if (HostBreakPending()) code = ExitCode::Break;
    HostBeforeExit();
    CloseCon();
    // exit, not _exit: a preloaded library (faketime in the tests) gets to
    // clean up after itself. Nothing of the program's own is left buffered.
    exit(static_cast<uint8_t>(code));
}
