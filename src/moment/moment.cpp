#include "moment/moment.h"

#include "base/checked.h"
#include "calendar/day_numbers.h"
#include "platform/dos_services.h"
#include "text/random.h"

Moment WorkMoment;
SavedMomentRecord SavedMoment;

void Normalize(Moment& m) {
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
    // Beyond the span MJDToYMD would hand back a meaningless date as if valid.
    if (d < FirstDayNumber || d > LastDayNumber) RunError(ErrRange, "Normalize");
    m.Seconds = rest;
    MJDToYMD(d, m.Year, m.Month, m.Day);
}

void LoadNow() {
    SeedFromClock();
    DosDate date = GetDosDate();
    DosTime time;
    uint8_t weekday;
    do {
        weekday = date.Weekday;
        time = GetDosTime();
        date = GetDosDate();
    } while (date.Weekday != weekday);
    WorkMoment.Year = static_cast<int16_t>(date.Year);
    WorkMoment.Month = date.Month;
    WorkMoment.Day = date.Day;
    // Hundredths are dropped: the seconds are cut, never carried up.
    WorkMoment.Seconds = (static_cast<int32_t>(time.Hour) * 60 + time.Minute) * 60 + time.Second;
    WorkMoment.DayAdjust = 0;
}
