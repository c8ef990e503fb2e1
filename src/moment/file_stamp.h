// The O command: a file's time stamp, as the DOS (FAT) file system keeps it
// (packed as platform/dos_structures.h says: 2-second steps, and the years
// StampFirstYear..StampLastYear are all it can hold).
#pragma once

#include <cstdint>

#include "base/text.h"
#include "platform/dos_structures.h"
#include "platform/dos_services.h"

// The name of the last "O" that gave one, without its "*"; empty at start.
extern Text<255> LastFile;
// Where LastFile came from (see FileName).
extern FileName LastFileFrom;

// Read form (no leading "*"): m := the file's stamp, fields taken as
// stored (the normalisation after the command resolves them).
// Set form ("*" first): the file's stamp := m; an odd second is
// stored as the even one below.
// An empty name means LastFile; with nothing remembered, the standard input
// handle. Outcomes:
//   the file cannot be opened, or (set form) may not take a stamp (access
//     denied): " TEMPORAX: cannot get "name"", exit code 5;
//   the stamp cannot otherwise be read or set, or the file closed: run-time
//     error with the system's error number;
//   set form with a year outside the stamp's years: run-time error 201, the file's
//     stamp unchanged.
struct Moment;
void FileStamp(Moment& m, TextView arg);

