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

// The plain form's own text, as in 2006-04-29T12:34:56, read straight: the text
// a converter of dates meets line after line, which the general rule reads at
// nearly three times the cost. It is seven pairs of decimal digits at the
// places below (the year is two of them), a separator (no digit, no %) before
// each pair from the third on. Runs of that shape fit their fields whatever
// their digits (a year of at most 9999, a month, day, hour, minute or second of
// at most 99), so none of the general rule's checks can fail, and the fields
// below are what it stores. False, the moment untouched, for any other text; a
// % is left to the general rule, which warns of it.
constexpr uint8_t PlainLength = 19;
constexpr uint8_t PlainPairs[7] = {0, 2, 5, 8, 11, 14, 17};
static_assert(PlainPairs[6] + 2 == PlainLength);
// The form bits that change what the runs are read as.
constexpr uint16_t ReadingForms = FormTimeOnly | FormIsoWeek | FormDayNumber | FormUnix | FormTaxWeek |
                                  FormTaxMonth | FormOrdinal | FormDayMonthYear | FormRandom;

// A decimal digit's value, above 9 for every other byte.
inline unsigned DecimalValue(char c) { return static_cast<unsigned>(static_cast<uint8_t>(c)) - '0'; }

bool ReadPlainText(TextView t, Moment& m) {
    if (t.size != PlainLength) return false;
    int32_t pair[7];
    for (uint8_t k = 0; k < 7; ++k) {
        const char* c = t.data + PlainPairs[k];
        const unsigned high = DecimalValue(c[0]);
        const unsigned low = DecimalValue(c[1]);
        if (high > 9 || low > 9) return false;
        if (k >= 2 && (DecimalValue(c[-1]) <= 9 || c[-1] == '%')) return false;
        pair[k] = static_cast<int32_t>(high * 10 + low);
    }
    m.Year = static_cast<int16_t>(pair[0] * 100 + pair[1]);
    m.Month = static_cast<uint8_t>(pair[2]);
    m.Day = static_cast<uint8_t>(pair[3]);
    m.Seconds = TimeOfDay(pair[4], pair[5], pair[6]);
    return true;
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
    if (s.Base == 10 && (s.FormFlags & ReadingForms) == 0 && ReadPlainText(t, m)) return;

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
