// Nanoseconds per call of the calendar conversions and of FormatMoment in the
// default form, and of chained round trips (glibc's gmtime_r and timegm among
// them), beside two published pairs of day-number algorithms:
// Howard Hinnant's days_from_civil / civil_from_days ("chrono-Compatible
// Low-Level Date Algorithms") and Neri and Schneider's ("Euclidean affine
// functions and their application to calendar algorithms", 2022), each written
// here from its description. Both count days from 1970-01-01; day number 0 of
// this program is 1858-11-17, 40587 days earlier.
//
// Every algorithm is called out of line, as the program's own are from their
// own files, so that no side gains from being inlined into the timing loop.
//
// The inputs are 4096 dates drawn across 0001..9999 with a fixed seed, walked
// in turn, so that no call's result is known in advance. Before timing, every
// algorithm is checked against YMDToMJD on those dates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "calendar/week_dates.h"
#include "fake_platform.h"
#include "moment/moment.h"
#include "moment/summer_rule.h"
#include "text/format.h"

namespace {

struct Civil {
    int32_t Year;
    uint32_t Month, Day;
};

// --- Hinnant ---------------------------------------------------------------------

[[gnu::noinline]] int32_t DaysFromCivil(int32_t y, uint32_t m, uint32_t d) {
    y -= m <= 2;
    const int32_t era = (y >= 0 ? y : y - 399) / 400;
    const uint32_t yoe = static_cast<uint32_t>(y - era * 400);            // [0, 399]
    const uint32_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
    const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
    return era * 146097 + static_cast<int32_t>(doe) - 719468;
}

[[gnu::noinline]] Civil CivilFromDays(int32_t z) {
    z += 719468;
    const int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const uint32_t doe = static_cast<uint32_t>(z - era * 146097);                // [0, 146096]
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const int32_t y = static_cast<int32_t>(yoe) + era * 400;
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);  // [0, 365]
    const uint32_t mp = (5 * doy + 2) / 153;                       // [0, 11]
    const uint32_t d = doy - (153 * mp + 2) / 5 + 1;               // [1, 31]
    const uint32_t m = mp < 10 ? mp + 3 : mp - 9;                  // [1, 12]
    return {y + (m <= 2), m, d};
}

// --- Neri and Schneider ------------------------------------------------------------

// Shifts the years so that every date of the span counts as unsigned.
constexpr uint32_t NsShift = 82;
constexpr uint32_t NsDays = 719468 + 146097 * NsShift;
constexpr uint32_t NsYears = 400 * NsShift;

[[gnu::noinline]] int32_t NsToRataDie(int32_t year, uint32_t month, uint32_t day) {
    const uint32_t j = month <= 2;
    const uint32_t y = (static_cast<uint32_t>(year) + NsYears) - j;
    const uint32_t m = j ? month + 12 : month;
    const uint32_t d = day - 1;
    const uint32_t c = y / 100;
    const uint32_t yStar = 1461 * y / 4 - c + c / 4;
    const uint32_t mStar = (979 * m - 2919) / 32;
    return static_cast<int32_t>(yStar + mStar + d - NsDays);
}

[[gnu::noinline]] Civil NsFromRataDie(int32_t n) {
    const uint32_t nu = static_cast<uint32_t>(n) + NsDays;
    // Century.
    const uint32_t n1 = 4 * nu + 3;
    const uint32_t c = n1 / 146097;
    const uint32_t nc = n1 % 146097 / 4;
    // Year of the century, by one multiplication.
    const uint32_t n2 = 4 * nc + 3;
    const uint64_t p2 = uint64_t{2939745} * n2;
    const uint32_t z = static_cast<uint32_t>(p2 >> 32);
    const uint32_t ny = static_cast<uint32_t>(p2) / 2939745 / 4;  // day of the March year
    const uint32_t y = 100 * c + z;
    // Month and day.
    const uint32_t n3 = 2141 * ny + 197913;
    const uint32_t m = n3 >> 16;
    const uint32_t d = (n3 & 0xFFFF) / 2141;
    const uint32_t j = ny >= 306;
    return {static_cast<int32_t>(y - NsYears + j), j ? m - 12 : m, d + 1};
}

// --- The inputs --------------------------------------------------------------------

constexpr size_t InputCount = 4096;

struct Inputs {
    Civil Dates[InputCount];
    int32_t Mjds[InputCount];
    int32_t Seconds[InputCount];

