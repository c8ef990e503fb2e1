// Truncate passes every level but 15..17 through the steps below in order;
// a step that applies lowers the level to 4 or 3, and the final cut then
// works with the lowered level. So the quarter (14) keeps its year and ends
// as a month start, and the week and tax levels end as a day start.
#include "moment/truncate.h"

#include "base/run_error.h"
#include "calendar/week_dates.h"
#include "moment/moment.h"

namespace {

constexpr uint8_t LevelQuarter = 14;
constexpr uint8_t LevelTaxYear = 13;
constexpr uint8_t LevelTaxMonth = 12;
constexpr uint8_t LevelTaxWeek = 11;
constexpr uint8_t LevelUnixEpoch = 10;
constexpr uint8_t LevelMjdEpoch = 9;
constexpr uint8_t LevelIsoYear = 8;
constexpr uint8_t LevelIsoWeek = 7;
constexpr uint8_t LevelWeekendFirst = 15;
constexpr uint8_t LevelWeekendLast = 17;

constexpr uint8_t LevelMonthStart = 4;
constexpr uint8_t LevelDayStart = 3;

constexpr int32_t SecondsPerHour = 3600;
constexpr int32_t SecondsPerMinute = 60;

// The six bytes of the table, row by row, as the weekend levels read them.
static_assert(static_cast<uint8_t>(WeekendShift[0][0]) == 0xFF && static_cast<uint8_t>(WeekendShift[0][1]) == 0xFF &&
              static_cast<uint8_t>(WeekendShift[0][2]) == 0x02 && static_cast<uint8_t>(WeekendShift[1][0]) == 0xFE &&
              static_cast<uint8_t>(WeekendShift[1][1]) == 0x01 && static_cast<uint8_t>(WeekendShift[1][2]) == 0x01);

void MoveOffWeekend(Moment& m, uint8_t level) {
    int16_t isoYear;
    int8_t week;
    uint8_t weekday;
    ISOWeekOf(m.Year, m.Month, m.Day, isoYear, week, weekday);
    // Weekdays 1..5 stay; the date fields and the time of day are never touched.
    if (weekday >= 6) m.DayAdjust = WeekendShift[weekday - 6][level - LevelWeekendFirst];
}

}  // namespace

void Truncate(Moment& m, uint8_t level) {
    // The plain cuts, which every reading of a text starts with, need no step.
    if (level <= 6) goto Cut;
    if (level >= LevelWeekendFirst && level <= LevelWeekendLast) {
        MoveOffWeekend(m, level);
        return;
    }
    if (level == LevelQuarter) {
        // Month 0 has no quarter: the month arithmetic would go below zero.
        if (m.Month == 0) RunError(ErrOverflow, "Truncate");
        m.Month = static_cast<uint8_t>((m.Month - 1) / 3 * 3 + 1);  // Month 1..255 gives 1..253
        level = LevelMonthStart;
    }
    if (level == LevelTaxYear) {
        // A normalised Year is at least -32000, so the year before always fits.
        if (static_cast<int32_t>(m.Month) * 32 + m.Day < TaxYearStartKey) m.Year = static_cast<int16_t>(m.Year - 1);
        m.Month = 4;
        m.Day = 6;
        level = LevelDayStart;
    }
    if (level == LevelTaxWeek || level == LevelTaxMonth) {
        int16_t taxYear;
        int8_t number;
        uint8_t dayOf;
        if (level == LevelTaxWeek)
            TaxWeekOf(m.Year, m.Month, m.Day, taxYear, number, dayOf);
        else
            TaxMonthOf(m.Year, m.Month, m.Day, taxYear, number, dayOf);
        m.DayAdjust = 1 - static_cast<int32_t>(dayOf);
        level = LevelDayStart;
    }
    if (level == LevelUnixEpoch) {
        m.Year = 1970;
        m.Month = 1;
        m.Day = 1;
        level = LevelDayStart;
    }
    if (level == LevelMjdEpoch) {
        m.Year = 1858;
        m.Month = 11;
        m.Day = 17;
        level = LevelDayStart;
    }
    if (level == LevelIsoWeek || level == LevelIsoYear) {
        int16_t isoYear;
        int8_t week;
        uint8_t weekday;
        ISOWeekOf(m.Year, m.Month, m.Day, isoYear, week, weekday);
        m.DayAdjust = 1 - static_cast<int32_t>(weekday);
        // Monday of week 1: back over the whole weeks before this one.
        if (level == LevelIsoYear) m.DayAdjust -= (static_cast<int32_t>(week) - 1) * 7;  // week in [1, 53]
        level = LevelDayStart;
    }
Cut:
    // The cut. Levels 18..255 met none of the steps above and cut as level 6.
    // The divisions truncate toward zero.
    if (level >= 6) m.Year = 1;
    if (level >= 5) m.Month = 1;
    if (level >= 4) m.Day = 1;
    // A whole day is whole hours and minutes: one cut of the time suffices.
    if (level >= 3)
        m.Seconds = m.Seconds / SecondsPerDay * SecondsPerDay;
    else if (level == 2)
        m.Seconds = m.Seconds / SecondsPerHour * SecondsPerHour;
    else if (level == 1)
        m.Seconds = m.Seconds / SecondsPerMinute * SecondsPerMinute;
}
