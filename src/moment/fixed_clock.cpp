#include "moment/fixed_clock.h"

#include "channels/messages.h"
#include "calendar/day_numbers.h"

namespace {

// True when the clock is fixed, its moment then in date and time.
// Folded into each reading, so that a platform without a fixed clock pays
// nothing for the question.
[[gnu::always_inline]] inline bool FixedMoment(DosDate& date, DosTime& time) {
    Text<255> text;
    if (!FixedClockText(text)) return false;
    if (!ParseFixedMoment(text, date, time)) {
        // The value is shown whole up to 40 bytes, which covers any typing
        // slip.
        constexpr uint8_t Shown = 40;
        Text<100> line("TEMPORAX_NOW=\"");
        line.Append(text.View().First(Shown));
        if (text.Size() > Shown) line.Append("...");
        line.Append("\" Bad moment (YYYY-MM-DDTHH:MM:SS)");
        ConMessage(line);
        Halt(ExitCode::BadFixedClock);
    }
    return true;
}

}  // namespace

bool ParseFixedMoment(TextView text, DosDate& date, DosTime& time) {
    // "d" a digit; every other byte stands for itself.
    constexpr TextView Form{"dddd-dd-ddTdd:dd:dd"};
    if (text.size != Form.size) return false;
    uint16_t fields[6] = {};
    uint8_t field = 0;
    for (uint8_t k = 0; k < Form.size; ++k) {
        if (Form[k] != 'd') {
            if (text[k] != Form[k]) return false;
            ++field;
        } else if (text[k] < '0' || text[k] > '9') {
            return false;
        } else {
            fields[field] = static_cast<uint16_t>(fields[field] * 10 + (text[k] - '0'));
        }
    }
    if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[3] > 23 || fields[4] > 59 || fields[5] > 59)
        return false;
    // A day past its month's end comes back from the day number as another.
    int32_t mjd = YMDToMJD(static_cast<int16_t>(fields[0]), static_cast<uint8_t>(fields[1]), static_cast<uint8_t>(fields[2]));
    int16_t year;
    uint8_t month, day;
    MJDToYMD(mjd, year, month, day);
    if (day != fields[2]) return false;
    date = DosDate{fields[0], month, day, DayOfWeek(mjd)};
    time = DosTime{static_cast<uint8_t>(fields[3]), static_cast<uint8_t>(fields[4]), static_cast<uint8_t>(fields[5]), 0};
    return true;
}

DosDate ClockDate() {
    DosDate date{};
    DosTime time{};
    return FixedMoment(date, time) ? date : GetDosDate();
}

DosTime ClockTime() {
    DosDate date{};
    DosTime time{};
    return FixedMoment(date, time) ? time : GetDosTime();
}

RtcDate ClockRtcDate() {
    DosDate date{};
    DosTime time{};
    if (!FixedMoment(date, time)) return ReadRtcDate();
    return RtcDate{BcdOf(date.Year / 100u), BcdOf(date.Year % 100u), BcdOf(date.Month), BcdOf(date.Day)};
}

RtcTime ClockRtcTime() {
    DosDate date{};
    DosTime time{};
    if (!FixedMoment(date, time)) return ReadRtcTime();
    return RtcTime{BcdOf(time.Hour), BcdOf(time.Minute), BcdOf(time.Second)};
}
