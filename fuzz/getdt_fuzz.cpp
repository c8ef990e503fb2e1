// libFuzzer target over the date-time reader: any text, in every base and
// with any FormFlags word and separators, read into the working moment, then
// normalised and formatted as the command "T" followed by an output would.
//
// What must hold: the reading ends normally or through one of its defined
// stops (4 too many fields, 201, 215; 1 for a negative number when the form
// is written); the moment after the normalisation is a valid date with its
// seconds in a day; the text formatted from it is at most 32 characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "fake_platform.h"
#include "moment/moment.h"
#include "moment/summer_rule.h"
#include "text/random.h"
#include "text/format.h"
#include "text/getdt.h"

namespace {

[[noreturn]] void Fail(const char* what, int detail) {
    std::fprintf(stderr, "invariant broken: %s (%d)\n", what, detail);
    std::abort();
}

void ExpectStop(const FakeHalt& h, bool formatting) {
    if (h.Code == 4 || h.Code == 201 || h.Code == 215) return;
    if (formatting && h.Code == 1) return;
    Fail("stop", h.Code);
}

Text<1> Separator(FuzzedDataProvider& in) {
    std::string s = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<int>(0, 1));
    return Text<1>(TextView(s.data(), static_cast<uint8_t>(s.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // The fake's full reset builds a megabyte of DOS memory that the reader
    // never touches; after the first, only the state the reader and the
    // forms use is put back.
    static bool once = (ResetFake(), true);
    (void)once;
    Settings = SettingsRecord{};
    SavedMoment = Moment{};
    RandomSeed = 0;
    RandomSeeded = false;
    SummerOn = 0;
    Fake().Con.clear();
    Fake().Out.clear();
    static const uint16_t Bases[] = {10, 16, 36};
    Settings.Base = Bases[in.ConsumeIntegralInRange<int>(0, 2)];
    Settings.FormFlags = in.ConsumeIntegral<uint16_t>();
    Settings.SepDateTime = Separator(in);
    Settings.SepDate = Separator(in);
    Settings.SepTime = Separator(in);
    WorkMoment.Year = in.ConsumeIntegralInRange<int16_t>(1, 9999);
    WorkMoment.Month = in.ConsumeIntegralInRange<uint8_t>(1, 12);
    WorkMoment.Day = in.ConsumeIntegralInRange<uint8_t>(1, 28);
    WorkMoment.Seconds = in.ConsumeIntegralInRange<int32_t>(0, 86399);
    WorkMoment.DayAdjust = 0;
    std::string text = in.ConsumeRemainingBytesAsString();
    if (text.size() > 255) text.resize(255);

    try {
        GetDT(TextView(text.data(), static_cast<uint8_t>(text.size())), WorkMoment, Settings);
        Normalize(WorkMoment);
    } catch (const FakeHalt& h) {
        ExpectStop(h, false);
        return 0;
    }
    const Moment& w = WorkMoment;
    if (w.DayAdjust != 0 || w.Seconds < 0 || w.Seconds >= 86400) Fail("not normalised", w.Seconds);
    int32_t day = YMDToMJD(w.Year, w.Month, w.Day);
    int16_t y;
    uint8_t m, d;
    MJDToYMD(day, y, m, d);
    if (y != w.Year || m != w.Month || d != w.Day) Fail("not a valid date", w.Day);

    // The read moment in the same form (random forms draw from the fixed seed).
    try {
        FormatText t = FormatMoment(WorkMoment, Settings, SummerOn);
        if (t.Size() > FormatLength) Fail("formatted moment too long", t.Size());
    } catch (const FakeHalt& h) {
        ExpectStop(h, true);
    }
    return 0;
}
