// Start-up, the command stream and the after-command step.
//
// A word is cut to 80 characters; a leading "-" or "/" is dropped from a word
// of two or more characters; the next character, upper-cased (a to z only), is
// the command and the rest its argument. Command files split lines at spaces
// only (a TAB stays in a word); a line ends at CR, a lone LF is an ordinary
// character, and 0x1A ends the file wherever it stands.
#include "interp/program.h"

#include "base/messages.h"
#include "base/run_error.h"
#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "interp/commands.h"
#include "moment/moment.h"
#include "platform/dos_services.h"

namespace {

constexpr TextView BannerAddress{"https://temporax.example/"};

// One read buffer per nesting level, so that an inner file does not disturb
// the outer file's buffered bytes.
constexpr uint16_t ReadBufferSize = 512;
char ReadBuffers[MaxCommandFileDepth][ReadBufferSize];
uint8_t CommandFileDepth = 0;

// A buffered reader of one command file's lines.
struct LineReader {
    Handle File;
    char* Buffer;
    uint16_t Filled = 0;
    uint16_t Pos = 0;
    bool AtEnd = false;       // no more bytes from the file
    bool SawEndMark = false;  // 0x1A met: the file ends here

    // The next byte, or -1 at the end of the file (or at 0x1A).
    int Next() {
        if (SawEndMark) return -1;
        if (Pos == Filled) {
            if (AtEnd) return -1;
            ReadResult r = ReadFile(File, Buffer, ReadBufferSize);
            if (r.Error != 0) RunError(static_cast<uint8_t>(r.Error), "RunCommandFile");
            if (r.Count == 0) {
                AtEnd = true;
                return -1;
            }
            Filled = r.Count;
            Pos = 0;
        }
        char c = Buffer[Pos++];
        if (c == EndOfFileMark) {
            SawEndMark = true;
            return -1;
        }
        return static_cast<unsigned char>(c);
    }

    // Peeks at the next byte without taking it (-1 at the end).
    int Peek() {
        int c = Next();
        if (c >= 0) --Pos;
        return c;
    }

    // One line, its first 255 characters kept, the line end taken off.
    // False when the file had ended before the line began.
    bool ReadLine(Text<255>& line) {
        line.Clear();
        int c = Next();
        if (c < 0) return false;
        for (; c >= 0; c = Next()) {
            if (c == '\r') {
                if (Peek() == '\n') Next();
                break;
            }
            line.Append(static_cast<char>(c));
        }
        return true;
    }
};

}  // namespace

void WriteTraceLine() {
    Text<80> line(" ");
    AppendDecimal(line, WorkMoment.Year);
    line.Append(' ');
    AppendDecimal(line, WorkMoment.Month);
    line.Append(' ');
    AppendDecimal(line, WorkMoment.Day);
    line.Append(", ");
    AppendDecimal(line, WorkMoment.Seconds);
    ConMessage(line);
}

void ShowBanner() {
    Text<255> first("TEMPORAX ");
    first.Append("16");
    first.Append("-bit  ");
    first.Append(BannerAddress);
    first.Append("  >= 2006-04-29; see TEMPORAX.TXT.");
    ConLine(first);
    Text<255> second(" To set Now, or offset Now, in chosen form");
    second.Append(" to the Environment");
    second.Append('.');
    ConLine(second);
    Halt(0);
}

void BadOption(char command) {
    Text<20> text;
    text.Append(command);
    text.Append(" = Bad option");
    ConMessage(text);
    Halt(3);
}

void DoCommand(TextView word) {
    word = word.First(MaxWordLength);
    // Only a host shell can hand over an empty word; it names no command.
    if (word.Empty()) return;
    if (word.size > 1 && (word[0] == '-' || word[0] == '/')) word = word.Sub(1);
    char command = UpperAscii(word[0]);
    if (!Dispatch(command, word.Sub(1))) return;
    Normalize(WorkMoment);
    if (Settings.Trace) WriteTraceLine();
}

void RunCommandFile(TextView name) {
    if (CommandFileDepth >= MaxCommandFileDepth) RunError(ErrStack, "RunCommandFile");
    Handle file = StdInHandle;
    if (!name.Empty()) {
        OpenResult opened = OpenFile(name, OpenMode::Read);
        if (opened.Error != 0) RunError(static_cast<uint8_t>(opened.Error), "RunCommandFile");
        file = opened.File;
    }
    LineReader reader{file, ReadBuffers[CommandFileDepth]};
    // The depth comes back down however the file's words end.
    struct DepthGuard {
        DepthGuard() { ++CommandFileDepth; }
        ~DepthGuard() { --CommandFileDepth; }
    } depth;
    Text<255> line;
    while (reader.ReadLine(line)) {
        uint8_t i = 0;
        while (i < line.Size()) {
            while (i < line.Size() && line[i] == ' ') ++i;
            uint8_t start = i;
            while (i < line.Size() && line[i] != ' ') ++i;
            if (i > start) DoCommand(line.View().Sub(start, static_cast<uint8_t>(i - start)));
        }
    }
    if (file != StdInHandle) {
        uint16_t error = CloseFile(file);
        if (error != 0) RunError(static_cast<uint8_t>(error), "RunCommandFile");
    }
}

void ProgramMain() {
    CalendarInit();
    uint16_t error = OpenCon();
    if (error != 0) RunError(static_cast<uint8_t>(error), "OpenCon");
    uint8_t count = ParamCount();
    if (count == 0) ShowBanner();
    LoadNow();
    Text<255> word;
    for (uint8_t i = 1; i <= count; ++i) {
        ParamStr(i, word);
        DoCommand(word);
    }
    if (Settings.Trace) ConMessage("ends OK.");
    Halt(0);
}
