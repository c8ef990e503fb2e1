// A file's time stamp as the DOS (FAT) file system keeps it: the high word is
// the date ((year - 1980) << 9 | month << 5 | day), the low word the time
// (hours << 11 | minutes << 5 | seconds / 2). The resolution is 2 seconds and
// the years 1980..2107 are all it can hold.
#pragma once

#include <cstdint>

#include "base/text.h"
#include "platform/dos_services.h"

// The name of the last "O" that gave one, without its "*"; empty at start.
extern Text<MaxWordLength> LastFile;

constexpr int16_t StampFirstYear = 1980;
constexpr int16_t StampLastYear = 2107;

// Read form (no leading "*"): the moment := the file's stamp, fields taken as
// stored (the normalisation after the command resolves them).
// Set form ("*" first): the file's stamp := the moment; an odd second is
// stored as the even one below.
// An empty name means LastFile; with nothing remembered, the standard input
// handle. Outcomes:
//   the file cannot be opened: " TEMPORAX: cannot get "name"", exit code 5;
//   the stamp cannot be read or set, or the file closed: run-time error with
//     the system's error number;
//   set form with a year outside 1980..2107: run-time error 201, the file's
//     stamp unchanged.
void FileStamp(TextView arg);

