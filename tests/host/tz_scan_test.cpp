// The program's own sscanf (posix/tz_scan.cpp) against the C library's
// vsscanf, which it does not replace: the same answer and the same values
// stored, for the formats of the library's time-zone code and a few more, on
// inputs that a TZ variable or a zone file's rule may hold.
#include <cstdarg>
#include <cstdio>

#include <gtest/gtest.h>

extern "C" int __isoc99_sscanf(const char* input, const char* format, ...);

namespace {

int LibraryScan(const char* input, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = std::vsscanf(input, format, args);
    va_end(args);
    return r;
}

// Sentinels show a value that was not stored.
struct Six {
    unsigned short u[3] = {0xBEEF, 0xBEEF, 0xBEEF};
    int n[3] = {-7, -7, -7};
    bool operator==(const Six&) const = default;
};

const char* const Inputs[] = {
    "",        "5",         "5EDT",         "10:30",     "5:45:30",  "+3",       "-3:30",      "12:",
    ":30",     "99999",     "65535",        "65536",     "4294967296", "99999999999999999999999", "-1",
    " 7",      "\t8:09",    "7: 5",         "+-5",       "--5",      "x",        "M3.2.0",     "M10.5.0/3",
    "M3.2",    "M13.1.0",   "M3.2.0,M11.1.0", "M+3.-2.0", "M 3. 2. 0", "m3.2.0", "M3..0",      "M",
    "M3.2.0x", "1:2:3:4",   "24:00:00",     "167",       "0",
};

TEST(TzScan, MatchesTheLibraryOnTheTimeZoneFormats) {
    for (const char* in : Inputs) {
        Six ours, lib;
        int r1 = __isoc99_sscanf(in, "%hu%n:%hu%n:%hu%n", &ours.u[0], &ours.n[0], &ours.u[1], &ours.n[1], &ours.u[2],
                                 &ours.n[2]);
        int r2 = LibraryScan(in, "%hu%n:%hu%n:%hu%n", &lib.u[0], &lib.n[0], &lib.u[1], &lib.n[1], &lib.u[2],
                             &lib.n[2]);
        EXPECT_EQ(r1, r2) << '"' << in << '"';
        EXPECT_TRUE(ours == lib) << '"' << in << '"';

        Six ours_m, lib_m;
        r1 = __isoc99_sscanf(in, "M%hu.%hu.%hu%n", &ours_m.u[0], &ours_m.u[1], &ours_m.u[2], &ours_m.n[0]);
        r2 = LibraryScan(in, "M%hu.%hu.%hu%n", &lib_m.u[0], &lib_m.u[1], &lib_m.u[2], &lib_m.n[0]);
        EXPECT_EQ(r1, r2) << "M form, \"" << in << '"';
        EXPECT_TRUE(ours_m == lib_m) << "M form, \"" << in << '"';
    }
}

TEST(TzScan, MatchesTheLibraryOnPlainIntegersAndSpace) {
    const char* const formats[] = {"%d", "%u", "%hd", " %d ,%d", "%d%%%d", "%n%d"};
    for (const char* format : formats) {
        for (const char* in : Inputs) {
            int a1 = -7, b1 = -7, a2 = -7, b2 = -7;
            int r1 = __isoc99_sscanf(in, format, &a1, &b1);
            int r2 = LibraryScan(in, format, &a2, &b2);
            EXPECT_EQ(r1, r2) << format << " on \"" << in << '"';
            if (format[1] == 'h') {
                // Only the short was stored.
                EXPECT_EQ(static_cast<short>(a1), static_cast<short>(a2)) << format << " on \"" << in << '"';
            } else {
                EXPECT_EQ(a1, a2) << format << " on \"" << in << '"';
                EXPECT_EQ(b1, b2) << format << " on \"" << in << '"';
            }
        }
    }
}

}  // namespace
