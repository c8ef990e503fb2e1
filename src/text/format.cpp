// The output forms. The text is built in place, digits written straight into
// it; only the final cut moves it, and only when it starts later than the
// first character.
#include "text/format.h"

#include "calendar/day_numbers.h"
#include "calendar/week_dates.h"
#include "base/checked.h"
#include "text/digits.h"
#include "text/random.h"

namespace {

constexpr const char* Where = "FormatMoment";

// The text under construction, written through a cursor into a buffer of the
// caller's. The buffer holds the longest form whole, so no piece needs a test
// of room: no date part is longer than the quarter's 22 characters, a
// separator than 1, a time part than 10 digits, a zone than 6; 39 in all, of
// the 64 the buffer has. The cut to 32 comes at the end, which keeps the same
// characters as cutting each piece would. Every part writes through a
// reference to the one builder: a copy passed in and handed back by each
// part made the .COM, where the parts stay calls, 280 bytes larger, and
// where they are inlined (the hosted builds) the builder is a local whose
// cursor stays in a register either way.
constexpr uint8_t BuildRoom = FormatRoom - 1;
static_assert(22 + 1 + 10 + 6 <= BuildRoom);

struct FormBuilder {
    char* P;
    char* End;
    const DigitBase* B;

    void Put(char c) { *P++ = c; }
    void Put(TextView v) {
        for (uint8_t i = 0; i < v.size; ++i) P[i] = v.data[i];
        P += v.size;
    }
    // A separator: one character or none.
    void Put(const Text<1>& sep) {
        if (!sep.Empty()) Put(sep[0]);
    }
    void Digits(int32_t value, uint8_t count) {
        P += PutDigits(P, static_cast<uint8_t>(End - P), value, count, *B);
    }
    // Most numbers of a date are two or four decimal digits: straight from
    // the pairs. Other bases, and values with more digits, go the whole way,
    // which for the six fields of a plain date and time costs a "D1 P" line
    // some 40% more instructions.
    void Pair(uint32_t v) {  // v < 100
        P[0] = DecimalPairs.Chars[2 * v];
        P[1] = DecimalPairs.Chars[2 * v + 1];
        P += 2;
    }
    void Two(int32_t value) {
        if (B != &Decimal || static_cast<uint32_t>(value) >= 100) return Digits(value, 2);
        Pair(static_cast<uint32_t>(value));
    }
    void Four(int32_t value) {
        uint32_t v = static_cast<uint32_t>(value);
        if (B != &Decimal || v >= 10000) return Digits(value, 4);
        Pair(v / 100);
        Pair(v % 100);
    }
};

// Seconds from midnight of day number `day`, in 32 bits or 215.
int32_t CountSeconds(int32_t day, int32_t seconds) {
    return CheckedAdd(CheckedMul(day, SecondsPerDay, Where), seconds, Where);
}

void RandomDigits(FormBuilder& t) {
    switch (t.B->Base) {
    case 16:
        // Two draws: the first gives the first two digits.
        t.Digits(RandomBelow(256), 2);
        t.Digits(RandomBelow(256), 2);
        break;
    case 36:
        t.Digits(RandomBelow(46656), 3);  // 36 to the power 3
        break;
    default:
        t.Digits(RandomBelow(10000), 4);
        break;
    }
}

// A week, tax month or day of the shown date as a date field of YMDToMJD.
uint8_t AsDateField(int32_t v) { return CheckedRange<uint8_t>(v, Where); }

// The date a form shows: the moment's own, or of the three week and tax bits
// the first set one in this order decides.
struct ShownDate {
    int16_t Year;
    int32_t Month;  // or the week, or the tax month
    int32_t Day;    // or the weekday, or the day of the tax week or month
};

ShownDate ShownDateOf(const Moment& w, uint16_t flags) {
    ShownDate d{w.Year, w.Month, w.Day};
    if (flags & (FormTaxWeek | FormTaxMonth | FormIsoWeek)) {
        int8_t number;
        uint8_t day;
        if (flags & FormTaxWeek)
            TaxWeekOf(w.Year, w.Month, w.Day, d.Year, number, day);
        else if (flags & FormTaxMonth)
            TaxMonthOf(w.Year, w.Month, w.Day, d.Year, number, day);
        else
            ISOWeekOf(w.Year, w.Month, w.Day, d.Year, number, day);
        d.Month = number;
        d.Day = day;
    }
    return d;
}

// The date parts, each a string of pieces written in order. A piece that is
// no letter of the list below is written as it stands.
//   Y M D   the shown year (4 digits), month or week (2), day (2)
//   -       the date separator
//   J       the Julian Day Number of the moment's own date
//   W N     the names of the shown date's weekday and month
//   O       the day of the moment's own year (3 digits)
//   q k y   the quarter (1..4), the day of the quarter (2 digits), the
//           shown year's last two digits
struct DatePart {
    uint16_t Flag;
    const char* Pieces;
};
// The first whose bit is set decides; with none set, the calendar date.
constexpr DatePart DateParts[] = {
    {FormTimeOnly, ""},
    {FormDayNumber, "J"},
    {FormText, "W, D N Y"},
    {FormQuarter, "Y-q-k qQy qQY "},
    {FormOrdinal, "Y-O"},
    // A negative year stops the text at its year as in every other order:
    // the day and the month before it are never negative.
    {FormDayMonthYear, "D-M-Y"},
};
constexpr uint16_t DatePartFlags = [] {
    uint16_t flags = 0;
    for (const DatePart& part : DateParts) flags = static_cast<uint16_t>(flags | part.Flag);
    return flags;
}();

// The day number of the moment's own date.
int32_t OwnDay(const Moment& w) { return YMDToMJD(w.Year, w.Month, w.Day); }

void DatePartOf(FormBuilder& t, const Moment& w, const SettingsRecord& s) {
    const ShownDate d = ShownDateOf(w, s.FormFlags);
    if ((s.FormFlags & DatePartFlags) == 0) {
        // The calendar date, the commonest of all, written straight: no
        // pieces to walk for nearly every line a run writes.
        t.Four(d.Year);
        t.Put(s.SepDate);
        t.Two(d.Month);
        t.Put(s.SepDate);
        t.Two(d.Day);
        return;
    }
    const char* pieces = "";
    for (const DatePart& part : DateParts) {
        if (s.FormFlags & part.Flag) {
            pieces = part.Pieces;
            break;
        }
    }
    // 0..3 for the months 1..12.
    const int32_t quarter = (d.Month - 1) / 3;
    for (; *pieces != '\0'; ++pieces) {
        switch (*pieces) {
        case 'Y': t.Four(d.Year); break;
        case 'M': t.Two(d.Month); break;
        case 'D': t.Two(d.Day); break;
        case '-': t.Put(s.SepDate); break;
        case 'J': t.Digits(OwnDay(w) + JulianDayOffset, t.B->Width); break;
        case 'W': t.Put(DayNames[DayOfWeek(YMDToMJD(d.Year, AsDateField(d.Month), AsDateField(d.Day)))]); break;
        // A week number in place of the month has no name above 12.
        case 'N': t.Put(MonthNames[CheckedRange<uint8_t>(d.Month, Where, 1, 12)]); break;
        case 'O': t.Digits(OwnDay(w) - YMDToMJD(w.Year, 1, 1) + 1, 3); break;
        // Decimal whatever the base.
        case 'q': t.Put(static_cast<char>('1' + quarter)); break;
        // From the moment's own date.
        case 'k': t.Two(OwnDay(w) - YMDToMJD(w.Year, AsDateField(3 * quarter + 1), 1) + 1); break;
        case 'y': t.Two(d.Year % 100); break;
        default: t.Put(*pieces); break;
        }
    }
}

void TimePartOf(FormBuilder& t, const Moment& w, const SettingsRecord& s) {
    if (s.FormFlags & FormDaySeconds) {
        // Alone, the seconds of the day keep the width of the base.
        t.Digits(w.Seconds, (s.FormFlags & FormTimeOnly) ? t.B->Width : 5);
        return;
    }
    // The moment is normalised, so the seconds are never negative: divided
    // unsigned, each division is a multiplication and a shift, with none of
    // the sign's corrections.
    const uint32_t seconds = static_cast<uint32_t>(w.Seconds);
    const uint32_t minutesOfDay = seconds / 60;
    t.Two(static_cast<int32_t>(minutesOfDay / 60));
    t.Put(s.SepTime);
    t.Two(static_cast<int32_t>(minutesOfDay % 60));
    t.Put(s.SepTime);
    t.Two(static_cast<int32_t>(seconds % 60));
}

// The zone of the text form: five characters a name, spaces and all, 1..5
// in winter and 6..10 in summer; GMT without names.
void ZoneOf(FormBuilder& t, const SettingsRecord& s, uint8_t summerOn) {
    if (s.ZoneNames.Empty()) {
        t.Put(" GMT");
        return;
    }
    t.Put(' ');
    t.Put(s.ZoneNames.View().Sub(static_cast<uint8_t>(summerOn * 5), 5));
}

// Date part, separator, time part and zone.
void DatedText(FormBuilder& t, const Moment& w, const SettingsRecord& s, uint8_t summerOn) {
    const uint16_t flags = s.FormFlags;
    DatePartOf(t, w, s);
    if (flags & FormText)
        t.Put(' ');
    else if (!(flags & (FormDateOnly | FormTimeOnly)))
        t.Put(s.SepDateTime);
    if (!(flags & FormDateOnly)) TimePartOf(t, w, s);
    if (flags & FormText) ZoneOf(t, s, summerOn);
}

}  // namespace

