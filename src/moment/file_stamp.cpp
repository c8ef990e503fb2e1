#include "moment/file_stamp.h"

#include "base/checked.h"
#include "base/messages.h"
#include "moment/moment.h"
#include "platform/dos_services.h"

Text<MaxWordLength> LastFile;

namespace {

uint32_t PackStamp(int16_t year, uint8_t month, uint8_t day, int32_t seconds) {
    // The year field has 7 bits: a year it cannot hold would be stored as
    // another year, a wrong date in the file, so it is refused.
    int32_t years = CheckedRange<int16_t>(year, "FileStamp", StampFirstYear, StampLastYear) - StampFirstYear;
    uint32_t dateWord = (static_cast<uint32_t>(years) * 16 + month) * 32 + day;
    uint32_t timeWord = static_cast<uint32_t>(seconds / 3600) * 2048 + static_cast<uint32_t>(seconds % 3600 / 60) * 32 +
                        static_cast<uint32_t>(seconds % 60 / 2);
    return dateWord << 16 | timeWord;
}

}  // namespace

void FileStamp(TextView arg) {
    bool setForm = !arg.Empty() && arg[0] == '*';
    if (setForm) arg = arg.Sub(1);
    if (!arg.Empty()) LastFile.Assign(arg);
    TextView name = arg.Empty() ? LastFile.View() : arg;

    Handle file = StdInHandle;
    if (!name.Empty()) {
        // Read-write for both forms, as the stamp is set through this handle.
        OpenResult opened = OpenFile(name, OpenMode::ReadWrite);
        if (opened.Error != 0) {
            ConQuoted("cannot get ", name, "");
            Halt(5);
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
            uint32_t t = got.Stamp;
            WorkMoment.Year = static_cast<int16_t>((t >> 25) + StampFirstYear);
            WorkMoment.Month = static_cast<uint8_t>((t >> 21) & 15);
            WorkMoment.Day = static_cast<uint8_t>((t >> 16) & 31);
            WorkMoment.Seconds = static_cast<int32_t>(((t >> 11) & 31) * 3600 + ((t >> 5) & 63) * 60 + (t & 31) * 2);
        }
    }
    if (error != 0) IoError(error, name, "FileStamp");
    // By the name, not the handle: an opened file may have been given handle 0.
    if (!name.Empty()) {
        error = CloseFile(file);
        if (error != 0) IoError(error, name, "FileStamp");
    }
}
