#include "moment/rtc.h"

#include "moment/fixed_clock.h"
#include "moment/moment.h"
#include "platform/dos_services.h"

void ReadRTC(Moment& m) {
    RtcDate date = ClockRtcDate();
    uint8_t day;
    do {
        // Compared as stored, before conversion.
        day = date.Day;
        RtcTime time = ClockRtcTime();
        m.Seconds = TimeOfDay(BcdToBin(time.Hours), BcdToBin(time.Minutes), BcdToBin(time.Seconds));
        date = ClockRtcDate();
        // The clock's own century byte: no window rule on two-digit years.
        m.Year = static_cast<int16_t>(BcdToBin(date.Century) * 100 + BcdToBin(date.Year));
        m.Month = BcdToBin(date.Month);
        m.Day = BcdToBin(date.Day);
    } while (date.Day != day);
}