uint8_t FormatMomentAt(char* out, const Moment& w, const SettingsRecord& s, uint8_t summerOn) {
    const uint16_t flags = s.FormFlags;
    // The signed form's sign goes in front of the text, and the cut never
    // takes it: its digits are built one place on.
    const bool withSign = s.RandomRange == 0 && (flags & FormSigned);
    char* const chars = withSign ? out + 1 : out;
    FormBuilder t{chars, chars + BuildRoom, &DigitBaseOf(s.Base)};

    if (s.RandomRange != 0) {
        t.Digits(RandomBelow(s.RandomRange), 5);
    } else if (withSign) {
        int32_t v = CountSeconds(YMDToMJD(w.Year, w.Month, w.Day), w.Seconds);
        out[0] = v >= 0 ? PlusText[0] : MinusText[0];
        t.Digits(v >= 0 ? v : CheckedSub(0, v, Where), t.B->Width);
    } else if (flags & FormRandom) {
        RandomDigits(t);
    } else if (flags & FormUnix) {
        t.Digits(CountSeconds(YMDToMJD(w.Year, w.Month, w.Day) - MjdOf19700101, w.Seconds), t.B->Width);
    } else {
        DatedText(t, w, s, summerOn);
    }

    // What the form keeps of the text: its first 32 characters, then the cut.
    // A CopyFrom of 0 counts as 1. Most runs cut nothing.
    uint8_t size = static_cast<uint8_t>(t.P - chars);
    if (s.CopyFrom <= 1 && s.CopyLen >= FormatLength) {
        unsigned whole = size + (withSign ? 1u : 0u);
        return static_cast<uint8_t>(whole < FormatLength ? whole : FormatLength);
    }
    uint8_t from = s.CopyFrom == 0 ? 0 : static_cast<uint8_t>(s.CopyFrom - 1);
    TextView cut = TextView(chars, size < FormatLength ? size : FormatLength).Sub(from, s.CopyLen);
    if (from != 0) CopyChars(chars, cut.data, cut.size);
    // With its sign, too, the text keeps 32 characters.
    uint8_t total = static_cast<uint8_t>(cut.size + (withSign ? 1 : 0));
    return total < FormatLength ? total : FormatLength;
}

FormatText FormatMoment(const Moment& m, const SettingsRecord& s, uint8_t summerOn) {
    char text[FormatRoom];
    return FormatText(TextView(text, FormatMomentAt(text, m, s, summerOn)));
}
