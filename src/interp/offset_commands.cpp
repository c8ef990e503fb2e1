// Offset commands: arithmetic on the working moment. Every offset subtracts,
// so a positive number moves into the past (D1 is yesterday, D-1 tomorrow).
//
// Each command starts from a normalised moment and may leave Seconds beyond a
// day, DayAdjust non-zero or a day past its month's end: the normalisation
// after the word folds them into a valid date. Year is 16-bit signed, DayAdjust,
// Seconds and every intermediate value 32-bit signed; overflow stops with 215,
// a value that does not fit its field with 201.
#include "calendar/day_numbers.h"
#include "calendar/easter.h"
#include "base/checked.h"
#include "interp/arguments.h"
#include "interp/commands.h"
#include "moment/moment.h"
#include "moment/truncate.h"

namespace {


// Back n months. The year steps once per 12 months, so a year leaving 16 bits
// stops (215) within 65536 steps. With clamp, a day past the new month's end
// becomes its last day; the leap test runs only for February and stops with
// 201 on a negative year. Without clamp, the normalisation carries the day on.
void GoBackMonths(TextView arg, bool clamp, const char* where) {
    Moment& m = WorkMoment;
    int32_t t = CheckedSub(m.Month, NumArg(arg), where);
    while (t < 1) {
        t += 12;
        m.Year = CheckedAddInt16(m.Year, -1, where);
    }
    while (t > 12) {
        t -= 12;
        m.Year = CheckedAddInt16(m.Year, 1, where);
    }
    if (clamp) {
        uint8_t last = MonthLen[t];  // t in [1, 12]
        if (t == 2 && IsLeapYearChecked(m.Year, where)) ++last;
        if (m.Day > last) m.Day = last;
    }
    m.Month = static_cast<uint8_t>(t);
}

// Back n years: 215 when the subtraction overflows, 201 when the year leaves
// 16 bits. With clamp, 29 February of a common year becomes the 28th (the leap
// test, run only then, stops with 201 on a negative year); without, the
// normalisation makes it 1 March.
void GoBackYears(TextView arg, bool clamp, const char* where) {
    Moment& m = WorkMoment;
    m.Year = CheckedRange<int16_t>(CheckedSub(m.Year, NumArg(arg), where), where);
    if (clamp && m.Month == 2 && m.Day >= 29 && !IsLeapYearChecked(m.Year, where)) m.Day = 28;
}

}  // namespace

void CmdDays(TextView arg) {
    WorkMoment.DayAdjust = CheckedSub(WorkMoment.DayAdjust, NumArg(arg), "CmdDays");
}

void CmdWeeks(TextView arg) {
    int32_t days = CheckedMul(NumArg(arg), DaysPerWeek, "CmdWeeks");
    WorkMoment.DayAdjust = CheckedSub(WorkMoment.DayAdjust, days, "CmdWeeks");
}

void CmdHours(TextView arg) {
    int32_t seconds = CheckedMul(NumArg(arg), SecondsPerHour, "CmdHours");
    WorkMoment.Seconds = CheckedSub(WorkMoment.Seconds, seconds, "CmdHours");
}

void CmdMinutes(TextView arg) {
    int32_t seconds = CheckedMul(NumArg(arg), SecondsPerMinute, "CmdMinutes");
    WorkMoment.Seconds = CheckedSub(WorkMoment.Seconds, seconds, "CmdMinutes");
}

void CmdSeconds(TextView arg) {
    WorkMoment.Seconds = CheckedSub(WorkMoment.Seconds, NumArg(arg), "CmdSeconds");
}

void CmdMonthsClamped(TextView arg) { GoBackMonths(arg, true, "CmdMonthsClamped"); }

void CmdMonths(TextView arg) { GoBackMonths(arg, false, "CmdMonths"); }

void CmdYearsClamped(TextView arg) { GoBackYears(arg, true, "CmdYearsClamped"); }

void CmdYears(TextView arg) { GoBackYears(arg, false, "CmdYears"); }

void CmdTruncate(TextView arg) {
    Truncate(WorkMoment, static_cast<TruncateLevel>(CheckedRange<uint8_t>(NumArg(arg), "CmdTruncate")));
}

void CmdSave(TextView) { SavedMoment = WorkMoment; }

// Before any save this loads year 0, month 0, day 0 and 0 seconds, which the
// normalisation turns into 30 November of year -1.
void CmdRestore(TextView) { WorkMoment = SavedMoment; }

// The interval from the working to the saved moment, as the date whose day
// number is the difference in days (day 0 is 1858-11-17) and a time of day;
// a negative time difference borrows a day in the normalisation.
void CmdDifference(TextView) {
    Moment& m = WorkMoment;
    int32_t working = YMDToMJD(m.Year, m.Month, m.Day);
    int32_t saved = YMDToMJD(SavedMoment.Year, SavedMoment.Month, SavedMoment.Day);
    MJDToYMD(CheckedSub(saved, working, "CmdDifference"), m.Year, m.Month, m.Day);
    m.Seconds = CheckedSub(SavedMoment.Seconds, m.Seconds, "CmdDifference");
}

// Easter Sunday of the moment's year; the year and the time of day stay.
// Stops: 201 for a negative year, which the Easter rule does not take.
void CmdEaster(TextView) {
    Moment& m = WorkMoment;
    EasterDate(CheckedRange<uint16_t>(m.Year, "CmdEaster"), m.Month, m.Day);
}