    Inputs() {
        ResetFake();
        std::mt19937 r(20060429);
        std::uniform_int_distribution<int32_t> days(YMDToMJD(1, 1, 1), YMDToMJD(9999, 12, 31));
        std::uniform_int_distribution<int32_t> secs(0, 86399);
        for (size_t i = 0; i < InputCount; ++i) {
            int16_t y;
            uint8_t m, d;
            Mjds[i] = days(r);
            MJDToYMD(Mjds[i], y, m, d);
            Dates[i] = {y, m, d};
            Seconds[i] = secs(r);
        }
    }
};

const Inputs& Data() {
    static const Inputs in;
    return in;
}

[[noreturn]] void Disagree(const char* what, size_t i) {
    std::fprintf(stderr, "%s disagrees with YMDToMJD at input %zu\n", what, i);
    std::exit(1);
}

void CheckBaselines() {
    const Inputs& in = Data();
    for (size_t i = 0; i < InputCount; ++i) {
        const Civil& c = in.Dates[i];
        int32_t unixDays = in.Mjds[i] - MjdOf19700101;
        if (DaysFromCivil(c.Year, c.Month, c.Day) != unixDays) Disagree("days_from_civil", i);
        if (NsToRataDie(c.Year, c.Month, c.Day) != unixDays) Disagree("Neri-Schneider to_rata_die", i);
        Civil h = CivilFromDays(unixDays), n = NsFromRataDie(unixDays);
        if (h.Year != c.Year || h.Month != c.Month || h.Day != c.Day) Disagree("civil_from_days", i);
        if (n.Year != c.Year || n.Month != c.Month || n.Day != c.Day) Disagree("Neri-Schneider to_date", i);
    }
}

// --- The timings -------------------------------------------------------------------

void BM_YMDToMJD(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const Civil& c = in.Dates[i++ & (InputCount - 1)];
        benchmark::DoNotOptimize(
            YMDToMJD(static_cast<int16_t>(c.Year), static_cast<uint8_t>(c.Month), static_cast<uint8_t>(c.Day)));
    }
}

void BM_HinnantDaysFromCivil(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const Civil& c = in.Dates[i++ & (InputCount - 1)];
        benchmark::DoNotOptimize(DaysFromCivil(c.Year, c.Month, c.Day));
    }
}

void BM_NeriSchneiderToRataDie(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const Civil& c = in.Dates[i++ & (InputCount - 1)];
        benchmark::DoNotOptimize(NsToRataDie(c.Year, c.Month, c.Day));
    }
}

void BM_MJDToYMD(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        int16_t y;
        uint8_t m, d;
        MJDToYMD(in.Mjds[i++ & (InputCount - 1)], y, m, d);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(d);
    }
}

void BM_HinnantCivilFromDays(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(CivilFromDays(in.Mjds[i++ & (InputCount - 1)] - MjdOf19700101));
}

void BM_NeriSchneiderToDate(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NsFromRataDie(in.Mjds[i++ & (InputCount - 1)] - MjdOf19700101));
}

void BM_ISOWeekOf(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const Civil& c = in.Dates[i++ & (InputCount - 1)];
        int16_t y;
        int8_t w;
        uint8_t wd;
        ISOWeekOf(static_cast<int16_t>(c.Year), static_cast<uint8_t>(c.Month), static_cast<uint8_t>(c.Day), y, w, wd);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(wd);
    }
}

// The ISO week from Hinnant's pair: the week belongs to the year of its Thursday.
void BM_HinnantIsoWeek(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    for (auto _ : state) {
        const Civil& c = in.Dates[i++ & (InputCount - 1)];
        int32_t n = DaysFromCivil(c.Year, c.Month, c.Day);
        int32_t wd = (n + 3) % 7;  // 1970-01-01 was a Thursday: 0 = Monday
        if (wd < 0) wd += 7;
        int32_t thursday = n - wd + 3;
        int32_t y = CivilFromDays(thursday).Year;
        int32_t week = (thursday - DaysFromCivil(y, 1, 1)) / 7 + 1;
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(week);
        benchmark::DoNotOptimize(wd);
    }
}

