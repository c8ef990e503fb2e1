// Start-up, the command stream and the after-command step.
//
// A word is cut to MaxWordLength characters (80 on DOS, 254 on the hosted
// builds); a leading "-" or "/" is dropped from a word of two or more
// characters; the next character, upper-cased (a to z only), is
// the command and the rest its argument. Command files split lines at spaces
// only (a TAB stays in a word); a line ends at CR, a lone LF is an ordinary
// character, and 0x1A ends the file wherever it stands.
#include "interp/program.h"

#include "base/messages.h"
#include "base/run_error.h"
#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "interp/arguments.h"
#include "interp/commands.h"
#include "interp/output_commands.h"
#include "moment/moment.h"
#include "platform/dos_services.h"

namespace {

// The maker's address is a reserved example domain: it names no real site.
constexpr TextView BannerFirst{"TEMPORAX 16-bit  https://temporax.example/  >= 2006-04-29; see TEMPORAX.TXT."};
constexpr TextView BannerSecond{" To set Now, or offset Now, in chosen form to the Environment."};

// One read buffer per nesting level, the platform's, so that an inner file
// does not disturb the outer file's buffered bytes. A named file is read in
// pieces as large as the buffer; standard input always in 512 bytes, so that
// what the pause command and a child run see of it stays the same on every
// build.
constexpr uint16_t StdInReadSize = 512;
static_assert(MaxCommandFileDepth <= CommandFileLevels);
uint8_t CommandFileDepth = 0;

// A buffered reader of one command file's lines. The bytes from Pos to Filled
// are the file's next bytes; a 0x1A cuts Filled short and ends the file there.
struct LineReader {
    Handle File;
    TextView Name;  // for a message; empty for standard input
    char* Buffer;
    uint16_t ReadSize;
    uint16_t Filled = 0;
    uint16_t Pos = 0;
    bool AtEnd = false;  // nothing more to read: the file ended or 0x1A was met
    bool Cut = false;    // the last line read was longer than 255 characters

    // True while bytes remain; reads the next piece when the buffer is spent.
    bool Fill() {
        if (Pos < Filled) return true;
        if (AtEnd) return false;
        ReadResult r = ReadFile(File, Buffer, ReadSize);
        if (r.Error != 0) IoError(r.Error, Name, "RunCommandFile");
        Pos = 0;
        Filled = r.Count;
        const char* mark = FindChar(Buffer, r.Count, EndOfFileMark);
        if (mark != nullptr) Filled = static_cast<uint16_t>(mark - Buffer);
        if (r.Count == 0 || mark != nullptr) AtEnd = true;
        return Pos < Filled;
    }

    // One line, its first 255 characters kept, the line end taken off: in
    // place when the line, its CR and the byte after it are all in the buffer
    // (the next read would overwrite them), else copied into `spill`.
    // False when the file had ended before the line began.
    bool ReadLine(Text<255>& spill, TextView& line) {
        if (!Fill()) return false;
        const char* from = Buffer + Pos;
        const char* cr = FindChar(from, static_cast<uint16_t>(Filled - Pos), '\r');
        if (cr != nullptr && cr + 1 < Buffer + Filled) {
            uint16_t n = static_cast<uint16_t>(cr - from);
            line = TextView(from, static_cast<uint8_t>(n < MaxLineLength ? n : MaxLineLength));
            Cut = n > MaxLineLength;
            Pos = static_cast<uint16_t>(Pos + n + 1);
            // A line feed right after the carriage return belongs to the line end.
            if (Buffer[Pos] == '\n') ++Pos;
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
                if (Fill() && Buffer[Pos] == '\n') ++Pos;
                break;
            }
        } while (Fill());
        line = spill.View();
        return true;
    }
};

// The first space from p on, or end.
const char* WordEnd(const char* p, const char* end) {
    // Most words end within a few characters; the platform's search pays
    // only for a longer one.
    const char* near = end - p > 6 ? p + 6 : end;
    while (p < near && *p != ' ') ++p;
    if (p < near || p == end) return p;
    p = FindChar(p, static_cast<uint8_t>(end - p), ' ');
    return p != nullptr ? p : end;
}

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
    ConLine(BannerFirst);
    ConLine(BannerSecond);
    Halt(0);
}

