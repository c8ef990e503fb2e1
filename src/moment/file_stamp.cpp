#include "moment/file_stamp.h"

#include "base/checked.h"
#include "channels/run_error.h"
#include "channels/messages.h"
#include "channels/std_out.h"
#include "moment/file_name.h"
#include "moment/moment.h"
#include "platform/dos_services.h"

Text<255> LastFile;
FileName LastFileFrom;

namespace {

uint32_t PackStamp(int16_t year, uint8_t month, uint8_t day, int32_t seconds) {
    // The year field has 7 bits: a year it cannot hold would be stored as
    // another year, a wrong date in the file, so it is refused.
    CheckedRange<int16_t>(year, "FileStamp", StampFirstYear, StampLastYear);
    return PackFatStamp(StampFields{year, month, day, static_cast<uint8_t>(seconds / 3600),
                                    static_cast<uint8_t>(seconds % 3600 / 60), static_cast<uint8_t>(seconds % 60)});
}

[[noreturn]] void CannotGet(TextView name) {
    ConQuoted(name.Empty() ? TextView("cannot get standard input") : TextView("cannot get "), name, "");
    Halt(ExitCode::NoStampFile);
}

}  // namespace

void FileStamp(Moment& m, TextView arg) {
    bool setForm = !arg.Empty() && arg[0] == '*';
    if (setForm) arg = arg.Sub(1);
    if (!arg.Empty()) {
        LastFile.Assign(arg);
        LastFileFrom = FileNameOf(arg);
    }
    TextView name = arg.Empty() ? LastFile.View() : arg;

    // Setting a stamp acts outside the program: the output before it is
    // written out first, so that a failure to write it stops the run before
    // the file changes.
    if (setForm) StdOutFlush();
    Handle file = StdInHandle;
    if (!name.Empty()) {
        OpenResult opened = OpenFile(FileName{name, LastFileFrom.Param, LastFileFrom.At},
                                     setForm ? OpenMode::SetStamp : OpenMode::GetStamp);
        if (opened.Error != 0) CannotGet(name);
        file = opened.File;
    }

    uint16_t error;
    if (setForm) {
        error = SetFileStamp(file, PackStamp(m.Year, m.Month, m.Day, m.Seconds));
    } else {
        // A stamp that cannot be read is not taken as a date (0 would be 1979-11-30).
        StampResult got = GetFileStamp(file);
        error = got.Error;
        if (error == 0) {
            StampFields f = UnpackFatStamp(got.Stamp);
            m.Year = f.Year;
            m.Month = f.Month;
            m.Day = f.Day;
            m.Seconds = static_cast<int32_t>(f.Hour) * 3600 + f.Minute * 60 + f.Second;
        }
    }
    // A file that may not take a stamp is refused as one that cannot be
    // opened for it is: by the one line and exit code, never a run-time
    // error, which would reach a redirected standard output.
    if (setForm && error == 5) {
        if (!name.Empty()) CloseFile(file);
        CannotGet(name);
    }
    if (error != 0) IoError(error, name, "FileStamp");
    // By the name, not the handle: an opened file may have been given handle 0.
    if (!name.Empty()) {
        error = CloseFile(file);
        if (error != 0) IoError(error, name, "FileStamp");
    }
}
