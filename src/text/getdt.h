// Reading a moment back from a date-time text. The reading does not parse a
// layout: it collects the runs of digits in the settings' Base and stores the
// first, second, third ... run where the form (FormFlags) puts that field;
// every other character only separates runs. So any text that FormatMoment
// writes with separators that are not digits in the base reads back to the
// moment it shows.
#pragma once

#include "base/settings.h"
#include "base/text.h"
#include "moment/moment.h"

// Sets the moment m from the text's first 32 characters, read in the base and
// form of the settings; under FormRandom it seeds the random generator. It may
// leave the moment unnormalised (an ordinal day in DayAdjust, 24 hours or
// more, a month beyond 12): the normalisation after the command carries it
// into a date.
// Outcomes:
//   a seventh field (a fourth time field under FormTimeOnly): " TEMPORAX: too
//     many fields", exit code 4, the fields before it stored;
//   a field beyond 2147483647, or seconds that overflow: run-time error 215;
//   a year beyond 32767, a month or day beyond 255, or a day number (read, or
//     from a week or tax date) beyond 32767-12-31: run-time error 201;
//   a % in the text: a warning line only.
void GetDT(TextView text, Moment& m, const SettingsRecord& s);

constexpr uint8_t MaxDateTimeText = 32;