void BadOption(char command) {
    Text<20> text;
    text.Append(command);
    text.Append(" = Bad option");
    ConMessage(text);
    Halt(3);
}

namespace {

// The commands whose argument names a file or a variable. A numeric
// argument that names one after "#" is refused by NumArg, which sees it
// longer than a number's 32 characters.
constexpr TextView NameCommands{"O@VEPQRC!"};

// A word that is cut short (longer than a word, or the last of a line cut
// at 255 characters) must not act on a name: refused when it would. Out of
// the way of every ordinary word, which is never cut.
[[gnu::noinline]] void RefuseCutName(TextView word) {
    uint8_t k = word.size > 1 && (word[0] == '-' || word[0] == '/');
    if (k < word.size && FindChar(NameCommands.data, NameCommands.size, UpperAscii(word[k])) != nullptr)
        NameTooLong(word);
}

// The word, cut short by its line when `cutShort`.
void RunWord(TextView word, bool cutShort) {
    if (cutShort || word.size > MaxWordLength) RefuseCutName(word);
    word = word.First(MaxWordLength);
    // Only a host shell can hand over an empty word; it names no command.
    if (word.Empty()) return;
    if (word.size > 1 && (word[0] == '-' || word[0] == '/')) word = word.Sub(1);
    char command = UpperAscii(word[0]);
    if (!Dispatch(command, word.Sub(1))) return;
    // Most words leave the moment plainly normal: the test inline costs less
    // than the call.
    if (!PlainlyNormal(WorkMoment)) Normalize(WorkMoment);
    if (Settings.Trace) WriteTraceLine();
}

}  // namespace

bool WordNamesFile(TextView word) {
    uint8_t k = word.size > 1 && (word[0] == '-' || word[0] == '/');
    if (k >= word.size) return false;
    char command = UpperAscii(word[k]);
    return command == 'O' || command == '@';
}

void DoCommand(TextView word) { RunWord(word, false); }

void RunCommandFile(TextView name) {
    if (CommandFileDepth >= MaxCommandFileDepth) RunError(ErrStack, "RunCommandFile");
    Handle file = StdInHandle;
    if (!name.Empty()) {
        OpenResult opened = OpenFile(name, OpenMode::Read);
        if (opened.Error != 0) IoError(opened.Error, name, "RunCommandFile");
        file = opened.File;
    }
    ReadBuffer buffer = CommandFileBuffer(CommandFileDepth);
    LineReader reader{file, name, buffer.Data, name.Empty() ? StdInReadSize : buffer.Size};
    // The depth comes back down however the file's words end.
    struct DepthGuard {
        DepthGuard() { ++CommandFileDepth; }
        ~DepthGuard() { --CommandFileDepth; }
    } depth;
    // The LF of a CR LF whose CR ended the pause's line is passed over.
    bool afterCr = name.Empty() && StdInAfterCr;
    StdInAfterCr = false;
    Text<255> spill;
    TextView line;
    while (reader.ReadLine(spill, line)) {
        const char* p = line.data;
        const char* end = p + line.size;
        if (afterCr && p < end && *p == '\n') ++p;
        afterCr = false;
        for (;;) {
            while (p < end && *p == ' ') ++p;
            if (p == end) break;
            const char* start = p;
            p = WordEnd(start, end);
            // The last word of a line cut at 255 characters may be cut too.
            RunWord(TextView(start, static_cast<uint8_t>(p - start)), reader.Cut && p == end);
        }
    }
    // Decided by the name, not the handle: with standard input closed, a file
    // may be given handle 0, and must still be closed.
    if (!name.Empty()) {
        uint16_t error = CloseFile(file);
        if (error != 0) IoError(error, name, "RunCommandFile");
    }
}

void ProgramMain() {
    uint16_t error = OpenCon();
    if (error != 0) RunError(DosErrorCode(error), "OpenCon");
    uint16_t count = ParamCount();
    if (count == 0) ShowBanner();
    LoadNow();
    Text<255> word;
    for (uint16_t i = 1; i <= count; ++i) {
        ParamStr(i, word);
        DoCommand(word);
    }
    if (Settings.Trace) ConMessage("ends OK.");
    Halt(0);
}
