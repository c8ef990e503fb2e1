#include "moment/file_stamp.h"

#include "base/checked.h"
#include "base/messages.h"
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

}  // namespace

void FileStamp(TextView arg) {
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
        // Read-write for both forms, as the stamp is set through this handle.
        OpenResult opened = OpenFile(FileName{name, LastFileFrom.Param, LastFileFrom.At}, OpenMode::ReadWrite);
        if (opened.Error != 0) {
            ConQuoted("cannot get ", name, "");
            Halt(ExitCode::NoStampFile);
        }
        file = opened.File;
    }

    uint16_t error;
    if (setForm) {
        error = SetFileStamp(file, PackStamp(WorkMoment.Year, WorkMoment.Month, WorkMoment.Day, WorkMoment.Seconds));
    } else {
        // A stamp that cannot be read is not taken as a date (0 would be 1979-11-30).
        StampResult got = GetFileStamp(file);
        error = got.Error;
        if (error == 0) {
            StampFields f = UnpackFatStamp(got.Stamp);
            WorkMoment.Year = f.Year;
            WorkMoment.Month = f.Month;
            WorkMoment.Day = f.Day;
            WorkMoment.Seconds = static_cast<int32_t>(f.Hour) * 3600 + f.Minute * 60 + f.Second;
        }
    }
    if (error != 0) IoError(error, name, "FileStamp");
    // By the name, not the handle: an opened file may have been given handle 0.
    if (!name.Empty()) {
        error = CloseFile(file);
        if (error != 0) IoError(error, name, "FileStamp");
    }
}
