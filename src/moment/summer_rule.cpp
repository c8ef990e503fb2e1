#include "moment/summer_rule.h"

#include "base/checked.h"
#include "base/messages.h"
#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "moment/moment.h"

uint8_t SummerOn = 0;

uint16_t SummerKey(const Moment& m) {
    return static_cast<uint16_t>((m.Month * 32 + m.Day) * 24 + m.Seconds / 3600);
}

void SummerRule(int32_t offset) {
    Moment& m = WorkMoment;
    // The offset is checked, so that a huge one stops instead of wrapping round
    // to a wrong moment.
    if (!Settings.SummerVariant) {
        m.Seconds = CheckedSub(m.Seconds, offset, "SummerRule");
        Normalize(m);
    }
    uint16_t key = SummerKey(m);
    int32_t lastMarch = SundayOnOrBefore(m.Year, 3, 31);
    int32_t lastOctober = SundayOnOrBefore(m.Year, 10, 31);
    int32_t start = (3 * 32 + lastMarch) * 24 + 1;
    int32_t end = (10 * 32 + lastOctober) * 24 + 2;
    // The first Sunday of April is a week after the last Sunday of March.
    if (Settings.SummerVariant) start = (4 * 32 + lastMarch - 24) * 24 + 2;
    SummerOn = (start <= key && key < end) ? 1 : 0;
    if (Settings.Trace) ConMessage(SummerOn ? TextView("Summer=TRUE") : TextView("Summer=FALSE"));
    if (Settings.SummerVariant) m.Seconds = CheckedSub(m.Seconds, offset, "SummerRule");
    if (SummerOn) m.Seconds = CheckedSub(m.Seconds, 3600, "SummerRule");
}
