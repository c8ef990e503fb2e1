#include "moment/rtc.h"

#include "moment/fixed_clock.h"
#include "moment/moment.h"
#include "platform/dos_services.h"

void ReadRTC() {
    RtcDate date = ClockRtcDate();
    uint8_t day;
    do {
        // Compared as stored, before conversion.
        day = date.Day;
        RtcTime time = ClockRtcTime();
        WorkMoment.Seconds = TimeOfDay(BcdToBin(time.Hours), BcdToBin(time.Minutes), BcdToBin(time.Seconds));
        date = ClockRtcDate();
        // The clock's own century byte: no window rule on two-digit years.
        WorkMoment.Year = static_cast<int16_t>(BcdToBin(date.Century) * 100 + BcdToBin(date.Year));
        WorkMoment.Month = BcdToBin(date.Month);
        WorkMoment.Day = BcdToBin(date.Day);
    } while (date.Day != day);
}
