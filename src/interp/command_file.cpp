// Command files and standard input, read line by line into the words of the
// command stream.
//
// A line ends at CR (a LF right after it belongs to the line end); a lone LF
// is an ordinary character, 0x1A ends the file wherever it stands, and a zero
// byte reads as a space. Lines are cut at 255 characters, and split into
// words by RunLine. Standard input is also read by
// the pause, a line at a time, through the same reader's state. Both read
// through ReadInput, which writes out standard output before a device is read.
#include "interp/command_file.h"

#include "channels/run_error.h"
#include "channels/std_out.h"
#include "interp/program.h"
#include "moment/file_name.h"
#include "platform/dos_services.h"

StdInRecord StdIn;
CommandFileRecord CommandFiles;

namespace {

// One read buffer per nesting level, the platform's, so that an inner file
// does not disturb the outer file's buffered bytes. A named file is read in
// pieces as large as the buffer; standard input always in 512 bytes, so that
// what the pause command and a child run see of it stays the same on every
// build.
constexpr uint16_t StdInReadSize = 512;
static_assert(MaxCommandFileDepth <= CommandFileLevels);

// Every read of a command file or of standard input. A device (the console, a
// terminal, a serial port) may wait for a person: what the words so far wrote
// goes out first, so that each typed line shows its result before the next is
// typed. A file or a pipe is read with the output still buffered.
ReadResult ReadInput(Handle file, bool device, char* buffer, uint16_t size) {
    if (device) StdOutFlush();
    return ReadFile(file, buffer, size);
}

// Every zero byte from p to end becomes a space.
void ZerosToSpaces(char* p, const char* end) {
    while (const char* z = FindChar(p, static_cast<uint16_t>(end - p), '\0')) {
        p += z - p;
        *p++ = ' ';
    }
}

// A buffered reader of one command file's lines. The bytes from Pos to Filled
// are the file's next bytes; a 0x1A cuts Filled short and ends the file there.
struct LineReader {
    Handle File;
    bool Device;    // IsDevice(File), asked once
    TextView Name;  // for a message; empty for standard input
    char* Buffer;
    uint16_t ReadSize;
    uint16_t Filled = 0;
    uint16_t Pos = 0;
    bool AtEnd = false;  // nothing more to read: the file ended or 0x1A was met
    bool Cut = false;    // the last line read was longer than 255 characters
    // The last line ended at a CR: a line feed next belongs to its line end.
    bool AfterCr = false;

    // True while bytes remain; reads the next piece when the buffer is spent.
    bool Fill() {
        if (Pos < Filled) return true;
        if (AtEnd) return false;
        ReadResult r = ReadInput(File, Device, Buffer, ReadSize);
        if (r.Error != 0) IoError(r.Error, Name, "RunCommandFile");
        Pos = 0;
        Filled = r.Count;
        const char* mark = FindChar(Buffer, r.Count, EndOfFileMark);
        if (mark != nullptr) Filled = static_cast<uint16_t>(mark - Buffer);
        if (r.Count == 0 || mark != nullptr) AtEnd = true;
        // A zero byte reads as a space: it then separates words as it does
        // in the command tail, and no zero byte of a file can reach an
        // environment block, where it would split an entry.
        ZerosToSpaces(Buffer, Buffer + Filled);
        return Pos < Filled;
    }

    // One line, its first 255 characters kept, the line end taken off: in
    // place when the whole line and its CR are in the buffer, else copied
    // into `spill`. A line feed after the CR belongs to the line end, and is
    // passed over when the next line is read: a line runs as soon as its CR
    // has come, so that a person at a device sees its result before typing
    // the next. False when the file had ended before the line began.
    bool ReadLine(Text<255>& spill, TextView& line) {
        if (!Fill()) return false;
        if (AfterCr) {
            AfterCr = false;
            if (Buffer[Pos] == '\n' && (++Pos, !Fill())) return false;
        }
        const char* from = Buffer + Pos;
        const char* cr = FindChar(from, static_cast<uint16_t>(Filled - Pos), '\r');
        if (cr != nullptr) {
            uint16_t n = static_cast<uint16_t>(cr - from);
            line = TextView(from, static_cast<uint8_t>(n < MaxLineLength ? n : MaxLineLength));
            Cut = n > MaxLineLength;
            Pos = static_cast<uint16_t>(Pos + n + 1);
            AfterCr = true;
            return true;
        }
        spill.Clear();
        Cut = false;
        do {
            from = Buffer + Pos;
            uint16_t left = static_cast<uint16_t>(Filled - Pos);
            cr = FindChar(from, left, '\r');
            uint16_t n = cr != nullptr ? static_cast<uint16_t>(cr - from) : left;
            if (n + spill.Size() > MaxLineLength) Cut = true;
            spill.Append(TextView(from, static_cast<uint8_t>(n < MaxLineLength ? n : MaxLineLength)));
            Pos = static_cast<uint16_t>(Pos + n);
            if (cr != nullptr) {
                ++Pos;
                AfterCr = true;
                break;
            }
        } while (Fill());
        line = spill.View();
        return true;
    }
};

}  // namespace

void ReadPauseLine() {
    // One line as DOS reads lines: it ends at a CR, a LF or CR LF. The LF of
    // a CR LF is not waited for, since a console's Enter gives the CR alone:
    // it is passed over when the next read of standard input meets it.
    const bool device = IsDevice(StdInHandle);
    char c = 0;
    for (;;) {
        ReadResult r = ReadInput(StdInHandle, device, &c, 1);
        // Standard input closed, or a folder, stops the pause as it stops @,
        // on a line of its own after the prompt; its end counts as Enter.
        if (r.Error != 0) {
            ConWrite(LineEnd());
            IoError(r.Error, TextView(), "CmdPause");
        }
        if (r.Count == 0) break;
        if (c == '\n' && StdIn.AfterCr) {
            StdIn.AfterCr = false;
            continue;
        }
        StdIn.AfterCr = c == '\r';
        if (c == '\r' || c == '\n') break;
    }
}

void RunCommandFile(TextView name) {
    if (CommandFiles.Depth >= MaxCommandFileDepth) RunError(ErrStack, "RunCommandFile");
    Handle file = StdInHandle;
    if (!name.Empty()) {
        OpenResult opened = OpenFile(FileNameOf(name), OpenMode::Read);
        if (opened.Error != 0) IoError(opened.Error, name, "RunCommandFile");
        file = opened.File;
    }
    // The words of the file are no parameter's.
    RunningWord.Param = 0;
    ReadBuffer buffer = CommandFileBuffer(CommandFiles.Depth);
    LineReader reader{file, IsDevice(file), name, buffer.Data, name.Empty() ? StdInReadSize : buffer.Size};
    // The LF of a CR LF whose CR ended the pause's line is passed over.
    reader.AfterCr = name.Empty() && StdIn.AfterCr;
    StdIn.AfterCr = false;
    // A stop ends the run, so the depth comes back down only here, when the
    // file's words have run to its end.
    ++CommandFiles.Depth;
    Text<255> spill;
    TextView line;
    while (reader.ReadLine(spill, line)) RunLine(line, reader.Cut);
    // Decided by the name, not the handle: with standard input closed, a file
    // may be given handle 0, and must still be closed.
    if (!name.Empty()) {
        uint16_t error = CloseFile(file);
        if (error != 0) IoError(error, name, "RunCommandFile");
    }
    --CommandFiles.Depth;
}
