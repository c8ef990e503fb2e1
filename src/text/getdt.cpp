#include "text/getdt.h"

#include "base/checked.h"
#include "base/messages.h"
#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "calendar/week_dates.h"
#include "moment/moment.h"
#include "moment/truncate.h"
#include "platform/dos_services.h"
#include "text/digits.h"
#include "text/format.h"
#include "text/random.h"

namespace {

// DigitChars is the ten decimal digits, then A to Z: a character's place in it
// is worked out, not searched for.
static_assert(DigitChars[0] == '0' && DigitChars[9] == '9' && DigitChars[10] == 'A' && DigitChars[35] == 'Z');

// The value of a digit in the base, or -1 for a separator.
int DigitValueOf(char c, uint16_t base) {
    char u = UpperAscii(c);
    int v;
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'A' && u <= 'Z')
        v = u - 'A' + 10;
    else
        return -1;
    return v < base ? v : -1;
}

bool Has(uint16_t flag) { return (Settings.FormFlags & flag) != 0; }

// The date of a day number read or converted from the text. Beyond the span of
// the calendar no date can show it, and MJDToYMD would hand back a meaningless
// one as if it were valid: a Julian Day Number of 99999999 would read as a day
// in 6934. So such a day number is refused like any field out of its range.
void SetDateOf(int32_t mjd) { MJDToYMDChecked(mjd, WorkMoment.Year, WorkMoment.Month, WorkMoment.Day, "GetDT"); }

// Stores one completed run of digits as its field; may move the counter on.
void StoreField(uint8_t& field, int32_t value) {
    Moment& m = WorkMoment;
    switch (field) {
    case 1:
        if (Has(FormUnix))
            m.Seconds = value;
        else if (Has(FormDayNumber))
            SetDateOf(value - JulianDayOffset);  // value >= 0: no overflow
        else if (Has(FormRandom))
            RandomSeed = static_cast<uint32_t>(value);
        else if (Has(FormDayMonthYear))
            m.Day = CheckedRange<uint8_t>(value, "GetDT");
        else
            m.Year = CheckedRange<int16_t>(value, "GetDT", 0, 32767);
        break;
    case 2:
        if (Has(FormOrdinal)) {
            // Day 0 plus DayAdjust n is day n of the year; the next run is the hours.
            m.Month = 1;
            m.Day = 0;
            m.DayAdjust = value;
            ++field;
        } else {
            m.Month = CheckedRange<uint8_t>(value, "GetDT");
        }
        break;
    case 3:
        if (Has(FormDayMonthYear))
            m.Year = CheckedRange<int16_t>(value, "GetDT", 0, 32767);
        else
            m.Day = CheckedRange<uint8_t>(value, "GetDT");
        break;
    case 4: m.Seconds = CheckedAdd(m.Seconds, CheckedMul(value, 3600, "GetDT"), "GetDT"); break;
    case 5: m.Seconds = CheckedAdd(m.Seconds, CheckedMul(value, 60, "GetDT"), "GetDT"); break;
    case 6: m.Seconds = CheckedAdd(m.Seconds, value, "GetDT"); break;
    default:
        ConMessage("too many fields");
        Halt(4);
    }
}

}  // namespace

void GetDT(TextView text) {
    TextView t = text.First(MaxDateTimeText);
    if (Settings.Trace) {
        Text<64> line("GetDT parameter \"");
        line.Append(t);
        line.Append('"');
        ConMessage(line);
    }
    for (uint8_t i = 0; i < t.size; ++i) {
        if (t[i] == '%') {
            // Likely a batch-file variable that was not expanded.
            ConMessage("warning: % in GetDT parameter");
            break;
        }
    }

    if (Has(FormUnix))
        Truncate(10);
    else if (Has(FormDayNumber))
        Truncate(9);
    else if (Has(FormRandom))
        RandomSeed = ReadingSeed;
    else
        Truncate(6);
    WorkMoment.Seconds = 0;

    int32_t value = 0;
    uint8_t field = Has(FormTimeOnly) ? 3 : 0;
    bool inRun = false;
    for (uint8_t i = 0; i <= t.size; ++i) {
        // One more separator after the last character ends a final run.
        int d = i < t.size ? DigitValueOf(t[i], Settings.Base) : -1;
        if (d >= 0) {
            value = CheckedAdd(CheckedMul(value, Settings.Base, "GetDT"), d, "GetDT");
            inRun = true;
        } else if (inRun) {
            ++field;
            StoreField(field, value);
            value = 0;
            inRun = false;
        }
    }

    Moment& m = WorkMoment;
    // Each on the result of the one before, ISO week first.
    if (Has(FormIsoWeek)) SetDateOf(ISOWeekToMJD(m.Year, m.Month, m.Day));
    if (Has(FormTaxWeek)) SetDateOf(TaxWeekToMJD(m.Year, m.Month, m.Day));
    if (Has(FormTaxMonth)) SetDateOf(TaxMonthToMJD(m.Year, m.Month, m.Day));
}
