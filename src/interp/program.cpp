// Start-up, the words of the command stream and the after-command step.
//
// A word is cut to MaxWordLength characters (80 on DOS, 254 on the hosted
// builds); a leading "-" or "/" is dropped from a word of two or more
// characters; the next character, upper-cased (a to z only), is the command
// and the rest its argument (commands.h). Command files are read in
// command_file.cpp.
#include "interp/program.h"

#include "base/settings.h"
#include "calendar/day_numbers.h"
#include "channels/messages.h"
#include "channels/run_error.h"
#include "interp/arguments.h"
#include "interp/commands.h"
#include "interp/output_commands.h"
#include "moment/file_name.h"
#include "moment/moment.h"
#include "platform/core_services.h"
#include "platform/dos_services.h"

namespace {

// The maker's address is a reserved example domain: it names no real site.
constexpr TextView BannerFirst{"TEMPORAX 16-bit  https://temporax.example/  >= 2006-04-29; see TEMPORAX.TXT."};
constexpr TextView BannerSecond{" To set Now, or offset Now, in chosen form to the Environment."};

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
    Halt(ExitCode::Ok);
}

void BadOption(char command) {
    Text<20> text;
    text.Append(command);
    text.Append(" = Bad option");
    ConMessage(text);
    Halt(ExitCode::BadOption);
}

namespace {

// A word that is cut short (longer than a word, or the last of a line cut
// at 255 characters) must not act on a name: refused when it would. A
// numeric argument that names one after "#" is refused by NumArg, which sees
// it longer than a number's 32 characters. Out of the way of every ordinary
// word, which is never cut.
[[gnu::noinline]] void RefuseCutName(TextView word) {
    uint8_t k = CommandAt(word);
    if (k < word.size && TakesName(UpperAscii(word[k]))) NameTooLong(word);
}

// The first space from p on, or end.
const char* WordEnd(const char* p, const char* end) {
    p = FindChar(p, static_cast<uint8_t>(end - p), ' ');
    return p != nullptr ? p : end;
}

// The word, cut short by its line when `cutShort`; `most` is the
// platform's longest word, asked once for a whole line of words.
void RunWord(TextView word, bool cutShort, uint8_t most) {
    if (cutShort || word.size > most) RefuseCutName(word);
    word = word.First(most);
    // Only a host shell can hand over an empty word; it names no command.
    if (word.Empty()) return;
    word = word.Sub(CommandAt(word));
    char command = UpperAscii(word[0]);
    if (!Dispatch(command, word.Sub(1))) return;
    Normalize(WorkMoment);
    if (Settings.Trace) WriteTraceLine();
}

}  // namespace

uint8_t CommandPlace(TextView word) { return CommandAt(word); }

bool WordNamesFile(TextView word) {
    uint8_t k = CommandAt(word);
    if (k >= word.size) return false;
    char command = UpperAscii(word[k]);
    return command == 'O' || command == '@';
}

void DoCommand(TextView word) { RunWord(word, false, Limits().Word); }

void RunLine(TextView line, bool cut) {
    const char* p = line.data;
    const char* end = p + line.size;
    const uint8_t most = Limits().Word;
    for (;;) {
        while (p < end && *p == ' ') ++p;
        if (p == end) break;
        const char* start = p;
        p = WordEnd(start, end);
        // The last word of a line cut at 255 characters may be cut too.
        RunWord(TextView(start, static_cast<uint8_t>(p - start)), cut && p == end, most);
    }
}

void ProgramMain() {
    uint16_t error = OpenCon();
    if (error != 0) RunError(ExitCodeOfDosError(error), "OpenCon");
    // Counted in 32 bits: a host shell may pass 65,536 words and more, which
    // a 16-bit count would run again from the first.
    uint32_t count = ParamCount();
    if (count == 0) ShowBanner();
    LoadNow(WorkMoment);
    Text<255> word;
    for (uint32_t i = 1; i <= count; ++i) {
        // A parameter longer than a word holds (a host shell's) is never
        // cut: the cut word would be another text, file or variable.
        if (!ParamStr(i, word)) {
            ConQuoted("", word, " Word too long (over 255 characters)");
            Halt(ExitCode::NameTooLong);
        }
        RunningWord = RunningWordRecord{i, word.View()};
        DoCommand(word);
    }
    if (Settings.Trace) ConMessage("ends OK.");
    Halt(ExitCode::Ok);
}
