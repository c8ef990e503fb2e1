// The instant of a local time (see local_instant.h). The offsets in force
// around the local time are found by asking for the local time of instants a
// day either side of it and at each offset found; each offset o is a
// candidate instant local - o, which holds when the OS shows that instant
// with o. A local time with two candidates that hold is the repeated hour;
// with none, the skipped hour.
#include "platform/emulated/local_instant.h"

namespace {

constexpr int64_t SecondsPerDay = 86400;
// A day and an hour: beyond any offset (at most 25 hours), so that the two
// probes lie before and after the instant sought, whatever the zone.
constexpr int64_t ProbeDistance = SecondsPerDay + 3600;
// The offsets found: two probes, and the offset at each probe's candidate.
constexpr int MaxOffsets = 4;

// Days from 1970-01-01 (Hinnant's days_from_civil), for any year of the
// stamps' range and far beyond it.
int64_t DaysFromCivil(int64_t year, int month, int day) {
    int64_t y = month <= 2 ? year - 1 : year;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;                                            // [0, 399]
    int64_t doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // [0, 365]
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;                    // [0, 146096]
    return era * 146097 + doe - 719468;
}

struct Offsets {
    int64_t Value[MaxOffsets];
    int Count = 0;
    void Add(int64_t o) {
        for (int k = 0; k < Count; ++k)
            if (Value[k] == o) return;
        if (Count < MaxOffsets) Value[Count++] = o;
    }
};

}  // namespace

int64_t LocalFieldsToSeconds(int year, int month, int day, int hour, int minute, int second) {
    return DaysFromCivil(year, month, day) * SecondsPerDay + hour * 3600 + minute * 60 + second;
}

bool LocalToInstant(int64_t local, LocalOffsetAt offsetAt, int64_t& utc) {
    Offsets found;
    int64_t before = 0, after = 0;
    if (!offsetAt(local - ProbeDistance, before) || !offsetAt(local + ProbeDistance, after)) return false;
    found.Add(before);
    found.Add(after);
    // A zone that changed twice within the two days shows a third offset at
    // a candidate.
    for (int k = 0, probes = found.Count; k < probes; ++k) {
        int64_t o = 0;
        if (!offsetAt(local - found.Value[k], o)) return false;
        found.Add(o);
    }
    bool held = false;
    int64_t highest = found.Value[0];
    for (int k = 0; k < found.Count; ++k) {
        int64_t o = found.Value[k], shown = 0;
        if (found.Value[k] > highest) highest = found.Value[k];
        if (!offsetAt(local - o, shown)) return false;
        // Of two instants that show this local time, the earlier is the one
        // before the change.
        if (shown == o && (!held || local - o < utc)) {
            utc = local - o;
            held = true;
        }
    }
    if (held) return true;
    // The skipped hour: the offset in force before the change is the one at
    // the earliest candidate, which lies before it.
    int64_t prior = 0;
    if (!offsetAt(local - highest, prior)) return false;
    utc = local - prior;
    return true;
}
