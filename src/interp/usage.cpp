// The usage summary of --help on the hosted builds, one copy for Linux and
// Windows. The DOS build never refers to it, and its linker drops it.
#include "platform/core_services.h"
#include "platform/dos_services.h"

namespace {

// Lines end in a bare newline here, and StdOutLines puts the platform's line end in its place when
// it writes them. The empty last line leaves a gap before whatever is written next.
constexpr const char Head[] =
    "Usage: temporax [WORD]...\n"
    "       temporax --help | --version\n"
    "\n"
    "Starts from Now, the local date and time, runs the command words from left\n"
    "to right against one moment, and writes it in a chosen form: as a SET line,\n"
    "as bare text, or into the emulated DOS environment. Offsets subtract: D1 is\n"
    "yesterday, D-1 tomorrow. Messages go to standard error; a failure is told\n"
    "by the exit code.\n"
    "\n";

// The doubled backslashes print as one, so the reader sees the escape to type and not the byte
// itself. Form numbers add up: F5 in the examples is 1 + 4, the date alone as an ISO week.
constexpr const char Commands[] =
    "Sources      T<text> a date-time text, C<name> a variable, O<file> a file's\n"
    "             stamp (O*<file> sets it), ^ the clock, U<n> zone n east to UTC,\n"
    "             $'\\xaa' (byte AAh) Easter Sunday of the year\n"
    "Offsets      back n: D days, W weeks, H hours, M minutes, S seconds,\n"
    "             N months (day clamped), ~ months, Y years (29 Feb clamped),\n"
    "             _ years; ] save, [ restore, - saved minus working moment\n"
    "Truncation   Z<n>: 1 minute, 2 hour, 3 day, 4 month, 5 year, 7 ISO week,\n"
    "             11 tax week, 12 tax month, 13 tax year, 14 quarter,\n"
    "             15 to 17 off a weekend\n"
    "Forms        F<n>, the sum of: 1 date only, 2 time only, 4 ISO week,\n"
    "             8 Julian Day Number, 16 Unix time, 32 tax week, 64 tax month,\n"
    "             128 ordinal, 256 text, 512 quarter, 1024 seconds of the day,\n"
    "             2048 day-month-year, 4096 signed seconds, 32768 random\n"
    "Outputs      P<name> a SET line, Q<name> an @SET line, R<name> a line after\n"
    "             an own variable, E<name> V<name> into a variable, '<text> text,\n"
    "             *<n> spaces, ** a quote, !<name> run a command line,\n"
    "             $'\\x9c' (byte 9Ch) pause for Enter\n"
    "Settings     # $ $$ base 10, 16, 36; I J K<c> separators; B<n> L<n> first\n"
    "             and most characters kept; G<n> environment level; A<n> summer\n"
    "             rule; &<text> zone names; :<n> random range; X<n> trace\n"
    "Program      @<file> a command file (@ alone: standard input), ;<any> a\n"
    "             remark, = normalise, ? the banner\n"
    "\n"
    "Common forms at 2006-04-29 12:34:56:\n"
    "  F0 2006-04-29T12:34:56   F1 2006-04-29   F2 12:34:56   F16 1146314096\n"
    "  F5 2006-17-06 (ISO week)   F256 Sat, 29 Apr 2006 12:34:56 GMT\n"
    "\n";

}  // namespace

// Any part other than Head gives Commands. Both are static arrays, so the pointer stays valid for
// the whole run and is not to be freed.
const char* HostedUsage(HostedUsagePart part) { return part == HostedUsagePart::Head ? Head : Commands; }

// Needs a text that is not null and ends in a zero byte. An empty text writes nothing, and a last
// line without a newline gets no line end.
void StdOutLines(const char* text) {
    while (*text != '\0') {
        // The count is one byte, so the scan stops at 255 before it could wrap to 0. A line of 300
        // bytes goes out as 255 and then 45, with no line end between them.
        uint8_t n = 0;
        while (text[n] != '\0' && text[n] != '\n' && n < 255) ++n;
        StdOutWrite(TextView(text, n));
        text += n;
        // Stepping over the newline also moves the loop on at an empty line, where n is 0.
        if (*text == '\n') {
            StdOutWrite(LineEnd());
            ++text;
        }
    }
}