void BM_FormatMoment(benchmark::State& state) {
    const Inputs& in = Data();
    ResetFake();
    size_t i = 0;
    for (auto _ : state) {
        size_t k = i++ & (InputCount - 1);
        WorkMoment.Year = static_cast<int16_t>(in.Dates[k].Year);
        WorkMoment.Month = static_cast<uint8_t>(in.Dates[k].Month);
        WorkMoment.Day = static_cast<uint8_t>(in.Dates[k].Day);
        WorkMoment.Seconds = in.Seconds[k];
        FormatText t = FormatMoment(WorkMoment, Settings, SummerOn);
        benchmark::DoNotOptimize(t);
    }
}

// --- Round trips, chained -----------------------------------------------------------
//
// Day number to date and back, each step starting from the day the last one
// produced, so that the timing is the latency of the pair, as a program that
// walks the calendar pays it. The walk covers 1970-01-01 to 9999-12-31 and
// then starts over; glibc's gmtime_r and timegm do the same walk in seconds.

constexpr int32_t WalkFirst = MjdOf19700101;
constexpr int32_t WalkStride = 7919;  // a prime, so that every month and year comes round

int32_t NextDay(int32_t n, int32_t last) { return n + WalkStride > last ? WalkFirst + (n + WalkStride - last) : n + WalkStride; }

void BM_RoundTripYMDToMJD(benchmark::State& state) {
    const int32_t last = YMDToMJD(9999, 12, 31);
    int32_t n = WalkFirst;
    for (auto _ : state) {
        int16_t y;
        uint8_t m, d;
        MJDToYMD(n, y, m, d);
        n = NextDay(YMDToMJD(y, m, d), last);
    }
    benchmark::DoNotOptimize(n);
}

void BM_RoundTripHinnant(benchmark::State& state) {
    const int32_t last = YMDToMJD(9999, 12, 31) - MjdOf19700101;
    int32_t n = 0;
    for (auto _ : state) {
        Civil c = CivilFromDays(n);
        n = DaysFromCivil(c.Year, c.Month, c.Day);
        n = n + WalkStride > last ? n + WalkStride - last : n + WalkStride;
    }
    benchmark::DoNotOptimize(n);
}

void BM_RoundTripNeriSchneider(benchmark::State& state) {
    const int32_t last = YMDToMJD(9999, 12, 31) - MjdOf19700101;
    int32_t n = 0;
    for (auto _ : state) {
        Civil c = NsFromRataDie(n);
        n = NsToRataDie(c.Year, c.Month, c.Day);
        n = n + WalkStride > last ? n + WalkStride - last : n + WalkStride;
    }
    benchmark::DoNotOptimize(n);
}

void BM_RoundTripGlibc(benchmark::State& state) {
    const time_t last = static_cast<time_t>(YMDToMJD(9999, 12, 31) - MjdOf19700101) * 86400;
    const time_t stride = static_cast<time_t>(WalkStride) * 86400;
    time_t t = 0;
    for (auto _ : state) {
        struct tm tm;
        gmtime_r(&t, &tm);
        t = timegm(&tm);
        t = t + stride > last ? t + stride - last : t + stride;
    }
    benchmark::DoNotOptimize(t);
}

// The same text by the C library, for scale.
void BM_SnprintfDefaultForm(benchmark::State& state) {
    const Inputs& in = Data();
    size_t i = 0;
    char buf[40];
    for (auto _ : state) {
        size_t k = i++ & (InputCount - 1);
        const Civil& c = in.Dates[k];
        int32_t s = in.Seconds[k];
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", c.Year, c.Month, c.Day,
                                               s / 3600, s / 60 % 60, s % 60));
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_YMDToMJD);
BENCHMARK(BM_HinnantDaysFromCivil);
BENCHMARK(BM_NeriSchneiderToRataDie);
BENCHMARK(BM_MJDToYMD);
BENCHMARK(BM_HinnantCivilFromDays);
BENCHMARK(BM_NeriSchneiderToDate);
BENCHMARK(BM_ISOWeekOf);
BENCHMARK(BM_HinnantIsoWeek);
BENCHMARK(BM_FormatMoment);
BENCHMARK(BM_SnprintfDefaultForm);
BENCHMARK(BM_RoundTripYMDToMJD);
BENCHMARK(BM_RoundTripHinnant);
BENCHMARK(BM_RoundTripNeriSchneider);
BENCHMARK(BM_RoundTripGlibc);

int main(int argc, char** argv) {
    CheckBaselines();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
