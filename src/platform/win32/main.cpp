// The Windows program: the command line split into words as the Microsoft C
// runtime splits argv, each word kept in its UTF-16 form and in the bytes of
// the console's code page, then --help and --version, then the core.
//
// A word the code page cannot hold exactly is never mapped to a look-alike
// (best fit would make "ł.txt" name "l.txt"). A file name keeps its UTF-16
// text, which is what CreateFileW gets (see Win32NameAsGiven); any other
// word must become bytes of the DOS memory or of standard output, and is
// refused before the first word runs.
#include "platform/core_services.h"
#include "platform/dos_services.h"
#include "platform/win32/win32.h"
#include "temporax_version.h"

namespace {

// CreateProcess takes a command line of at most 32767 characters: a word
// takes at least one character and its separator, so half as many words.
constexpr uint32_t LineRoom = 32768;
constexpr uint32_t MostWords = LineRoom / 2;

wchar_t Wide[LineRoom];
char Bytes[LineRoom];
struct Word {
    uint16_t WideStart, WideSize;  // in Wide
    uint16_t ByteStart, ByteSize;  // in Bytes, one byte a character
    bool Inexact;                  // holds a character the code page lacks
};
Word Words[MostWords];
uint32_t WordCount = 0;
uint32_t WideUsed = 0;
uint32_t BytesUsed = 0;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// After the program's own name, which ends at its closing quote when it
// begins with one, else at the first space or tab (no backslash rule).
const wchar_t* AfterProgramName(const wchar_t* p) {
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p != L'\0' && !IsBlank(*p)) ++p;
    }
    return p;
}

void Put(wchar_t c) {
    if (WideUsed < LineRoom) Wide[WideUsed++] = c;
}

// The words as the C runtime's argv holds them: spaces and tabs separate
// words outside double quotes; a double quote opens or closes a quoted
// stretch and is removed; inside one, "" is a quote; 2n backslashes before
// a quote are n backslashes and the quote acts, 2n+1 are n and a quote
// character; other backslashes are themselves.
void Split(const wchar_t* p) {
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (*p == L'\0' || WordCount == MostWords) return;
        uint32_t start = WideUsed;
        bool quoted = false;
        while (*p != L'\0' && (quoted || !IsBlank(*p))) {
            if (*p == L'\\') {
                uint32_t slashes = 0;
                while (*p == L'\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == L'"') {
                    for (uint32_t k = 0; k < slashes / 2; ++k) Put(L'\\');
                    if (slashes % 2 == 1) {
                        Put(L'"');
                        ++p;
                    }
                } else {
                    for (uint32_t k = 0; k < slashes; ++k) Put(L'\\');
                }
                continue;
            }
            if (*p == L'"') {
                if (quoted && p[1] == L'"') {
                    Put(L'"');
                    p += 2;
                    continue;
                }
                quoted = !quoted;
                ++p;
                continue;
            }
            Put(*p++);
        }
        Words[WordCount].WideStart = static_cast<uint16_t>(start);
        Words[WordCount].WideSize = static_cast<uint16_t>(WideUsed - start);
        ++WordCount;
    }
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Each character (a surrogate pair is one) becomes one byte, so that a
// stretch of a word's bytes is a stretch of its UTF-16 text.
void ToBytes(Word& w) {
    w.ByteStart = static_cast<uint16_t>(BytesUsed);
    w.Inexact = false;
    const wchar_t* p = Wide + w.WideStart;
    const wchar_t* end = p + w.WideSize;
    while (p < end) {
        int units = IsHighSurrogate(p[0]) && p + 1 < end && IsLowSurrogate(p[1]) ? 2 : 1;
        bool inexact = false;
        Bytes[BytesUsed++] = Win32OneByte(p, units, inexact);
        w.Inexact = w.Inexact || inexact;
        p += units;
    }
    w.ByteSize = static_cast<uint16_t>(BytesUsed - w.ByteStart);
}

bool Equals(const Word& w, const char* text) {
    uint32_t k = 0;
    for (; text[k] != '\0'; ++k)
        if (k >= w.ByteSize || Bytes[w.ByteStart + k] != text[k]) return false;
    return k == w.ByteSize;
}

