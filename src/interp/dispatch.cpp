// Every command character and the command it runs, in one table: what Dispatch
// calls, and which commands take a name, come from the same entries, so that
// a new command cannot be given one and miss the other. Letters arrive
// upper-cased; "¬" and "£" are matched as the code page 437 bytes 0xAA and
// 0x9C.
#include "interp/commands.h"
#include "interp/program.h"

namespace {

enum : uint8_t {
    // The argument names a file or a variable: a word cut short must not act
    // on it (the cut name would be another one).
    NameArg = 1,
    // A remark: nothing at all follows, not even the normalisation.
    NoAfterStep = 2,
};

struct CommandEntry {
    char Command;
    void (*Run)(TextView arg);
    uint8_t Flags;
};

void CmdRemark(TextView) {}
void CmdBanner(TextView) { ShowBanner(); }
void CmdNothing(TextView) {}

constexpr CommandEntry Commands[] = {
    {';', CmdRemark, NoAfterStep},          // a remark: nothing at all
    {'?', CmdBanner, 0},                    // banner, and the end of the run
    {'@', RunCommandFile, NameArg},         // run a command file; an empty name is standard input
    {'=', CmdNothing, 0},                   // nothing: the normalisation and trace line follow
    {'#', CmdBase10, 0},                    // number base 10
    {'$', CmdBase16, 0},                    // base 16, or 36 for $$
    {'&', CmdZoneNames, 0},                 // zone names of the text form
    {':', CmdRandomRange, 0},               // random output range
    {'A', CmdSummerVariant, 0},             // summer-rule variant
    {'B', CmdCopyFrom, 0},                  // first output character kept
    {'F', CmdFormFlags, 0},                 // output and input form flags
    {'G', CmdEnvLevel, 0},                  // environment level
    {'I', CmdSepDateTime, 0},               // date-time separator
    {'J', CmdSepDate, 0},                   // date separator
    {'K', CmdSepTime, 0},                   // time separator
    {'L', CmdCopyLen, 0},                   // output characters kept
    {'X', CmdTrace, 0},                     // trace switch
    {'D', CmdDays, 0},                      // back by days
    {'W', CmdWeeks, 0},                     // back by weeks
    {'H', CmdHours, 0},                     // back by hours
    {'M', CmdMinutes, 0},                   // back by minutes
    {'S', CmdSeconds, 0},                   // back by seconds
    {'N', CmdMonthsClamped, 0},             // back by months, day clamped
    {'~', CmdMonths, 0},                    // back by months, day kept
    {'Y', CmdYearsClamped, 0},              // back by years, 29 Feb clamped
    {'_', CmdYears, 0},                     // back by years, day kept
    {'Z', CmdTruncate, 0},                  // truncate to a level
    {']', CmdSave, 0},                      // save the moment
    {'[', CmdRestore, 0},                   // restore the moment
    {'-', CmdDifference, 0},                // saved minus working moment
    {EasterChar, CmdEaster, 0},             // Easter Sunday of the year
    {'U', CmdZone, 0},                      // zone offset and summer time
    {'^', CmdRtc, 0},                       // moment from the real-time clock
    {'O', CmdFileStamp, NameArg},           // read or set a file's stamp
    {'T', CmdReadText, 0},                  // moment from a text
    {'C', CmdReadVar, NameArg},             // moment from a variable
    {'P', CmdSetLine, NameArg},             // "SET " line
    {'Q', CmdAtSetLine, NameArg},           // "@SET " line
    {'R', CmdPrefixLine, NameArg},          // line with an own-variable prefix
    {'E', CmdEnvWriteReport, NameArg},      // into the environment, reported
    {'V', CmdEnvWrite, NameArg},            // into the environment, quiet
    {'\'', CmdText, 0},                     // free text
    {'*', CmdSpaces, 0},                    // spaces, or a double quote
    {PoundChar, CmdPause, 0},               // prompt and wait for a line
    {'!', CmdRun, NameArg},                 // run a variable as a command line
};
constexpr uint8_t CommandCount = sizeof Commands / sizeof Commands[0];

// What the run looks up, in few bytes (a .COM counts them): for each
// character from '!' to 0xAA, 0 for no command (digits and every other
// character) or 1 + its entry in Commands, with the entry's flags in the top
// two bits; and the entries' functions.
constexpr uint8_t FirstCommand = '!';
constexpr uint8_t LastCommand = 0xAA;
constexpr uint8_t EntryBits = 0x3F;
constexpr uint8_t FlagShift = 6;
static_assert(CommandCount < EntryBits && (NameArg | NoAfterStep) < 4);

struct CommandTables {
    uint8_t Of[LastCommand - FirstCommand + 1] = {};
    void (*Run[CommandCount])(TextView) = {};
    constexpr CommandTables() {
        for (uint8_t k = 0; k < CommandCount; ++k) {
            Of[static_cast<uint8_t>(Commands[k].Command) - FirstCommand] =
                static_cast<uint8_t>((k + 1) | Commands[k].Flags << FlagShift);
            Run[k] = Commands[k].Run;
        }
    }
    // The index byte of a character, 0 for none.
    constexpr uint8_t Find(char command) const {
        uint8_t c = static_cast<uint8_t>(command);
        return c >= FirstCommand && c <= LastCommand ? Of[c - FirstCommand] : 0;
    }
};
constexpr CommandTables Tables;

constexpr bool EachCharacterOnce() {
    for (uint8_t a = 0; a < CommandCount; ++a)
        for (uint8_t b = static_cast<uint8_t>(a + 1); b < CommandCount; ++b)
            if (Commands[a].Command == Commands[b].Command) return false;
    return true;
}
static_assert(EachCharacterOnce());
// The manual's list of the commands that take a name, and no other.
constexpr bool NamesAre(const char* list) {
    uint8_t named = 0;
    for (const CommandEntry& e : Commands) named = static_cast<uint8_t>(named + ((e.Flags & NameArg) != 0));
    uint8_t listed = 0;
    for (; list[listed] != 0; ++listed)
        if ((Tables.Find(list[listed]) >> FlagShift & NameArg) == 0) return false;
    return named == listed;
}
static_assert(NamesAre("O@VEPQRC!"));
static_assert(Tables.Find(EasterChar) != 0 && Tables.Find(PoundChar) != 0 && Tables.Find('9') == 0);

}  // namespace

bool Dispatch(char command, TextView arg) {
    uint8_t found = Tables.Find(command);
    if (found == 0) BadOption(command);
    Tables.Run[(found & EntryBits) - 1](arg);
    return (found >> FlagShift & NoAfterStep) == 0;
}

bool TakesName(char command) { return (Tables.Find(command) >> FlagShift & NameArg) != 0; }
