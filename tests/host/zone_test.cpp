// The host's own local time against the C library's localtime_r, the oracle:
// every compiled zone of the tz database on this machine, at instants from
// 1901 to 2100 and at each second around every change of offset the library
// shows; then the values of TZ the library reads in its own ways, and damaged
// zone files, which must be left to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/host/zone.h"

namespace {

const std::string ZoneDir = "/usr/share/zoneinfo";

// The zone files below dir, by name relative to it.
void FindZones(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            FindZones(path, prefix + name + "/", out);
        } else if (S_ISREG(st.st_mode)) {
            char magic[4] = {};
            std::ifstream(path, std::ios::binary).read(magic, 4);
            if (std::memcmp(magic, "TZif", 4) == 0) out.push_back(prefix + name);
        }
    }
    closedir(d);
}

// Sets TZ (or removes it) for both: the library reads it again on tzset().
void UseZone(const char* tz) {
    if (tz == nullptr)
        unsetenv("TZ");
    else
        setenv("TZ", tz, 1);
    tzset();
    HostZoneReset();
}

std::string Show(const struct tm& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d wd%d yd%d dst%d off%ld", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday, t.tm_isdst,
                  t.tm_gmtoff);
    return text;
}

// The library's and the host's local time of t; empty when they agree. The
// library's offset at t into offset.
std::string Differs(time_t t, long& offset) {
    struct tm want{}, got{};
    bool wantOk = localtime_r(&t, &want) != nullptr;
    bool gotOk = HostLocalTime(t, got);
    offset = want.tm_gmtoff;
    if (wantOk != gotOk) return "one refused";
    if (!wantOk) return "";
    std::string w = Show(want), g = Show(got);
    return w == g ? "" : "library " + w + ", host " + g;
}

long OffsetAt(time_t t) {
    struct tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

// Compares at instants through 1901..2100, and where the library's offset
// changes between two of them, at the second of the change and either side.
// Returns the first difference, with its instant.
std::string CompareZone() {
    const time_t first = -2147483648LL, last = 4133980800LL;  // 1901-12-13 .. 2101-01-01
    time_t before = first;
    long offset = OffsetAt(before), now, ignored;
    for (time_t t = first; t < last; t += 11 * 86400 + 3607) {
        std::string d = Differs(t, now);
        if (!d.empty()) return std::to_string(t) + ": " + d;
        if (now != offset) {
            // The change lies in (before, t]: found to the second.
            time_t lo = before, hi = t;
            while (hi - lo > 1) {
                time_t mid = lo + (hi - lo) / 2;
                (OffsetAt(mid) == offset ? lo : hi) = mid;
            }
            for (time_t u = hi - 1; u <= hi + 1; ++u) {
                d = Differs(u, ignored);
                if (!d.empty()) return std::to_string(u) + ": " + d;
            }
            offset = now;
        }
        before = t;
    }
    return "";
}

class Zone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (hadTz_) savedTz_ = tz;
    }
    void TearDown() override {
        UseZone(hadTz_ ? savedTz_.c_str() : nullptr);
        unsetenv("TZDIR");
    }
    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(Zone, EveryZoneOfTheDatabaseAgreesWithTheLibrary) {
    std::vector<std::string> all, zones;
    FindZones(ZoneDir, "", all);
    // "posix/" repeats the zones; "right/" (with leap seconds) is left to the
    // library, which a few of its zones show.
    for (const std::string& name : all)
        if (name.rfind("posix/", 0) != 0 && name.rfind("right/", 0) != 0) zones.push_back(name);
    ASSERT_GT(zones.size(), 300u) << "the tz database is not installed";
    for (const std::string& name : zones) {
        UseZone(name.c_str());
        EXPECT_TRUE(HostZoneIsOwn()) << name;
        EXPECT_EQ(CompareZone(), "") << name;
    }
    for (const char* name : {"right/UTC", "right/America/New_York", "right/Asia/Tokyo"}) {
        // Some systems ship the zones with leap seconds apart.
        if (access((ZoneDir + "/" + name).c_str(), R_OK) != 0) continue;
        UseZone(name);
        EXPECT_FALSE(HostZoneIsOwn()) << name;
        EXPECT_EQ(CompareZone(), "") << name;
    }
}

