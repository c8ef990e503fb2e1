// The console of the hosted builds, standard error: every message, the
// core's and the emulation's, is written here, with the control bytes that
// the words may carry shown as ^X, so that none of them acts on the
// terminal (an escape sequence, a bell). A TAB is harmless and stays, and
// so does the line end that closes a write. The OS writes the bytes
// (HostConsoleBytes), and says whether they are the program's own text,
// in code page 437 (ConWriteOwn), or the user's, written as given.
#include "platform/dos_services.h"
#include "platform/emulated/os.h"

void HostConWrite(const char* p, size_t n, bool own) {
    TextView end = LineEnd();
    size_t kept = n;
    if (n >= end.size && std::memcmp(p + n - end.size, end.data, end.size) == 0) kept = n - end.size;
    char shown[512];
    size_t m = 0;
    for (size_t k = 0; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(p[k]);
        if (k < kept && ((b < 0x20 && b != '\t') || b == 0x7F)) {
            shown[m++] = '^';
            shown[m++] = static_cast<char>(b ^ 0x40);
        } else {
            shown[m++] = static_cast<char>(b);
        }
        if (m + 2 > sizeof shown) {
            HostConsoleBytes(shown, m, own);
            m = 0;
        }
    }
    HostConsoleBytes(shown, m, own);
}

uint16_t OpenCon() { return 0; }

void ConWrite(TextView text) {
    HostCheckBreak();
    HostConWrite(text.data, text.size, false);
}

void ConWriteOwn(TextView text) {
    HostCheckBreak();
    HostConWrite(text.data, text.size, true);
}

void CloseCon() {}
