#include "envblock/own_var.h"

#include "envblock/memory.h"
#include "platform/dos_services.h"
#include "platform/dos_structures.h"

bool OwnEnvVar(TextView name, Text<255>& value) {
    value.Clear();
    // The name cut to 31 characters and upper-cased, then "=": the entry
    // must begin with all of it, so no long name can match a short one.
    Text<32> key;
    for (uint8_t i = 0; i < name.size && i < 31; ++i) key.Append(UpperAscii(name[i]));
    key.Append('=');
    uint16_t env = PeekWord(OwnPsp(), PspEnvironment);
    if (env == 0) return true;
    uint16_t limit = 0xFFFF;
    uint8_t signature = PeekByte(static_cast<uint16_t>(env - 1), McbKind);
    if (signature == 'M' || signature == 'Z') {
        uint32_t size = static_cast<uint32_t>(PeekWord(static_cast<uint16_t>(env - 1), McbParagraphs)) * BytesPerParagraph;
        if (size < limit) limit = static_cast<uint16_t>(size);
    }
    EntryRun found = MemFindEntry(env, 0, limit, key, key.Size());
    if (found.Zero == found.Start || found.Agree != key.Size()) return true;
    uint16_t from = static_cast<uint16_t>(found.Start + key.Size());
    for (uint16_t p = from; p < found.Zero; ++p) value.Append(static_cast<char>(PeekByte(env, p)));
    return found.Zero - from <= value.Capacity;
}
