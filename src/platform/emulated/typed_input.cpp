// What a person types at a host's terminal (see typed_input.h).
#include "platform/emulated/typed_input.h"

#include "platform/core_services.h"

namespace {

bool AfterCr = false;

}  // namespace

void TypedLineEnds(char* bytes, uint16_t count) {
    for (uint16_t k = 0; k < count; ++k) {
        if (bytes[k] == '\n' && !AfterCr) bytes[k] = '\r';
        else AfterCr = bytes[k] == '\r';
    }
}

size_t TypedCommandWord(const char* word, size_t size, Text<255>& out) {
    out.Clear();
    auto cut = [](size_t n) { return static_cast<uint8_t>(n < 255 ? n : 255); };
    TextView head(word, cut(size));
    uint8_t at = CommandPlace(head);
    if (size >= at + 2u && static_cast<unsigned char>(word[at]) == 0xC2) {
        unsigned char second = static_cast<unsigned char>(word[at + 1]);
        char command = second == 0xAC ? '\xAA' : second == 0xA3 ? '\x9C' : '\0';
        if (command != '\0') {
            out.Append(head.First(at));
            out.Append(TextView(&command, 1));
            // The rest from the whole word, which the sign makes a byte shorter.
            out.Append(TextView(word + at + 2, cut(size - at - 2)));
            return size - 1;
        }
    }
    out.Append(head);
    return size;
}
