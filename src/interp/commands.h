// The command groups that Dispatch calls, one function per command word; the
// argument is the rest of the word after the command character.
#pragma once

#include "base/text.h"

// The one table of command characters (dispatch.cpp). Dispatch runs the
// command; false for the remark ";", after which the moment is neither
// normalised nor traced. A character of no command is BadOption.
bool Dispatch(char command, TextView argument);
// True for a command whose argument names a file or a variable (O @ V E P Q
// R C !): a word cut short must not run it.
bool TakesName(char command);

// Where a word's command character stands: a leading "-" or "/" of a word of
// two or more characters is dropped, as DOS programs take their switches.
constexpr uint8_t CommandAt(TextView word) { return word.size > 1 && (word[0] == '-' || word[0] == '/'); }

// Settings
void CmdBase10(TextView arg);        // #
void CmdBase16(TextView arg);        // $
void CmdZoneNames(TextView arg);     // &
void CmdRandomRange(TextView arg);   // :
void CmdSummerVariant(TextView arg); // A
void CmdCopyFrom(TextView arg);      // B
void CmdFormFlags(TextView arg);     // F
void CmdEnvLevel(TextView arg);      // G
void CmdSepDateTime(TextView arg);   // I
void CmdSepDate(TextView arg);       // J
void CmdSepTime(TextView arg);       // K
void CmdCopyLen(TextView arg);       // L
void CmdTrace(TextView arg);         // X

// Offsets
void CmdDays(TextView arg);           // D
void CmdWeeks(TextView arg);          // W
void CmdHours(TextView arg);          // H
void CmdMinutes(TextView arg);        // M
void CmdSeconds(TextView arg);        // S
void CmdMonthsClamped(TextView arg);  // N
void CmdMonths(TextView arg);         // ~
void CmdYearsClamped(TextView arg);   // Y
void CmdYears(TextView arg);          // _
void CmdTruncate(TextView arg);       // Z
void CmdSave(TextView arg);           // ]
void CmdRestore(TextView arg);        // [
void CmdDifference(TextView arg);     // -
void CmdEaster(TextView arg);         // 0xAA

// Output
void CmdSetLine(TextView arg);         // P
void CmdAtSetLine(TextView arg);       // Q
void CmdPrefixLine(TextView arg);      // R
void CmdEnvWriteReport(TextView arg);  // E
void CmdEnvWrite(TextView arg);        // V
void CmdText(TextView arg);            // '
void CmdSpaces(TextView arg);          // *
void CmdPause(TextView arg);           // 0x9C
void CmdRun(TextView arg);             // !

// Moment sources
void CmdZone(TextView arg);       // U
void CmdRtc(TextView arg);        // ^
void CmdFileStamp(TextView arg);  // O
void CmdReadText(TextView arg);   // T
void CmdReadVar(TextView arg);    // C

constexpr char EasterChar = static_cast<char>(0xAA);  // "¬" in code page 437
constexpr char PoundChar = static_cast<char>(0x9C);   // "£" in code page 437
