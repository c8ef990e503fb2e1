// The time zone that the C library is given: TZ as the program reads it,
// one way on every build and every C library.
//
// Where POSIX leaves TZ to each C library (a field out of its range, a
// malformed string, a summer zone named without its rules), glibc and musl,
// and glibc's static and dynamic builds, each give their own time. So before
// the first conversion TZ is read here, by POSIX's grammar:
//
//   std offset [dst [offset] [,start[/time],end[/time]]]
//
// a name is <...> (3 or more of A-Z a-z 0-9 + -) or 3 or more letters; an
// offset is [+-]hh[:mm[:ss]] with hh 0-24, mm and ss 0-59, one or two
// digits each; a date is Mm.w.d (m 1-12, w 1-5, d 0-6), Jn (n 1-365) or n
// (0-365); a time is [+-]hhh[:mm[:ss]] within 167 hours either way.
//
// A TZ that names a zone file (":Europe/Berlin", "Europe/Berlin", an
// absolute path; tried first, as glibc does, relative to TZDIR or
// /usr/share/zoneinfo) is the C library's to read: it is handed over by its
// absolute path. A summer zone without rules gets the United States' rules
// since 2007 (M3.2.0,M11.1.0); a TZ that is neither (or longer than 255
// characters) is read as UTC, with one note on the console. TZ unset
// (/etc/localtime) and TZ empty (UTC) are left as they are.
#pragma once

#include <cstddef>

enum class TzReading : unsigned char {
    AsGiven,    // a complete POSIX rule: handed over as it is
    Completed,  // a summer zone without rules: the rules appended
    Bad,        // no rule of POSIX's grammar: UTC
};

// What POSIX's grammar makes of `tz` (a rule string, not a zone file's
// name). For Completed, `out` (of `cap` bytes) holds the completed rule,
// NUL-terminated; a rule that does not fit is Bad.
TzReading ReadTzRule(const char* tz, char* out, size_t cap);

// Sets the C library's TZ once, before the first conversion of local time,
// as above; each platform service that converts local time calls it first.
void HostPrepareLocalTime();

// The process environment's entry as the program got it: the TZ entry that
// HostPrepareLocalTime put in place shows as the one it replaced, so that
// the emulated DOS memory and a ! child see the user's TZ.
const char* HostEntryAsGiven(const char* entry);
