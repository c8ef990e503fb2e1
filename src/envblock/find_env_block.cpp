#include "envblock/find_env_block.h"

#include "base/checked.h"
#include "channels/run_error.h"
#include "envblock/memory.h"
#include "envblock/psp_chain.h"
#include "platform/dos_services.h"
#include "platform/dos_structures.h"

namespace {

// Under DOS 3.20 to 3.29 (reported as 3 and 20 to 29) the environment field of
// the primary interpreter's PSP is not to be trusted; its block is the one
// that follows the interpreter's own.
constexpr uint16_t FirstUnreliableVersion = 0x0314;  // 3.20
constexpr uint16_t LastUnreliableVersion = 0x031D;   // 3.29

// 4096 paragraphs are 65536 bytes: no longer a 16-bit size.
constexpr uint16_t MaxBlockParagraphs = 0x0FFF;

}  // namespace

AncestorLevel AncestorLevelOf(int16_t envLevel, const char* where) {
    return AncestorLevel{CheckedRange<uint16_t>(envLevel, where)};
}

EnvBlock FindEnvBlock(AncestorLevel level) {
    EnvBlock block{0, 0};
    uint16_t psp = NthParent(level.Links);
    if (psp == 0) return block;
    uint16_t env = EnvSegOf(psp);
    DosVersion dos = GetDosVersion();
    uint16_t v = static_cast<uint16_t>(dos.Major << 8 | dos.Minor);
    if (env == 0 || (v >= FirstUnreliableVersion && v <= LastUnreliableVersion)) {
        // The first segment after the PSP's own block and its header.
        uint16_t ownParagraphs = PeekWord(static_cast<uint16_t>(psp - 1), McbParagraphs);
        env = CheckedAddUint16(CheckedAddUint16(psp, ownParagraphs, "FindEnvBlock"), 1, "FindEnvBlock");
    }
    block.Segment = env;
    uint16_t header = static_cast<uint16_t>(env - 1);
    if (PeekWord(header, McbOwner) != psp) return block;
    uint16_t paragraphs = PeekWord(header, McbParagraphs);
    if (paragraphs > MaxBlockParagraphs) RunError(ErrOverflow, "FindEnvBlock");
    block.Size = static_cast<uint16_t>(paragraphs * BytesPerParagraph);  // [0, 65520]
    return block;
}
