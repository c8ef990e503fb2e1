// DosLayout's blocks as strings, for the tests, which build odd layouts from
// lists and compare what a run left behind; the product keeps to the byte
// forms of platform/emulated/dos_layout.h, in fixed buffers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/emulated/dos_layout.h"

// Raw bytes at offset 0 of a segment. The layout is a view of the memory, so
// a copy writes where the original would.
inline void WriteBytes(DosLayout layout, uint16_t segment, std::string_view bytes) {
    layout.WriteBytes(segment, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline std::string ReadBytes(const DosLayout& layout, uint16_t segment, uint32_t count) {
    std::string out;
    for (uint32_t k = 0; k < count; ++k) out += static_cast<char>(layout.Byte(segment, static_cast<uint16_t>(k)));
    return out;
}

// The bytes of an environment block holding these entries: each entry and its
// zero byte, then the terminating zero byte. No entries: two zero bytes, an
// empty environment by any reading of the format.
inline std::string EnvBytes(const std::vector<std::string>& entries) {
    std::string out;
    for (const std::string& e : entries) {
        out += e;
        out += '\0';
    }
    out += '\0';
    if (entries.empty()) out += '\0';
    return out;
}

// The entries of the block at `segment`, read up to its empty entry or its
// capacity, whichever comes first; a zero byte at offset 0 is an empty
// environment. `terminated` tells whether the empty entry was met.
inline std::vector<std::string> Entries(const DosLayout& layout, uint16_t segment, uint32_t capacity,
                                        bool* terminated = nullptr) {
    std::vector<std::string> out;
    std::string current;
    bool ended = false;
    for (uint32_t k = 0; k < capacity; ++k) {
        char c = static_cast<char>(layout.Byte(segment, static_cast<uint16_t>(k)));
        if (c != '\0') {
            current += c;
            continue;
        }
        if (current.empty()) {
            ended = true;
            break;
        }
        out.push_back(current);
        current.clear();
    }
    if (!ended && !current.empty()) out.push_back(current);
    if (terminated != nullptr) *terminated = ended;
    return out;
}

inline TwoProcesses BuildTwoProcesses(DosLayout& layout, std::string_view topEnv, uint16_t topParagraphs,
                                      std::string_view ownEnv, uint16_t ownParagraphs) {
    TwoProcesses p = BuildTwoProcesses(layout, topParagraphs, ownParagraphs);
    layout.WriteBytes(p.TopEnv, topEnv.data(), static_cast<uint32_t>(topEnv.size()));
    layout.WriteBytes(p.OwnEnv, ownEnv.data(), static_cast<uint32_t>(ownEnv.size()));
    return p;
}
