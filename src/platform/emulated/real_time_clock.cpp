// The real-time clock of the hosted builds: the same local clock as the DOS
// clock that each platform gives, in the clock chip's BCD. A leap second is
// shown as the clock chip would: 60.
#include "platform/dos_services.h"

RtcDate ReadRtcDate() {
    DosDate d = GetDosDate();
    return RtcDate{BcdOf(d.Year / 100u), BcdOf(d.Year % 100u), BcdOf(d.Month), BcdOf(d.Day)};
}

RtcTime ReadRtcTime() {
    DosTime t = GetDosTime();
    return RtcTime{BcdOf(t.Hour), BcdOf(t.Minute), BcdOf(t.Second)};
}
