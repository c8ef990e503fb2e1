// The host's local time. The C library's localtime_r reads and parses the
// zone on a run's first call, which costs more than all the rest of a short
// run; HostLocalTime works the common zones out itself: a compiled zone file
// (version 2 or later, no leap seconds) that TZ names as the C library reads
// TZ, with its footer rule for the times after its last change. A zone it does
// not wholly understand (a rule string in TZ, leap seconds, a version 1 file,
// a footer of another shape, a damaged file) is left to localtime_r, so that
// every answer is the library's.
#pragma once

#include <ctime>

// As localtime_r: the local time of t into out; false when it cannot be
// shown. out.tm_zone is not set.
bool HostLocalTime(time_t t, struct tm& out);

// Forgets the zone that was read, so that the next call reads TZ afresh; for
// tests, which change TZ within one process (call tzset() as well).
void HostZoneReset();

// True when the zone last read is worked out here, not by the library: for
// tests, which must know that they check this code.
bool HostZoneIsOwn();
