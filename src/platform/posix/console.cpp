// Console, standard output and the end of the run on the host. The console
// device is standard error, written unbuffered; standard output is written as
// the core hands it over from its buffer.
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/posix.h"

namespace {

// Whether standard output and the console are one file (one terminal, or
// 2>&1); -1 until asked.
int SameFile = -1;

}  // namespace

bool StdOutIsConsole() {
    if (SameFile < 0) {
        struct stat out, con;
        SameFile = fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &con) == 0 && out.st_dev == con.st_dev &&
                   out.st_ino == con.st_ino;
    }
    return SameFile == 1;
}

bool WriteStdOut(const char* data, uint16_t size) {
    HostCheckBreak();
    return HostWriteAll(STDOUT_FILENO, data, size);
}

void HostConWrite(const char* p, size_t n) {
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

TextView LineEnd() { return TextView("\n", 1); }

void Halt(uint8_t code) {
    code = StdOutFinish(code);
    // A break that came after the last service was called still ends the run
    // as a break.
    if (HostBreakPending()) code = 255;
    HostBeforeExit();
    CloseCon();
    // exit, not _exit: a preloaded library (faketime in the tests) gets to
    // clean up after itself. Nothing of the program's own is left buffered.
    exit(code);
}
