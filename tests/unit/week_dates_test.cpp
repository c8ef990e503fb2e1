// Week dates, tax weeks, tax months and Easter. Fixed points come from
// Python's datetime (isocalendar, toordinal) and ncal -e; the sweeps check
// every date of 0001..9999 against the definitions, worked out here from a day
// counter of their own, and Easter against the anonymous Gregorian algorithm
// for every year 0..65535.
#include <gtest/gtest.h>

#include <vector>

#include "calendar/day_numbers.h"
#include "calendar/easter.h"
#include "calendar/week_dates.h"
#include "fake_platform.h"

namespace {

class WeekDates : public ::testing::Test {
protected:
    void SetUp() override { ResetFake(); }
};

struct Triple {
    int Year, Number, Day;
    bool operator==(const Triple&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Triple& t) {
    return os << t.Year << "/" << t.Number << "/" << t.Day;
}

// ISOWeekOf, TaxWeekOf and TaxMonthOf share one shape: a date in, a year, a
// number and a day out.
using WeekDateOf = void (*)(int16_t, uint8_t, uint8_t, int16_t&, int8_t&, uint8_t&);
Triple DateOf(WeekDateOf of, int y, int m, int d) {
    int16_t year;
    int8_t number;
    uint8_t day;
    of(static_cast<int16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d), year, number, day);
    return {year, number, day};
}

// Python: date(y, m, d).toordinal() - 678576.
constexpr int32_t MjdOf00010101 = -678575;

// An independent calendar: 1 January of every year 0..10000, by counting.
bool Leap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
int MonthDays(int y, int m) {
    static const int len[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : len[m];
}
struct YearStarts {
    std::vector<int32_t> Jan1;
    YearStarts() : Jan1(10002) {
        Jan1[1] = MjdOf00010101;
        Jan1[0] = MjdOf00010101 - 366;
        for (int y = 1; y <= 10000; ++y) Jan1[Index(y + 1)] = At(y) + (Leap(y) ? 366 : 365);
    }
    static size_t Index(int y) { return static_cast<size_t>(y); }
    // 1 January of year y, y in [0, 10001].
    int32_t At(int y) const { return Jan1[Index(y)]; }
    int32_t Of(int y, int m, int d) const {
        int32_t n = At(y);
        for (int k = 1; k < m; ++k) n += MonthDays(y, k);
        return n + d - 1;
    }
};
const YearStarts& Starts() {
    static const YearStarts s;
    return s;
}

TEST_F(WeekDates, IsoFixedPoints) {
    // date(y, m, d).isocalendar()
    struct {
        int Y, M, D;
        Triple Iso;
    } cases[] = {
        {2024, 12, 30, {2025, 1, 1}}, {2021, 1, 3, {2020, 53, 7}}, {2005, 1, 1, {2004, 53, 6}},
        {2008, 12, 29, {2009, 1, 1}}, {2026, 1, 1, {2026, 1, 4}},  {1858, 11, 17, {1858, 46, 3}},
        {2006, 4, 29, {2006, 17, 6}}, {2010, 1, 3, {2009, 53, 7}}, {2004, 12, 31, {2004, 53, 5}},
        {1, 1, 1, {1, 1, 1}},         {9999, 12, 31, {9999, 52, 5}}, {2000, 2, 29, {2000, 9, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateOf(ISOWeekOf, c.Y, c.M, c.D), c.Iso) << c.Y << "-" << c.M << "-" << c.D;
        EXPECT_EQ(ISOWeekToMJD(static_cast<int16_t>(c.Iso.Year), static_cast<uint8_t>(c.Iso.Number),
                               static_cast<uint8_t>(c.Iso.Day)),
                  Starts().Of(c.Y, c.M, c.D));
    }
    // From Julian Day 0 (-4713-11-24, a Monday) on, the week date is defined.
    EXPECT_EQ(DateOf(ISOWeekOf, -4713, 11, 24).Day, 1);
    // The last day of the span: as 2367-12-31, 75 cycles of 400 years earlier.
    EXPECT_EQ(DateOf(ISOWeekOf, 32767, 12, 31), (Triple{32767, 52, 7}));
    EXPECT_EQ(DateOf(ISOWeekOf, 32767, 12, 25), (Triple{32767, 52, 1}));
}

TEST_F(WeekDates, FirstThursdayAndOddWeeks) {
    EXPECT_EQ(FirstThursday(2024), 4);
    EXPECT_EQ(FirstThursday(2025), 2);
    EXPECT_EQ(FirstThursday(2026), 1);
    EXPECT_EQ(FirstThursday(2027), 7);
    const auto& s = Starts();
    EXPECT_EQ(ISOWeekToMJD(2024, 0, 7), s.Of(2023, 12, 31));
    EXPECT_EQ(ISOWeekToMJD(2024, 1, 8), s.Of(2024, 1, 8));
    EXPECT_EQ(ISOWeekToMJD(2024, 53, 1), s.Of(2024, 12, 30));  // 2024 has 52 weeks
    EXPECT_EQ(ISOWeekToMJD(2024, 1, 0), s.Of(2023, 12, 31));
    EXPECT_EQ(ISOWeekToMJD(2024, 255, 255), s.Of(2024, 1, 1) + 254 * 7 + 254);
    // Historical numbering: 0 is year 1, -1 the astronomical year 0.
    EXPECT_EQ(ISOWeekToMJD(0, 1, 1), s.Of(1, 1, 1));
    EXPECT_EQ(ISOWeekToMJD(1, 1, 1), s.Of(1, 1, 1));
    // Astronomical year 0 begins on a Saturday: its week 1 opens on 3 January.
    EXPECT_EQ(ISOWeekToMJD(-1, 1, 1), s.Of(0, 1, 3));
}

TEST_F(WeekDates, TaxFixedPoints) {
    struct {
        int Y, M, D;
        Triple Week, Month;
    } cases[] = {
        {2024, 4, 6, {2024, 1, 1}, {2024, 1, 1}},   {2024, 4, 5, {2023, 53, 2}, {2023, 12, 31}},
        {2023, 4, 5, {2022, 53, 1}, {2022, 12, 31}}, {2025, 1, 1, {2024, 39, 5}, {2024, 9, 27}},
        {2024, 3, 1, {2023, 48, 2}, {2023, 11, 25}}, {2023, 3, 1, {2022, 48, 1}, {2022, 11, 24}},
        {2024, 1, 5, {2023, 40, 2}, {2023, 9, 31}},  {2024, 1, 6, {2023, 40, 3}, {2023, 10, 1}},
        {1800, 3, 6, {1799, 48, 6}, {1799, 12, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateOf(TaxWeekOf, c.Y, c.M, c.D), c.Week) << c.Y << "-" << c.M << "-" << c.D;
        EXPECT_EQ(DateOf(TaxMonthOf, c.Y, c.M, c.D), c.Month) << c.Y << "-" << c.M << "-" << c.D;
    }
    const auto& s = Starts();
    EXPECT_EQ(TaxWeekToMJD(2024, 0, 0), s.Of(2024, 3, 29));
    EXPECT_EQ(TaxWeekToMJD(2023, 53, 2), s.Of(2024, 4, 5));
    EXPECT_EQ(TaxWeekToMJD(2024, 255, 255), s.Of(2024, 4, 6) + 254 * 7 + 254);
    EXPECT_EQ(TaxMonthToMJD(2023, 12, 1), s.Of(2024, 3, 6));
    EXPECT_EQ(TaxMonthToMJD(2023, 11, 24), s.Of(2024, 2, 29));
    EXPECT_EQ(TaxMonthToMJD(1900, 12, 5), s.Of(1901, 3, 10));
    EXPECT_EQ(TaxMonthToMJD(2100, 12, 6), s.Of(2101, 3, 11));
}

TEST_F(WeekDates, TaxMonthsAcrossCenturyFebruaries) {
    // The dates whose tax month counts from a February outside 1901..2099:
    // Python, from the 6th that opens the tax month.
    struct {
        int Y, M, D;
        Triple Month;
        int32_t Mjd;
    } cases[] = {
        {1800, 3, 3, {1799, 11, 26}, -21443}, {2100, 3, 3, {2099, 11, 26}, 88130},
        {1800, 3, 1, {1799, 11, 24}, -21445}, {1800, 3, 5, {1799, 11, 28}, -21441},
        {2100, 3, 5, {2099, 11, 28}, 88132},  {1700, 3, 1, {1699, 11, 24}, -57969},
        {2000, 3, 5, {1999, 11, 29}, 51608},  {1900, 3, 2, {1899, 11, 25}, 15080},
        {2400, 3, 4, {2399, 11, 28}, 197704},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateOf(TaxMonthOf, c.Y, c.M, c.D), c.Month) << c.Y << "-" << c.M << "-" << c.D;
        EXPECT_EQ(TaxMonthToMJD(static_cast<int16_t>(c.Month.Year), static_cast<uint8_t>(c.Month.Number),
                                static_cast<uint8_t>(c.Month.Day)),
                  c.Mjd);
    }
    // Tax month 12, its days 1 to 5 counted from 6 February: date(ty + 1, 3, 6) + day - 1.
    struct {
        int TaxYear, Day;
        int32_t Mjd;
    } twelfth[] = {
        {1799, 1, -21440}, {1799, 3, -21438}, {1799, 5, -21436}, {2099, 1, 88133}, {2099, 5, 88137},
        {2100, 3, 88500},  {1899, 5, 15088},  {1999, 5, 51613},  {2399, 4, 197709},
        {1799, 26, -21415}, {2099, 26, 88158},
    };
    for (const auto& c : twelfth)
        EXPECT_EQ(TaxMonthToMJD(static_cast<int16_t>(c.TaxYear), 12, static_cast<uint8_t>(c.Day)), c.Mjd)
            << c.TaxYear << " day " << c.Day;
    EXPECT_EQ(Fake().Out, "");
}

TEST_F(WeekDates, TaxMonthNumbersOutOfRange) {
    const auto& s = Starts();
    // Tax months 0..23 and 253..255 (-3..-1) count on from tax month 1, which
    // opens on 6 April; every day counts from the 6th.
    for (int ty : {1800, 2023, 2024, 2099}) {
        for (int k = 0; k < 256; ++k) {
            if (k >= 24 && k <= 252) continue;
            int rel = k <= 23 ? k : k - 256;  // months after April
            int index = ty * 12 + 3 + rel - 1;  // 0-based months since year 0
            int startYear = index / 12, startMonth = index % 12 + 1;
            for (int d = 0; d <= 40; ++d) {
                if (k == 253 && d < 6) continue;
                EXPECT_EQ(TaxMonthToMJD(static_cast<int16_t>(ty), static_cast<uint8_t>(k), static_cast<uint8_t>(d)),
                          s.Of(startYear, startMonth, 6) + d - 1)
                    << ty << " tax month " << k << " day " << d;
            }
        }
    }
    for (int k = 24; k <= 252; ++k) {
        EXPECT_EQ(StopCode([&] { TaxMonthToMJD(2024, static_cast<uint8_t>(k), 6); }), 201) << k;
        EXPECT_EQ(StopCode([&] { TaxMonthToMJD(2024, static_cast<uint8_t>(k), 1); }), 201) << k;
    }
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(StopCode([&] { TaxMonthToMJD(2024, 253, static_cast<uint8_t>(d)); }), 201) << d;
}

TEST_F(WeekDates, EveryDateOf1To9999) {
    // ISO: the week belongs to the year of its Thursday, and counts from the
    // first week holding a Thursday. Tax week: days since the 6 April that opened
    // the tax year. Tax month: days since the 6th that opened it.
    const auto& s = Starts();
    int32_t mjd = MjdOf00010101;
    int failures = 0;
    for (int y = 1; y <= 9999 && failures < 20; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= MonthDays(y, m); ++d, ++mjd) {
                int isoDay = (mjd + 2) % 7;  // day 0 was a Wednesday
                if (isoDay < 0) isoDay += 7;
                ++isoDay;
                int32_t thursday = mjd - isoDay + 4;
                int isoYear = thursday < s.At(y) ? y - 1 : thursday >= s.At(y + 1) ? y + 1 : y;
                Triple iso{isoYear, (thursday - s.At(isoYear)) / 7 + 1, isoDay};

                int taxYear = (m > 4 || (m == 4 && d >= 6)) ? y : y - 1;
                int32_t n = mjd - s.Of(taxYear, 4, 6);
                Triple taxWeek{taxYear, n / 7 + 1, n % 7 + 1};

                int sy = y, sm = m;
                if (d < 6 && --sm == 0) {
                    sm = 12;
                    --sy;
                }
                int32_t opened = s.Of(sy, sm, 6);
                Triple taxMonth{sm >= 4 ? sy : sy - 1, (sm + 8) % 12 + 1, mjd - opened + 1};

                Triple gotIso = DateOf(ISOWeekOf, y, m, d), gotWeek = DateOf(TaxWeekOf, y, m, d),
                       gotMonth = DateOf(TaxMonthOf, y, m, d);
                int32_t backIso = ISOWeekToMJD(static_cast<int16_t>(gotIso.Year), static_cast<uint8_t>(gotIso.Number),
                                               static_cast<uint8_t>(gotIso.Day));
                int32_t backWeek = TaxWeekToMJD(static_cast<int16_t>(gotWeek.Year), static_cast<uint8_t>(gotWeek.Number),
                                                static_cast<uint8_t>(gotWeek.Day));
                int32_t backMonth = TaxMonthToMJD(static_cast<int16_t>(gotMonth.Year),
                                                  static_cast<uint8_t>(gotMonth.Number),
                                                  static_cast<uint8_t>(gotMonth.Day));
                if (gotIso != iso || gotWeek != taxWeek || gotMonth != taxMonth || backIso != mjd ||
                    backWeek != mjd || backMonth != mjd) {
                    ADD_FAILURE() << y << "-" << m << "-" << d << ": iso " << gotIso << " want " << iso
                                  << ", tax week " << gotWeek << " want " << taxWeek << ", tax month " << gotMonth
                                  << " want " << taxMonth << ", back " << backIso << " " << backWeek << " "
                                  << backMonth << " want " << mjd;
                    ++failures;
                }
            }
        }
    }
    EXPECT_EQ(mjd, 2973484);  // one past 9999-12-31
    EXPECT_EQ(Fake().Out, "");
}

TEST_F(WeekDates, IsoWeeksBeyond1To9999) {
    // Week dates repeat every 400 years (146097 days, a whole number of weeks),
    // so the dates from Julian Day 0 up to year 0 match those 4800 years later,
    // and the first and last 400 years above 9999 those within 1..9999.
    // The year given back is in historical numbering when it is 0 or less.
    struct Range {
        int32_t From, To, Shift;
    } ranges[] = {
        {YMDToMJD(-4713, 11, 24), YMDToMJD(0, 12, 31), 4800},
        {YMDToMJD(10000, 1, 1), YMDToMJD(10399, 12, 31), -8000},
        {YMDToMJD(32368, 1, 1), YMDToMJD(32767, 12, 31), -32000},
    };
    int failures = 0;
    for (const auto& r : ranges) {
        for (int32_t n = r.From; n <= r.To && failures < 20; ++n) {
            int16_t y;
            uint8_t m, d;
            MJDToYMD(n, y, m, d);
            Triple got = DateOf(ISOWeekOf, y, m, d);
            Triple want = DateOf(ISOWeekOf, y + r.Shift, m, d);
            want.Year -= r.Shift;
            int historical = got.Year <= 0 ? got.Year - 1 : got.Year;
            int32_t back = ISOWeekToMJD(static_cast<int16_t>(historical), static_cast<uint8_t>(got.Number),
                                        static_cast<uint8_t>(got.Day));
            if (got != want || back != n) {
                ADD_FAILURE() << y << "-" << +m << "-" << +d << ": " << got << " want " << want << ", back " << back;
                ++failures;
            }
        }
    }
}

// The anonymous Gregorian algorithm (Meeus, Jones, Butcher), as Meeus gives it
// in Astronomical Algorithms.
void MeeusEaster(int y, int& month, int& day) {
    int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    int f = (b + 8) / 25, g = (b - f + 1) / 3;
    int h = (19 * a + b - d - g + 15) % 30;
    int i = c / 4, k = c % 4;
    int l = (32 + 2 * e + 2 * i - h - k) % 7;
    int m = (a + 11 * h + 22 * l) / 451;
    int t = h + l - 7 * m + 114;
    month = t / 31;
    day = t % 31 + 1;
}

TEST_F(WeekDates, Easter) {
    // ncal -e and dateutil.easter for the years from 1583; year 0 by the rule.
    struct {
        int Y, M, D;
    } cases[] = {
        {1818, 3, 22}, {1886, 4, 25}, {1943, 4, 25}, {1954, 4, 18}, {2000, 4, 23},
        {2024, 3, 31}, {2025, 4, 20}, {2285, 3, 22}, {0, 4, 9},     {4099, 4, 19},
    };
    for (const auto& c : cases) {
        uint8_t m, d;
        EasterDate(static_cast<uint16_t>(c.Y), m, d);
        EXPECT_EQ(m, c.M) << c.Y;
        EXPECT_EQ(d, c.D) << c.Y;
    }
    int failures = 0;
    for (int y = 0; y <= 65535 && failures < 20; ++y) {
        uint8_t m, d;
        EasterDate(static_cast<uint16_t>(y), m, d);
        int wm, wd;
        MeeusEaster(y, wm, wd);
        if (m != wm || d != wd) {
            ADD_FAILURE() << y << ": " << +m << "-" << +d << " want " << wm << "-" << wd;
            ++failures;
        }
        // Always 22 March .. 25 April, and a Sunday where the day count reaches.
        bool inRange = (m == 3 && d >= 22 && d <= 31) || (m == 4 && d >= 1 && d <= 25);
        if (!inRange) {
            ADD_FAILURE() << y << ": " << +m << "-" << +d;
            ++failures;
        }
        if (y >= 1 && y <= 9999 && DayOfWeek(Starts().Of(y, m, d)) != 0) {
            ADD_FAILURE() << y << " is not a Sunday";
            ++failures;
        }
    }
}

}  // namespace
