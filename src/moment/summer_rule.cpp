#include "moment/summer_rule.h"

#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "base/checked.h"
#include "channels/messages.h"
#include "moment/moment.h"

uint8_t SummerOn = 0;

uint16_t SummerKey(const Moment& m) { return HourKey(m.Month, m.Day, m.Seconds / SecondsPerHour); }

uint8_t SummerRule(Moment& m, const SettingsRecord& s, int32_t offset) {
    // The offset is checked, so that a huge one stops instead of wrapping round
    // to a wrong moment.
    if (!s.SummerVariant) {
        m.Seconds = CheckedSub(m.Seconds, offset, "SummerRule");
        Normalize(m);
    }
    const uint16_t key = SummerKey(m);
    const uint8_t lastMarch = SundayOnOrBefore(m.Year, 3, 31);
    const uint8_t lastOctober = SundayOnOrBefore(m.Year, 10, 31);
    // 01:00 on the last Sunday of March, or with the variant 02:00 on the
    // first Sunday of April, a week later; to 02:00 on the last Sunday of
    // October.
    const int32_t start = s.SummerVariant ? HourKey(4, lastMarch + DaysPerWeek - 31, 2) : HourKey(3, lastMarch, 1);
    const int32_t end = HourKey(10, lastOctober, 2);
    const uint8_t summerOn = (start <= key && key < end) ? 1 : 0;
    if (s.Trace) ConMessage(summerOn ? TextView("Summer=TRUE") : TextView("Summer=FALSE"));
    if (s.SummerVariant) m.Seconds = CheckedSub(m.Seconds, offset, "SummerRule");
    if (summerOn) m.Seconds = CheckedSub(m.Seconds, SecondsPerHour, "SummerRule");
    return summerOn;
}
