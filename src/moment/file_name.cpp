#include "moment/file_name.h"

RunningWordRecord RunningWord;

FileName FileNameOf(TextView name) {
    // Compared as addresses: the name is a view into the word, or into
    // another text (a command file's line, the last file remembered).
    auto at = reinterpret_cast<uintptr_t>(name.data);
    auto word = reinterpret_cast<uintptr_t>(RunningWord.Word.data);
    if (RunningWord.Param == 0 || at < word || at + name.size > word + RunningWord.Word.size)
        return FileName{name, 0, 0};
    return FileName{name, RunningWord.Param, static_cast<uint8_t>(at - word)};
}