TEST_F(Zone, TheWaysTzNamesAZone) {
    struct Case {
        const char* tz;  // nullptr: TZ unset
        bool own;
    } cases[] = {
        {nullptr, access("/etc/localtime", R_OK) == 0},  // /etc/localtime, where there is one
        {"", true},                               // UTC, as "Universal"
        {":Europe/Paris", true},
        {"/usr/share/zoneinfo/Asia/Kolkata", true},
        {"Australia/Lord_Howe", true},            // half-hour summer time
        {"EST5EDT,M3.2.0,M11.1.0", false},        // a rule string
        {"CET-1CEST,M3.5.0,M10.5.0/3", false},
        {"<+0330>-3:30", false},
        {"ABC5DEF", false},                       // summer time from posixrules
        {"No/Such_Zone", false},
        {":", false},
        {"right/Europe/London", false},           // leap seconds (or no such file)
    };
    for (const Case& c : cases) {
        UseZone(c.tz);
        EXPECT_EQ(HostZoneIsOwn(), c.own) << (c.tz ? c.tz : "(unset)");
        EXPECT_EQ(CompareZone(), "") << (c.tz ? c.tz : "(unset)");
    }
}

// A zone file, version 2: its 32-bit part holds one type only, as zic
// writes for a zone that needs no 32-bit part.
struct ZoneType {
    int32_t offset;
    bool dst;
};
std::string ZoneFile(const std::vector<int64_t>& times, const std::vector<uint8_t>& typeOf,
                     const std::vector<ZoneType>& types, const std::string& footer) {
    auto be = [](std::string& s, uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
    };
    auto header = [&](std::string& s, uint64_t changes, uint64_t typeCount, uint64_t chars) {
        s += "TZif2";
        s += std::string(15, '\0');
        for (uint64_t c : {uint64_t{0}, uint64_t{0}, uint64_t{0}, changes, typeCount, chars}) be(s, c, 4);
    };
    std::string s;
    header(s, 0, 1, 4);
    s += std::string(6, '\0') + std::string("UTC\0", 4);
    header(s, times.size(), types.size(), 4);
    for (int64_t t : times) be(s, static_cast<uint64_t>(t), 8);
    for (uint8_t i : typeOf) s += static_cast<char>(i);
    for (ZoneType t : types) {
        be(s, static_cast<uint32_t>(t.offset), 4);
        s += static_cast<char>(t.dst);
        s += '\0';
    }
    s += std::string("ZZZ\0", 4);
    return s + "\n" + footer + "\n";
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST_F(Zone, TzdirAndDamagedFiles) {
    char dir[] = "/tmp/temporax-zone-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string good = ReadFile(ZoneDir + "/Europe/Berlin");
    ASSERT_GT(good.size(), 200u);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << bytes;
    };
    write("Good", good);
    write("Short", good.substr(0, good.size() / 2));
    std::string unsorted = good;
    // The first two changes of the 64-bit part, swapped.
    size_t second = good.find("TZif", 4);
    ASSERT_NE(second, std::string::npos);
    std::swap_ranges(unsorted.begin() + second + 44, unsorted.begin() + second + 52, unsorted.begin() + second + 52);
    write("Unsorted", unsorted);
    // The type of the first change: one the file does not have.
    const auto* h = reinterpret_cast<const unsigned char*>(good.data() + second);
    uint32_t changes = uint32_t{h[32]} << 24 | uint32_t{h[33]} << 16 | uint32_t{h[34]} << 8 | h[35];
    std::string badType = good;
    badType[second + 44 + 8 * changes] = '\xff';
    write("BadType", badType);
    write("NoFooter", good.substr(0, good.rfind('\n', good.size() - 2)));
    write("Empty", "");
    // Before its first change a zone shows its first standard-time type.
    write("FirstIsDst", ZoneFile({0}, {1}, {{3600, true}, {0, false}}, ""));
    // A rule after a last change before 1970: the library counts no days for
    // the years up to 1970.
    write("OldRule", ZoneFile({-315619200}, {0}, {{-18000, false}}, "EST5EDT,M3.2.0,M11.1.0"));
    write("JulianRules", ZoneFile({0}, {0}, {{-10800, false}}, "AAA3BBB2,J60/-1,300/26"));
    write("SouthRule", ZoneFile({0}, {0}, {{-10800, false}}, "<-03>3<-02>,M10.1.0/0,M3.3.0/0"));
    setenv("TZDIR", dir, 1);
    for (auto [name, own] : {std::pair{"FirstIsDst", true}, {"OldRule", true}, {"JulianRules", true},
                             {"SouthRule", true}, {"Good", true}, {"Short", false}, {"Unsorted", false}, {"BadType", false},
                             {"NoFooter", false},
                             {"Empty", false}}) {
        UseZone(name);
        EXPECT_EQ(HostZoneIsOwn(), own) << name;
        EXPECT_EQ(CompareZone(), "") << name;
    }
    (void)!system((std::string("rm -rf '") + dir + "'").c_str());
}

}  // namespace
