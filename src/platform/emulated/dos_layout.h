// Building DOS memory layouts in a byte array that stands for the 1 MiB real-mode
// address space: arena headers (MCBs) chained block after block, PSPs and
// environment blocks, laid out as DOS lays them out. The host's emulated DOS
// memory is built with it, and the unit tests build their odd layouts (foreign
// owners, environment segment 0, full blocks, blocks without a terminator) with
// it in the fake platform's memory (with tests/support/dos_layout_text.h, which
// reads and writes them as strings).
//
// Addresses are segment * 16 + offset, wrapped at 20 bits as on an 8086 with
// the A20 line off.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/dos_structures.h"

constexpr uint32_t DosMemoryBytes = 1u << 20;

class DosLayout {
public:
    // memory: DosMemoryBytes bytes, owned by the caller.
    explicit DosLayout(uint8_t* memory, uint16_t firstMcb = DefaultFirstMcb) : mem_(memory), next_(firstMcb) {}

    static uint32_t Linear(uint16_t segment, uint16_t offset) {
        return (static_cast<uint32_t>(segment) * 16 + offset) & (DosMemoryBytes - 1);
    }
    uint8_t Byte(uint16_t segment, uint16_t offset) const { return mem_[Linear(segment, offset)]; }
    uint16_t Word(uint16_t segment, uint16_t offset) const {
        return static_cast<uint16_t>(Byte(segment, offset) | Byte(segment, static_cast<uint16_t>(offset + 1)) << 8);
    }
    void SetByte(uint16_t segment, uint16_t offset, uint8_t v) { mem_[Linear(segment, offset)] = v; }
    void SetWord(uint16_t segment, uint16_t offset, uint16_t v) {
        SetByte(segment, offset, static_cast<uint8_t>(v));
        SetByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
    }

    // Appends a block of `paragraphs` to the arena, directly after the block
    // before it, with its header marked "Z" (the last) until another follows.
    // Returns the block's segment; its header is at segment - 1.
    uint16_t Allocate(uint16_t paragraphs, uint16_t owner) {
        uint16_t header = next_;
        if (last_ != 0) SetByte(last_, McbKind, 'M');
        SetByte(header, McbKind, 'Z');
        SetWord(header, McbOwner, owner);
        SetWord(header, McbParagraphs, paragraphs);
        // DOS writes the owner's name into bytes 8 to 15 from DOS 4 on; the
        // program does not read them, and they stay zero here.
        last_ = header;
        next_ = static_cast<uint16_t>(header + 1 + paragraphs);
        return static_cast<uint16_t>(header + 1);
    }
    // The first segment that a further Allocate would use for its header.
    uint16_t NextHeader() const { return next_; }

    void SetOwner(uint16_t block, uint16_t owner) { SetWord(static_cast<uint16_t>(block - 1), McbOwner, owner); }
    void SetParagraphs(uint16_t block, uint16_t n) { SetWord(static_cast<uint16_t>(block - 1), McbParagraphs, n); }
    uint16_t Owner(uint16_t block) const { return Word(static_cast<uint16_t>(block - 1), McbOwner); }
    uint16_t Paragraphs(uint16_t block) const { return Word(static_cast<uint16_t>(block - 1), McbParagraphs); }

    // A PSP at offset 0 of `psp`: the int 20h at its start, the top of memory,
    // the parent link and the environment segment, and the int 21h far-call
    // entry at 50h, as DOS fills them.
    void WritePsp(uint16_t psp, uint16_t parent, uint16_t environment) {
        SetByte(psp, 0x00, 0xCD);
        SetByte(psp, 0x01, 0x20);
        SetWord(psp, 0x02, TopOfMemory);
        SetWord(psp, PspParent, parent);
        SetWord(psp, PspEnvironment, environment);
        SetByte(psp, 0x50, 0xCD);
        SetByte(psp, 0x51, 0x21);
        SetByte(psp, 0x52, 0xCB);
        SetByte(psp, 0x80, 0);     // an empty command tail
        SetByte(psp, 0x81, 0x0D);
    }

    // Raw bytes at offset 0 of a segment: in one copy where they lie below
    // the top of the memory, else byte by byte, wrapping as addresses do.
    void WriteBytes(uint16_t segment, const char* bytes, uint32_t size) {
        uint32_t at = Linear(segment, 0);
        if (size <= 0x10000 && at + size <= DosMemoryBytes) {
            std::memcpy(mem_ + at, bytes, size);
            return;
        }
        for (uint32_t k = 0; k < size; ++k) SetByte(segment, static_cast<uint16_t>(k), static_cast<uint8_t>(bytes[k]));
    }

    static constexpr uint16_t DefaultFirstMcb = 0x0100;  // above the vectors, BIOS data and a small DOS
    static constexpr uint16_t TopOfMemory = 0xA000;      // 640 KiB of conventional memory

private:
    uint8_t* mem_;
    uint16_t next_;
    uint16_t last_ = 0;
};

// The two processes of a host run, as a DOS session holds them: the top-level
// command interpreter (its PSP names itself as parent; its environment block
// follows its own block, as for a primary COMMAND.COM), and the program,
// whose environment block DOS allocates before its PSP block and which takes
// the rest of conventional memory, as a .COM program does.
struct TwoProcesses {
    uint16_t TopPsp, TopEnv, OwnPsp, OwnEnv;
};

// Paragraphs that hold `bytes` bytes.
inline uint16_t ParagraphsFor(uint32_t bytes) { return static_cast<uint16_t>((bytes + 15) / 16); }

// The top-level interpreter's block: its PSP alone. Nothing reads the
// interpreter's code, and a block this small lets the headers, the PSP and
// the start of the environment block after it share a page.
constexpr uint16_t InterpreterParagraphs = 0x0010;

// The blocks' capacities are in paragraphs; their bytes are the caller's to
// write, at offset 0 of TopEnv and OwnEnv.
inline TwoProcesses BuildTwoProcesses(DosLayout& layout, uint16_t topParagraphs, uint16_t ownParagraphs) {
    TwoProcesses p{};
    p.TopPsp = layout.Allocate(InterpreterParagraphs, 0);
    layout.SetOwner(p.TopPsp, p.TopPsp);
    p.TopEnv = layout.Allocate(topParagraphs, p.TopPsp);
    // The program's PSP block comes right after its environment block.
    uint16_t ownPsp = static_cast<uint16_t>(layout.NextHeader() + 1 + ownParagraphs + 1);
    p.OwnEnv = layout.Allocate(ownParagraphs, ownPsp);
    p.OwnPsp = layout.Allocate(static_cast<uint16_t>(DosLayout::TopOfMemory - ownPsp), ownPsp);
    layout.WritePsp(p.TopPsp, p.TopPsp, p.TopEnv);
    layout.WritePsp(p.OwnPsp, p.TopPsp, p.OwnEnv);
    return p;
}