// The part shown of a word in a message: its bytes, cut to a text's 255.
TextView Shown(const Word& w) {
    return TextView(Bytes + w.ByteStart, static_cast<uint8_t>(w.ByteSize > 255 ? 255 : w.ByteSize));
}

// A word that must pass through the code page and cannot: refused, named
// (with "?" for each character the code page lacks), before any word runs.
void RefuseInexactWords() {
    for (uint32_t i = 0; i < WordCount; ++i) {
        const Word& w = Words[i];
        if (!w.Inexact || WordNamesFile(Shown(w))) continue;
        // The code page's number, in decimal.
        char digits[10];
        uint8_t n = 0;
        for (UINT cp = Win32CodePage(); n == 0 || cp != 0; cp /= 10)
            digits[sizeof digits - ++n] = static_cast<char>('0' + cp % 10);
        const TextView parts[] = {MessagePrefix, "\"", Shown(w), "\" holds characters outside code page ",
                                  TextView(digits + sizeof digits - n, n), LineEnd()};
        for (TextView part : parts) ConWrite(part);
        Halt(ExitCode::NameTooLong);
    }
}

// Windows' own part of --help: its examples and where its manual is.
constexpr const char UsageTail[] =
    "Examples in a batch file:\n"
    "  for /f \"delims=\" %%a in ('temporax D1 F1 R') do set YESTERDAY=%%a\n"
    "                                     yesterday's date, 2006-04-28\n"
    "  temporax D1 F1 PYESTERDAY > SETDATE.BAT\n"
    "  call SETDATE.BAT                   the same through a CALLed SET file\n"
    "  temporax ] O\"%~1\" - D2400001 F9 B7 R\n"
    "                                     a file's age in whole days, 0003\n"
    "\n"
    "The full manual, TEMPORAX.TXT (UTF-8, CR LF, for Notepad), is in the zip\n"
    "that held this program; section 18 is about Windows.\n";

// --help and --version, as the one and only word, as on Linux; /? stays the
// banner ("?" is a command word).
void GnuOption() {
    if (WordCount != 1) return;
    if (Equals(Words[0], "--help")) {
        StdOutLines(HostedUsage(HostedUsagePart::Head));
        StdOutLines(HostedUsage(HostedUsagePart::Commands));
        StdOutLines(UsageTail);
        Halt(ExitCode::Ok);
    }
    if (Equals(Words[0], "--version")) {
        StdOutLines(TemporaxVersionText);
        Halt(ExitCode::Ok);
    }
}

}  // namespace

uint32_t ParamCount() { return static_cast<uint32_t>(WordCount); }

bool ParamStr(uint32_t i, Text<255>& out) {
    // A break is seen between words, also in a run of words that call no
    // other service.
    Win32CheckBreak();
    out.Clear();
    if (i < 1 || i > WordCount) return true;
    out.Append(Shown(Words[i - 1]));
    return Words[i - 1].ByteSize <= 255;
}

bool Win32NameAsGiven(FileName name, wchar_t* out, uint32_t room) {
    if (name.Param < 1 || name.Param > WordCount || name.Name.Empty()) return false;
    const Word& w = Words[name.Param - 1];
    if (!w.Inexact || name.At + name.Name.size > w.ByteSize) return false;
    // Each byte is one character of the UTF-16 text (a surrogate pair is
    // one), as ToBytes made them.
    const wchar_t* p = Wide + w.WideStart;
    const wchar_t* end = p + w.WideSize;
    auto step = [&] { p += IsHighSurrogate(p[0]) && p + 1 < end && IsLowSurrogate(p[1]) ? 2 : 1; };
    for (uint8_t k = 0; k < name.At; ++k) step();
    const wchar_t* from = p;
    for (uint8_t k = 0; k < name.Name.size; ++k) step();
    uint32_t n = static_cast<uint32_t>(p - from);
    if (n + 1 > room) return false;
    for (uint32_t k = 0; k < n; ++k) out[k] = from[k];
    out[n] = L'\0';
    return true;
}

int main() {
    Win32InstallBreak();
    Split(AfterProgramName(GetCommandLineW()));
    for (uint32_t i = 0; i < WordCount; ++i) ToBytes(Words[i]);
    GnuOption();
    RefuseInexactWords();
    ProgramMain();
}
