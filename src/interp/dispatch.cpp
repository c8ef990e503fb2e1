// Every command character and the command it runs. Letters arrive upper-cased;
// "¬" and "£" are matched as the code page 437 bytes 0xAA and 0x9C.
#include "interp/commands.h"
#include "interp/program.h"

bool Dispatch(char command, TextView arg) {
    switch (command) {
    case ';':  // a remark: nothing at all, not even the normalisation
        return false;
    case '?':  // banner, and the end of the run
        ShowBanner();
    case '@':  // run a command file; an empty name is standard input
        RunCommandFile(arg);
        break;
    case '=':  // nothing: the normalisation and trace line follow
        break;
    case '#': CmdBase10(arg); break;         // number base 10
    case '$': CmdBase16(arg); break;         // base 16, or 36 for $$
    case '&': CmdZoneNames(arg); break;      // zone names of the text form
    case ':': CmdRandomRange(arg); break;    // random output range
    case 'A': CmdSummerVariant(arg); break;  // summer-rule variant
    case 'B': CmdCopyFrom(arg); break;       // first output character kept
    case 'F': CmdFormFlags(arg); break;      // output and input form flags
    case 'G': CmdEnvLevel(arg); break;       // environment level
    case 'I': CmdSepDateTime(arg); break;    // date-time separator
    case 'J': CmdSepDate(arg); break;        // date separator
    case 'K': CmdSepTime(arg); break;        // time separator
    case 'L': CmdCopyLen(arg); break;        // output characters kept
    case 'X': CmdTrace(arg); break;          // trace switch
    case 'D': CmdDays(arg); break;           // back by days
    case 'W': CmdWeeks(arg); break;          // back by weeks
    case 'H': CmdHours(arg); break;          // back by hours
    case 'M': CmdMinutes(arg); break;        // back by minutes
    case 'S': CmdSeconds(arg); break;        // back by seconds
    case 'N': CmdMonthsClamped(arg); break;  // back by months, day clamped
    case '~': CmdMonths(arg); break;         // back by months, day kept
    case 'Y': CmdYearsClamped(arg); break;   // back by years, 29 Feb clamped
    case '_': CmdYears(arg); break;          // back by years, day kept
    case 'Z': CmdTruncate(arg); break;       // truncate to a level
    case ']': CmdSave(arg); break;           // save the moment
    case '[': CmdRestore(arg); break;        // restore the moment
    case '-': CmdDifference(arg); break;     // saved minus working moment
    case EasterChar: CmdEaster(arg); break;  // Easter Sunday of the year
    case 'U': CmdZone(arg); break;           // zone offset and summer time
    case '^': CmdRtc(arg); break;            // moment from the real-time clock
    case 'O': CmdFileStamp(arg); break;      // read or set a file's stamp
    case 'T': CmdReadText(arg); break;       // moment from a text
    case 'C': CmdReadVar(arg); break;        // moment from a variable
    case 'P': CmdSetLine(arg); break;        // "SET " line
    case 'Q': CmdAtSetLine(arg); break;      // "@SET " line
    case 'R': CmdPrefixLine(arg); break;     // line with an own-variable prefix
    case 'E': CmdEnvWriteReport(arg); break; // into the environment, reported
    case 'V': CmdEnvWrite(arg); break;       // into the environment, quiet
    case '\'': CmdText(arg); break;          // free text
    case '*': CmdSpaces(arg); break;         // spaces, or a double quote
    case PoundChar: CmdPause(arg); break;    // prompt and wait for a line
    case '!': CmdRun(arg); break;            // run a variable as a command line
    default:  // digits and every other character
        BadOption(command);
    }
    return true;
}
