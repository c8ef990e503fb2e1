#include "moment/moment.h"

#include "calendar/day_numbers.h"
#include "base/checked.h"
#include "moment/fixed_clock.h"
#include "platform/dos_services.h"

Moment WorkMoment;
Moment SavedMoment;

namespace {

// The folding within one month. The day number of (Year, Month, d) grows by
// one with d for every d the fields can hold, so when the time of day needs
// no carry and Day + DayAdjust lands inside the month, that sum is the day
// the round trip through the day number would give back. False when the
// moment needs the whole folding. Kept beside the general rule because the
// round trip costs a command file of "D1 P" lines over a quarter more
// instructions a line.
bool FoldWithinMonth(Moment& m) {
    if (m.Seconds < 0 || m.Seconds >= SecondsPerDay) return false;
    if (m.Month < 1 || m.Month > 12 || m.Year <= -YearOffset) return false;
    if (m.DayAdjust < -31 || m.DayAdjust > 31) return false;
    int32_t day = m.Day + m.DayAdjust;  // [-31, 286]
    if (day < 1) return false;
    if (day > 28) {
        int32_t length = MonthLen[m.Month];
        if (m.Month == 2 && IsGregorianLeap(m.Year)) ++length;
        if (day > length) return false;
    }
    m.Day = static_cast<uint8_t>(day);
    m.DayAdjust = 0;
    return true;
}

}  // namespace

void Normalize(Moment& m) {
    // Most words leave the moment as it was, or move it within its month.
    if (FoldWithinMonth(m)) return;
    int32_t d = CheckedAdd(YMDToMJD(m.Year, m.Month, m.Day), m.DayAdjust, "Normalize");
    m.DayAdjust = 0;
    // Floor division: negative seconds borrow whole days.
    int32_t carry = m.Seconds / SecondsPerDay;
    int32_t rest = m.Seconds % SecondsPerDay;
    if (rest < 0) {
        rest += SecondsPerDay;
        --carry;
    }
    d = CheckedAdd(d, carry, "Normalize");
    MJDToYMDChecked(d, m.Year, m.Month, m.Day, "Normalize");
    m.Seconds = rest;
}

void LoadNow(Moment& m) {
    DosDate date = ClockDate();
    DosTime time;
    uint8_t weekday;
    do {
        weekday = date.Weekday;
        time = ClockTime();
        date = ClockDate();
    } while (date.Weekday != weekday);
    m.Year = static_cast<int16_t>(date.Year);
    m.Month = date.Month;
    m.Day = date.Day;
    // Hundredths are dropped: the seconds are cut, never carried up.
    m.Seconds = TimeOfDay(time.Hour, time.Minute, time.Second);
    m.DayAdjust = 0;
}
