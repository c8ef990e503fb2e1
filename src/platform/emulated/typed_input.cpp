// What a person types at a host's terminal (see typed_input.h).
#include "platform/emulated/typed_input.h"

namespace {

bool AfterCr = false;

}  // namespace

void TypedLineEnds(char* bytes, uint16_t count) {
    for (uint16_t k = 0; k < count; ++k) {
        if (bytes[k] == '\n' && !AfterCr) bytes[k] = '\r';
        else AfterCr = bytes[k] == '\r';
    }
}

void TypedCommandWord(TextView word, Text<255>& out) {
    out.Clear();
    uint8_t at = CommandPlace(word);
    if (word.size >= at + 2 && static_cast<unsigned char>(word[at]) == 0xC2) {
        unsigned char second = static_cast<unsigned char>(word[at + 1]);
        char command = second == 0xAC ? '\xAA' : second == 0xA3 ? '\x9C' : '\0';
        if (command != '\0') {
            out.Append(word.First(at));
            out.Append(TextView(&command, 1));
            out.Append(word.Sub(static_cast<uint8_t>(at + 2)));
            return;
        }
    }
    out.Append(word);
}
