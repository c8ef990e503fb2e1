// Truncate passes every level but the weekend ones through one step, which
// lowers the level to Month or Day, and the final cut then works with the
// lowered level. So the quarter (14) keeps its year and ends
// as a month start, and the week and tax levels end as a day start.
#include "moment/truncate.h"

#include "calendar/week_dates.h"
#include "channels/run_error.h"
#include "moment/moment.h"

namespace {

// The six bytes of the table, row by row, as the weekend levels read them.
static_assert(static_cast<uint8_t>(WeekendShift[0][0]) == 0xFF && static_cast<uint8_t>(WeekendShift[0][1]) == 0xFF &&
              static_cast<uint8_t>(WeekendShift[0][2]) == 0x02 && static_cast<uint8_t>(WeekendShift[1][0]) == 0xFE &&
              static_cast<uint8_t>(WeekendShift[1][1]) == 0x01 && static_cast<uint8_t>(WeekendShift[1][2]) == 0x01);

constexpr uint8_t LevelNumber(TruncateLevel level) { return static_cast<uint8_t>(level); }

bool IsWeekendLevel(TruncateLevel level) {
    return level >= TruncateLevel::WeekendBack && level <= TruncateLevel::WeekendOn;
}

void MoveOffWeekend(Moment& m, TruncateLevel level) {
    int16_t isoYear;
    int8_t week;
    uint8_t weekday;
    ISOWeekOf(m.Year, m.Month, m.Day, isoYear, week, weekday);
    // Weekdays 1..5 stay; the date fields and the time of day are never touched.
    if (weekday >= 6)
        m.DayAdjust = WeekendShift[weekday - 6][LevelNumber(level) - LevelNumber(TruncateLevel::WeekendBack)];
}

// The step of the week, tax, epoch and quarter levels: each sets the date
// (or a DayAdjust) and returns the level of the cut that follows, Month or
// Day. Each step lowers the level below every step's own, so at most one
// applies; every other level passes unchanged.
TruncateLevel StepOf(Moment& m, TruncateLevel level) {
    switch (level) {
    case TruncateLevel::Quarter:
        // Month 0 has no quarter: the month arithmetic would go below zero.
        if (m.Month == 0) RunError(ErrOverflow, "Truncate");
        m.Month = static_cast<uint8_t>((m.Month - 1) / 3 * 3 + 1);  // Month 1..255 gives 1..253
        return TruncateLevel::Month;
    case TruncateLevel::TaxYear:
        // A normalised Year is at least -32000, so the year before always fits.
        if (MonthDayKey(m.Month, m.Day) < TaxYearStartKey) m.Year = static_cast<int16_t>(m.Year - 1);
        m.Month = TaxYearStartMonth;
        m.Day = TaxYearStartDay;
        return TruncateLevel::Day;
    case TruncateLevel::TaxWeek:
    case TruncateLevel::TaxMonth: {
        int16_t taxYear;
        int8_t number;
        uint8_t dayOf;
        if (level == TruncateLevel::TaxWeek)
            TaxWeekOf(m.Year, m.Month, m.Day, taxYear, number, dayOf);
        else
            TaxMonthOf(m.Year, m.Month, m.Day, taxYear, number, dayOf);
        m.DayAdjust = 1 - static_cast<int32_t>(dayOf);
        return TruncateLevel::Day;
    }
    case TruncateLevel::UnixEpoch:
        m.Year = 1970;
        m.Month = 1;
        m.Day = 1;
        return TruncateLevel::Day;
    case TruncateLevel::MjdEpoch:
        m.Year = 1858;
        m.Month = 11;
        m.Day = 17;
        return TruncateLevel::Day;
    case TruncateLevel::IsoWeek:
    case TruncateLevel::IsoYear: {
        int16_t isoYear;
        int8_t week;
        uint8_t weekday;
        ISOWeekOf(m.Year, m.Month, m.Day, isoYear, week, weekday);
        m.DayAdjust = 1 - static_cast<int32_t>(weekday);
        // Monday of week 1: back over the whole weeks before this one.
        if (level == TruncateLevel::IsoYear) m.DayAdjust -= (static_cast<int32_t>(week) - 1) * DaysPerWeek;  // week in [1, 53]
        return TruncateLevel::Day;
    }
    default: return level;
    }
}

}  // namespace

void Truncate(Moment& m, TruncateLevel level) {
    if (IsWeekendLevel(level)) return MoveOffWeekend(m, level);
    // The cut. Levels 18..255 met no step and cut as FirstDay. The divisions
    // truncate toward zero.
    const TruncateLevel cut = StepOf(m, level);
    if (cut >= TruncateLevel::FirstDay) m.Year = 1;
    if (cut >= TruncateLevel::Year) m.Month = 1;
    if (cut >= TruncateLevel::Month) m.Day = 1;
    // A whole day is whole hours and minutes: one cut of the time suffices.
    if (cut >= TruncateLevel::Day)
        m.Seconds = m.Seconds / SecondsPerDay * SecondsPerDay;
    else if (cut == TruncateLevel::Hour)
        m.Seconds = m.Seconds / SecondsPerHour * SecondsPerHour;
    else if (cut == TruncateLevel::Minute)
        m.Seconds = m.Seconds / SecondsPerMinute * SecondsPerMinute;
}
