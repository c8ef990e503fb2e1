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

// The value of a digit in the base, or -1 for a separator. Letters of either
// case stand for 10 to 35; every other byte, those above 127 included, is a
// separator.
inline int DigitValueOf(char c, uint16_t base) {
    unsigned v = static_cast<unsigned>(static_cast<uint8_t>(c)) - '0';
    if (v > 9) {
        // Setting bit 5 makes A to Z into a to z and nothing else into them.
        v = static_cast<unsigned>(static_cast<uint8_t>(c) | 0x20) - 'a';
        v = v < 26 ? v + 10 : base;
    }
    return v < base ? static_cast<int>(v) : -1;
}

// Below this, a value takes one more digit of any base without leaving 31
// bits: 59652322 * 36 + 35 < 2^31. Most fields never reach it, and skip the
// checked product.
constexpr int32_t UncheckedBelow = (INT32_MAX - 35) / 36;
static_assert(static_cast<int64_t>(UncheckedBelow) * 36 + 35 <= INT32_MAX);

bool Has(uint16_t flag) { return (Settings.FormFlags & flag) != 0; }

// The date of a day number read or converted from the text. Beyond the span of
// the calendar no date can show it, and MJDToYMD would hand back a meaningless
// one as if it were valid: a Julian Day Number of 99999999 would read as a day
// in 6934. So such a day number is refused like any field out of its range.
void SetDateOf(int32_t mjd) { MJDToYMDChecked(mjd, WorkMoment.Year, WorkMoment.Month, WorkMoment.Day, "GetDT"); }

// Stores one completed run of digits as its field; may move the counter on.
#if __STDC_HOSTED__
[[gnu::always_inline]]
#endif
inline void StoreField(uint8_t& field, int32_t value) {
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

// Stores each run of digits of t as the next field after `field`.
#if __STDC_HOSTED__
[[gnu::always_inline]]
#endif
inline void ReadRuns(TextView t, uint8_t field, uint16_t base) {
    const char* p = t.data;
    const char* end = p + t.size;
    for (;;) {
        int d = -1;
        while (p < end && (d = DigitValueOf(*p, base)) < 0) ++p;
        if (p == end) return;
        int32_t value = d;
        while (++p < end && (d = DigitValueOf(*p, base)) >= 0) {
            if (value < UncheckedBelow)
                value = value * base + d;
            else
                value = CheckedAdd(CheckedMul(value, base, "GetDT"), d, "GetDT");
        }
        ++field;
        StoreField(field, value);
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
    // Likely a batch-file variable that was not expanded.
    if (FindChar(t.data, t.size, '%') != nullptr) ConMessage("warning: % in GetDT parameter");

    if (Has(FormUnix))
        Truncate(10);
    else if (Has(FormDayNumber))
        Truncate(9);
    else if (Has(FormRandom))
        RandomSeed = ReadingSeed;
    else
        Truncate(6);
    WorkMoment.Seconds = 0;

    uint8_t field = Has(FormTimeOnly) ? 3 : 0;
#if __STDC_HOSTED__
    // A loop per base, so that a digit's test is against constants.
    switch (Settings.Base) {
    case 10: ReadRuns(t, field, 10); break;
    case 16: ReadRuns(t, field, 16); break;
    default: ReadRuns(t, field, 36); break;
    }
#else
    ReadRuns(t, field, Settings.Base);
#endif

    Moment& m = WorkMoment;
    // Each on the result of the one before, ISO week first.
    if (Has(FormIsoWeek)) SetDateOf(ISOWeekToMJD(m.Year, m.Month, m.Day));
    if (Has(FormTaxWeek)) SetDateOf(TaxWeekToMJD(m.Year, m.Month, m.Day));
    if (Has(FormTaxMonth)) SetDateOf(TaxMonthToMJD(m.Year, m.Month, m.Day));
}
