// Console, standard output and the end of the run on the host. The console
// device is standard error, written unbuffered; standard output is written as
// the core hands it over from its buffer.
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core_services.h"
#include "platform/dos_services.h"
#include "platform/posix/posix.h"

namespace {

// Whether standard output and the console are one file (one terminal, or
// 2>&1); -1 until asked.
int SameFile = -1;


// The characters of code page 437 from 80h up, which the console shows in
// a UTF-8 locale: the program's messages are written in the code page of
// DOS, so that its texts are one on every build.
constexpr uint16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Appends the UTF-8 form of the code page 437 byte b (80h and above).
size_t PutUtf8(char* out, unsigned char b) {
    uint16_t c = Cp437High[b - 0x80];
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

// The locale's character set, from the variables as the C library ranks
// them (LC_ALL, then LC_CTYPE, then LANG: the first one set and not empty),
// without setlocale: a name whose codeset is UTF-8 ("C.UTF-8",
// "de_DE.utf8") is a UTF-8 locale.
int Utf8 = -1;

bool NamesUtf8(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return false;
    char set[6];
    size_t n = 0;
    for (const char* p = dot + 1; *p != '\0' && *p != '@' && n < sizeof set; ++p)
        if (*p != '-') set[n++] = static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    return n == 4 && std::memcmp(set, "utf8", 4) == 0;
}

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

bool HostUtf8Locale() {
    if (Utf8 < 0) {
        Utf8 = 0;
        static constexpr Variable Locale[] = {Variable::LcAll, Variable::LcCtype, Variable::Lang};
        for (Variable var : Locale) {
            const char* v = HostVariable(var);
            if (v != nullptr && *v != '\0') {
                Utf8 = NamesUtf8(v);
                break;
            }
        }
    }
    return Utf8 == 1;
}

// In a UTF-8 locale the program's own bytes from 80h up are shown as the
// characters of code page 437 that they are; the user's bytes (a name, a
// value) are written as given.
void HostConsoleBytes(const char* p, size_t n, bool own) {
    bool utf8 = own && HostUtf8Locale();
    char shown[512];
    size_t m = 0;
    for (size_t k = 0; k < n; ++k) {
        unsigned char b = static_cast<unsigned char>(p[k]);
        if (b >= 0x80 && utf8) {
            m += PutUtf8(shown + m, b);
        } else {
            shown[m++] = static_cast<char>(b);
        }
        if (m + 3 > sizeof shown) {
            (void)HostWriteAll(STDERR_FILENO, shown, m);
            m = 0;
        }
    }
    (void)HostWriteAll(STDERR_FILENO, shown, m);
}

TextView LineEnd() { return TextView("\n", 1); }

void Halt(ExitCode code) {
    code = StdOutFinish(code);
    HostStdInPutBack();
    HostBeforeExit();
    CloseCon();
    // A break, also one that came after the last service was called, ends
    // the run by its signal, now that the session is saved.
    HostEndRun(static_cast<uint8_t>(code));
}
