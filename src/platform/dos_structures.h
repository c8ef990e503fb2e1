// DOS's own structure layouts, as named offsets read through the memory
// operations of the platform interface: the one header that the core (the
// environment subsystem) and both platforms include, so that the platform
// layer depends on nothing above it. Only the fields this program follows are
// named; words are 16-bit little-endian.
#pragma once

#include <cstdint>

// --- The program segment prefix (PSP) ------------------------------------------
// The 256 bytes DOS puts at offset 0 of every process's segment.

// Segment of the parent's PSP. The top-level command interpreter names itself
// here, so following the link from it stays at it.
constexpr uint16_t PspParent = 0x16;
// Segment of the process's environment block, or 0 for none.
constexpr uint16_t PspEnvironment = 0x2C;
constexpr uint16_t PspTailLength = 0x80;  // the command tail's length byte
constexpr uint16_t PspTail = 0x81;        // the command tail, at most 127 bytes

// --- The memory control block (MCB) --------------------------------------------
// The one-paragraph arena header that DOS puts directly before every block it
// allocates, at segment (block segment - 1).

constexpr uint16_t McbKind = 0;        // "M", or "Z" for the last block; not examined
constexpr uint16_t McbOwner = 1;       // segment of the owning PSP, 0 for a free block
constexpr uint16_t McbParagraphs = 3;  // size of the block in 16-byte paragraphs, header not counted

constexpr uint16_t BytesPerParagraph = 16;

// --- The FAT file stamp --------------------------------------------------------
// A file's time stamp as the DOS (FAT) file system keeps it, one 32-bit value:
// the high word the date ((year - first year) << 9 | month << 5 | day), the low
// word the time (hours << 11 | minutes << 5 | seconds / 2). The resolution is
// 2 seconds, and the 7 bits of the year hold 128 years from 1980. The one
// codec of the core and the hosted platforms, which keep a file's time in
// another form.

constexpr int16_t StampFirstYear = 1980;
constexpr int16_t StampLastYear = StampFirstYear + 127;

constexpr unsigned StampYearShift = 25;    // 7 bits
constexpr unsigned StampMonthShift = 21;   // 4 bits
constexpr unsigned StampDayShift = 16;     // 5 bits
constexpr unsigned StampHourShift = 11;    // 5 bits
constexpr unsigned StampMinuteShift = 5;   // 6 bits; seconds / 2 below, 5 bits

struct StampFields {
    int16_t Year;   // [StampFirstYear, StampLastYear]: the caller checks
    uint8_t Month;  // 1..12
    uint8_t Day;    // 1..31
    uint8_t Hour;   // 0..23
    uint8_t Minute; // 0..59
    uint8_t Second; // 0..59; an odd second is stored as the even one below
};

constexpr uint32_t PackFatStamp(StampFields f) {
    return static_cast<uint32_t>(f.Year - StampFirstYear) << StampYearShift |
           static_cast<uint32_t>(f.Month) << StampMonthShift | static_cast<uint32_t>(f.Day) << StampDayShift |
           static_cast<uint32_t>(f.Hour) << StampHourShift | static_cast<uint32_t>(f.Minute) << StampMinuteShift |
           static_cast<uint32_t>(f.Second / 2);
}

constexpr StampFields UnpackFatStamp(uint32_t stamp) {
    return StampFields{static_cast<int16_t>((stamp >> StampYearShift) + StampFirstYear),
                       static_cast<uint8_t>(stamp >> StampMonthShift & 15),
                       static_cast<uint8_t>(stamp >> StampDayShift & 31),
                       static_cast<uint8_t>(stamp >> StampHourShift & 31),
                       static_cast<uint8_t>(stamp >> StampMinuteShift & 63),
                       static_cast<uint8_t>((stamp & 31) * 2)};
}

// The fixed points: the first second the format holds, 1980-01-01 00:00:00,
// and the last, in 2107 (its odd second stored as the even one below).
static_assert(StampLastYear == 2107);
static_assert(PackFatStamp({StampFirstYear, 1, 1, 0, 0, 0}) == 0x00210000u);
static_assert(PackFatStamp({StampLastYear, 12, 31, 23, 59, 59}) == 0xFF9FBF7Du);
constexpr StampFields StampLastSecond = UnpackFatStamp(0xFF9FBF7Du);
static_assert(StampLastSecond.Year == StampLastYear && StampLastSecond.Month == 12 && StampLastSecond.Day == 31 &&
              StampLastSecond.Hour == 23 && StampLastSecond.Minute == 59 && StampLastSecond.Second == 58);
constexpr StampFields StampFirstSecond = UnpackFatStamp(0x00210000u);
static_assert(StampFirstSecond.Year == StampFirstYear && StampFirstSecond.Month == 1 && StampFirstSecond.Day == 1 &&
              StampFirstSecond.Hour == 0 && StampFirstSecond.Minute == 0 && StampFirstSecond.Second == 0);
