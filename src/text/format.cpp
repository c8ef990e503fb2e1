// The output forms. The text is built in place, digits written straight into
// it; only the final cut copies it once into the result.
#include "text/format.h"

#include "base/checked.h"
#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "calendar/week_dates.h"
#include "moment/moment.h"
#include "moment/summer.h"
#include "text/digits.h"
#include "text/random.h"

uint8_t NumWidth = 10;

namespace {

constexpr const char* Where = "FormatMoment";

// The text under construction, written through a cursor into a buffer of the
// caller's. The buffer holds the longest form whole (under 40 characters: no
// date part is longer than the quarter's 22, a time part than 10 digits, a
// zone than 6), so no piece is cut on the way; the cut to 32 comes at the end,
// which keeps the same characters as cutting each piece would. The builder is
// passed and returned by value, so that the cursor stays in a register: a
// character stored through it cannot then alias the cursor itself.
constexpr uint8_t BuildRoom = FormatRoom - 1;

struct FormBuilder {
    char* P;
    char* End;
    uint16_t Base;

    uint8_t Left() const { return static_cast<uint8_t>(End - P); }
    void Put(char c) {
        if (P < End) *P++ = c;
    }
    void Put(TextView v) {
        uint8_t n = v.size < Left() ? v.size : Left();
        for (uint8_t i = 0; i < n; ++i) P[i] = v.data[i];
        P += n;
    }
    // A separator: one character or none.
    void Put(const Text<1>& sep) {
        if (!sep.Empty()) Put(sep[0]);
    }
#if __STDC_HOSTED__
    // Most numbers of a date are two or four decimal digits: straight from
    // the pairs (a .COM has no room for the shortcut).
    void Pair(uint32_t value) {
        const char* pair = DigitsInternal::DecimalPairs.Chars + 2 * value;
        P[0] = pair[0];
        P[1] = pair[1];
        P += 2;
    }
    void Digits(int32_t value, uint8_t count) {
        if (count == 4 && Base == 10 && static_cast<uint32_t>(value) < 10000 && Left() >= 4) {
            Pair(static_cast<uint32_t>(value) / 100);
            Pair(static_cast<uint32_t>(value) % 100);
            return;
        }
        P += PutDigitsIn(Base, P, Left(), value, count);
    }
    void Two(int32_t value) {
        if (Base == 10 && static_cast<uint32_t>(value) < 100 && Left() >= 2) {
            Pair(static_cast<uint32_t>(value));
            return;
        }
        Digits(value, 2);
    }
#else
    void Digits(int32_t value, uint8_t count) { P += PutDigitsIn(Base, P, Left(), value, count); }
    void Two(int32_t value) { Digits(value, 2); }
#endif
};

// The digits of 2147483647 in the base.
uint8_t WidthOfBase(uint16_t base) {
    if (base == 16) return 8;
    if (base == 36) return 6;
    return 10;
}

// Seconds from midnight of day number `day`, in 32 bits or 215.
int32_t CountSeconds(int32_t day, int32_t seconds) {
    return CheckedAdd(CheckedMul(day, SecondsPerDay, Where), seconds, Where);
}

FormBuilder RandomDigits(FormBuilder t) {
    switch (Settings.Base) {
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
    return t;
}

// A week or tax month passed on as a month field.
uint8_t AsMonth(int32_t m) { return CheckedRange<uint8_t>(m, Where); }

// Date part, separator, time part and zone.
FormBuilder DatedText(FormBuilder t, uint16_t flags) {
    const Moment& w = WorkMoment;
    int32_t minutesOfDay = w.Seconds / 60;
    int32_t second = w.Seconds % 60;
    int32_t hour = minutesOfDay / 60;
    int32_t minute = minutesOfDay % 60;

    // The shown date; of the three week and tax bits the first set one in
    // this order decides.
    int16_t y = w.Year;
    int32_t m = w.Month;
    int32_t d = w.Day;
    if (flags & (FormTaxWeek | FormTaxMonth | FormIsoWeek)) {
        int8_t number;
        uint8_t day;
        if (flags & FormTaxWeek)
            TaxWeekOf(w.Year, w.Month, w.Day, y, number, day);
        else if (flags & FormTaxMonth)
            TaxMonthOf(w.Year, w.Month, w.Day, y, number, day);
        else
            ISOWeekOf(w.Year, w.Month, w.Day, y, number, day);
        m = number;
        d = day;
    }

    const Text<1> sepDate = Settings.SepDate;
    if (flags & FormTimeOnly) {
        // No date part.
    } else if (flags & FormDayNumber) {
        // From the moment's own date: the shown date is not used.
        t.Digits(YMDToMJD(w.Year, w.Month, w.Day) + JulianDayOffset, NumWidth);
    } else if (flags & FormText) {
        t.Put(DayNames[DayOfWeek(YMDToMJD(y, AsMonth(m), AsMonth(d)))]);
        t.Put(", ");
        t.Two(d);
        t.Put(' ');
        // A week number in place of the month has no name above 12.
        t.Put(MonthNames[CheckedRange<uint8_t>(m, Where, 1, 12)]);
        t.Put(' ');
        t.Digits(y, 4);
    } else if (flags & FormQuarter) {
        t.Digits(y, 4);
        int32_t q = (m - 1) / 3;
        // The day of the quarter, from the moment's own date.
        int32_t k = YMDToMJD(w.Year, w.Month, w.Day) - YMDToMJD(w.Year, AsMonth(3 * q + 1), 1) + 1;
        // Decimal whatever the base; 1..4 for the months 1..12.
        char quarter = static_cast<char>('1' + q);
        t.Put(sepDate);
        t.Put(quarter);
        t.Put(sepDate);
        t.Two(k);
        t.Put(' ');
        t.Put(quarter);
        t.Put('Q');
        t.Two(y % 100);
        t.Put(' ');
        t.Put(quarter);
        t.Put('Q');
        t.Digits(y, 4);
        t.Put(' ');
    } else if (flags & FormOrdinal) {
        t.Digits(y, 4);
        t.Put(sepDate);
        t.Digits(YMDToMJD(w.Year, w.Month, w.Day) - YMDToMJD(w.Year, 1, 1) + 1, 3);
    } else if (flags & FormDayMonthYear) {
        // The year is converted first, as in every other order.
        DigitText year4 = NumToDigits(y, 4);
        t.Two(d);
        t.Put(sepDate);
        t.Two(m);
        t.Put(sepDate);
        t.Put(year4);
    } else {
        t.Digits(y, 4);
        t.Put(sepDate);
        t.Two(m);
        t.Put(sepDate);
        t.Two(d);
    }

    if (flags & FormText)
        t.Put(' ');
    else if (!(flags & (FormDateOnly | FormTimeOnly)))
        t.Put(Settings.SepDateTime);

    if (!(flags & FormDateOnly)) {
        // Alone, the seconds of the day keep the width of the base.
        if (!(flags & FormTimeOnly)) NumWidth = 5;
        if (flags & FormDaySeconds) {
            t.Digits(w.Seconds, NumWidth);
        } else {
            const Text<1> sepTime = Settings.SepTime;
            t.Two(hour);
            t.Put(sepTime);
            t.Two(minute);
            t.Put(sepTime);
            t.Two(second);
        }
    }

    if (flags & FormText) {
        if (Settings.ZoneNames.Empty()) {
            t.Put(" GMT");
        } else {
            // Five characters per name, spaces and all: 1..5 in winter, 6..10 in summer.
            t.Put(' ');
            t.Put(Settings.ZoneNames.View().Sub(static_cast<uint8_t>(SummerOn * 5), 5));
        }
    }
    return t;
}

#if __STDC_HOSTED__
// The bits DecimalCalendar takes as they are: bits 13 and 14 mean nothing.
constexpr uint16_t CalendarBits = FormDateOnly | FormTimeOnly | 0x2000 | 0x4000;

// The calendar form in base 10, the commonest of all, for years of four
// digits, the pairs stored straight: what DatedText writes for it, without its
// tests of every other form. Two digits keep the lowest two, as in DatedText.
bool IsDecimalCalendar(uint16_t flags) {
    const Moment& w = WorkMoment;
    return (flags & ~CalendarBits) == 0 && (flags & (FormDateOnly | FormTimeOnly)) != (FormDateOnly | FormTimeOnly) &&
           Settings.Base == 10 && static_cast<uint16_t>(w.Year) < 10000 && w.Seconds >= 0;
}

FormBuilder DecimalCalendar(FormBuilder t, uint16_t flags) {
    const Moment& w = WorkMoment;
    if (!(flags & FormTimeOnly)) {
        uint32_t year = static_cast<uint16_t>(w.Year);
        t.Pair(year / 100);
        t.Pair(year % 100);
        t.Put(Settings.SepDate);
        t.Pair(w.Month % 100u);
        t.Put(Settings.SepDate);
        t.Pair(w.Day % 100u);
        if (flags & FormDateOnly) return t;
        t.Put(Settings.SepDateTime);
        NumWidth = 5;
    }
    uint32_t seconds = static_cast<uint32_t>(w.Seconds);
    uint32_t minutes = seconds / 60;
    t.Pair(minutes / 60 % 100);
    t.Put(Settings.SepTime);
    t.Pair(minutes % 60);
    t.Put(Settings.SepTime);
    t.Pair(seconds % 60);
    return t;
}
#endif

}  // namespace

uint8_t FormatMomentAt(char* out) {
    const Moment& w = WorkMoment;
    const uint16_t flags = Settings.FormFlags;
    NumWidth = WidthOfBase(Settings.Base);
    // The signed form's sign goes in front of the text, and the cut never
    // takes it: its digits are built one place on.
    const bool withSign = Settings.RandomRange == 0 && (flags & FormSigned);
    char* const chars = withSign ? out + 1 : out;
    FormBuilder t{chars, chars + BuildRoom, Settings.Base};

    if (Settings.RandomRange != 0) {
        t.Digits(RandomBelow(Settings.RandomRange), 5);
    } else if (withSign) {
        int32_t v = CountSeconds(YMDToMJD(w.Year, w.Month, w.Day), w.Seconds);
        out[0] = v >= 0 ? PlusText[0] : MinusText[0];
        t.Digits(v >= 0 ? v : CheckedSub(0, v, Where), NumWidth);
    } else if (flags & FormRandom) {
        t = RandomDigits(t);
    } else if (flags & FormUnix) {
        t.Digits(CountSeconds(YMDToMJD(w.Year, w.Month, w.Day) - MjdOf19700101, w.Seconds), NumWidth);
    } else {
#if __STDC_HOSTED__
        if (IsDecimalCalendar(flags))
            t = DecimalCalendar(t, flags);
        else
#endif
            t = DatedText(t, flags);
    }

    // What the form keeps of the text: its first 32 characters, then the cut.
    // A CopyFrom of 0 counts as 1.
    uint8_t from = Settings.CopyFrom == 0 ? 0 : static_cast<uint8_t>(Settings.CopyFrom - 1);
    uint8_t size = static_cast<uint8_t>(t.P - chars);
    TextView cut = TextView(chars, size < FormatLength ? size : FormatLength).Sub(from, Settings.CopyLen);
    if (from != 0) CopyChars(chars, cut.data, cut.size);
    // With its sign, too, the text keeps 32 characters.
    uint8_t total = static_cast<uint8_t>(cut.size + (withSign ? 1 : 0));
    return total < FormatLength ? total : FormatLength;
}

FormatText FormatMoment() {
    char text[FormatRoom];
    return FormatText(TextView(text, FormatMomentAt(text)));
}
