#include "text/getdt.h"

#include "calendar/day_numbers.h"
#include "calendar/week_dates.h"
#include "base/checked.h"
#include "channels/messages.h"
#include "moment/truncate.h"
#include "platform/dos_services.h"
#include "text/digits.h"
#include "text/format.h"
#include "text/random.h"

namespace {

constexpr const char* Where = "GetDT";

// DigitChars is the ten decimal digits, then A to Z: a character's place in it
// is worked out, not searched for.
static_assert(DigitChars[0] == '0' && DigitChars[9] == '9' && DigitChars[10] == 'A' && DigitChars[35] == 'Z');

// The value of a digit in the base, or -1 for a separator. The bases are 10,
// 16 and 36, so a decimal digit is a digit in each, and in base 10 nothing
// else is. Letters of either case stand for 10 to 35; every other byte, those
// above 127 included, is a separator.
inline int DigitValueOf(char c, uint32_t base) {
    unsigned v = static_cast<unsigned>(static_cast<uint8_t>(c)) - '0';
    if (v <= 9) return static_cast<int>(v);
    if (base <= 10) return -1;
    // Setting bit 5 makes A to Z into a to z and nothing else into them.
    v = static_cast<unsigned>(static_cast<uint8_t>(c) | 0x20) - 'a';
    return v < base - 10 ? static_cast<int>(v + 10) : -1;
}

// The date of a day number read or converted from the text. Beyond the span of
// the calendar no date can show it, and MJDToYMD would hand back a meaningless
// one as if it were valid: a Julian Day Number of 99999999 would read as a day
// in 6934. So such a day number is refused like any field out of its range.
void SetDateOf(Moment& m, int32_t mjd) { MJDToYMDChecked(mjd, m.Year, m.Month, m.Day, Where); }

// Stores one completed run of digits as its field; may move the counter on.
inline void StoreField(Moment& m, uint16_t flags, uint8_t& field, int32_t value) {
    switch (field) {
    case 1:
        if (flags & FormUnix)
            m.Seconds = value;
        else if (flags & FormDayNumber)
            SetDateOf(m, value - JulianDayOffset);  // value >= 0: no overflow
        else if (flags & FormRandom)
            SetRandomSeed(static_cast<uint32_t>(value));
        else if (flags & FormDayMonthYear)
            m.Day = CheckedRange<uint8_t>(value, Where);
        else
            m.Year = CheckedRange<int16_t>(value, Where, 0, 32767);
        break;
    case 2:
        if (flags & FormOrdinal) {
            // Day 0 plus DayAdjust n is day n of the year; the next run is the hours.
            m.Month = 1;
            m.Day = 0;
            m.DayAdjust = value;
            ++field;
        } else {
            m.Month = CheckedRange<uint8_t>(value, Where);
        }
        break;
    case 3:
        if (flags & FormDayMonthYear)
            m.Year = CheckedRange<int16_t>(value, Where, 0, 32767);
        else
            m.Day = CheckedRange<uint8_t>(value, Where);
        break;
    case 4: m.Seconds = CheckedAdd(m.Seconds, CheckedMul(value, SecondsPerHour, Where), Where); break;
    case 5: m.Seconds = CheckedAdd(m.Seconds, CheckedMul(value, SecondsPerMinute, Where), Where); break;
    case 6: m.Seconds = CheckedAdd(m.Seconds, value, Where); break;
    default:
        ConMessage("too many fields");
        Halt(ExitCode::TooManyFields);
    }
}

}  // namespace

void GetDT(TextView text, Moment& m, const SettingsRecord& s) {
    TextView t = text.First(MaxDateTimeText);
    if (s.Trace) {
        Text<64> line("GetDT parameter \"");
        line.Append(t);
        line.Append('"');
        ConMessage(line);
    }
    // Likely a batch-file variable that was not expanded.
    if (FindChar(t.data, t.size, '%') != nullptr) ConMessage("warning: % in GetDT parameter");

    const uint16_t flags = s.FormFlags;
    if (flags & FormUnix)
        Truncate(m, TruncateLevel::UnixEpoch);
    else if (flags & FormDayNumber)
        Truncate(m, TruncateLevel::MjdEpoch);
    else if (flags & FormRandom)
        SetRandomSeed(ReadingSeed);
    else {
        // 0001-01-01, as Truncate's FirstDay sets it, set here: the call
        // cost every text 35 instructions, and the level's cut of the time
        // is the zero below.
        m.Year = 1;
        m.Month = 1;
        m.Day = 1;
    }
    m.Seconds = 0;

    // Each run of digits is the next field.
    uint8_t field = (flags & FormTimeOnly) ? 3 : 0;
    const uint32_t base = s.Base;
    const char* p = t.data;
    const char* end = p + t.size;
    for (;;) {
        int d = -1;
        while (p < end && (d = DigitValueOf(*p, base)) < 0) ++p;
        if (p == end) break;
        int32_t value = d;
        while (++p < end && (d = DigitValueOf(*p, base)) >= 0)
            value = CheckedAdd(CheckedMul(value, static_cast<int32_t>(base), Where), d, Where);
        ++field;
        StoreField(m, flags, field, value);
    }

    // Each on the result of the one before, ISO week first.
    if (flags & FormIsoWeek) SetDateOf(m, ISOWeekToMJD(m.Year, m.Month, m.Day));
    if (flags & FormTaxWeek) SetDateOf(m, TaxWeekToMJD(m.Year, m.Month, m.Day));
    if (flags & FormTaxMonth) SetDateOf(m, TaxMonthToMJD(m.Year, m.Month, m.Day));
}
