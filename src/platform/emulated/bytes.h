// A text built piece by piece in a fixed buffer, for the emulated memory's
// session file and its messages: no allocation at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dos_services.h"

// Whether n bytes at a and b are the same, eight at a time: the C library's
// memcmp may go byte by byte (musl's does), and the session compares whole
// blocks of a few kilobytes on every run that opens one.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y) return false;
    }
    for (; k < n; ++k)
        if (a[k] != b[k]) return false;
    return true;
}

// What Bytes and Room share: bytes gathered at Data, Size of them, in room
// for Room() bytes; what does not fit is dropped and Over set.
template <class Self>
struct Gathering {
    void Clear() {
        self().Size = 0;
        self().Over = false;
    }
    void Add(const char* p, size_t n) {
        Self& s = self();
        uint32_t room = s.RoomSize() - s.Size;
        if (n > room) {
            s.Over = true;
            n = room;
        }
        if (n == 0) return;
        std::memcpy(s.Data + s.Size, p, n);
        s.Size += static_cast<uint32_t>(n);
    }
    void Add(char c) { Add(&c, 1); }
    void Add(const char* z) { Add(z, std::strlen(z)); }
    void Add(TextView v) { Add(v.data, v.size); }
    void AddDecimal(uint32_t v) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) Add(digits[--n]);
    }
    bool operator==(const Self& o) const {
        const Self& s = self();
        return s.Size == o.Size && SameBytes(s.Data, o.Data, s.Size);
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
    const Self& self() const { return static_cast<const Self&>(*this); }
};

// Bytes gathered in a fixed buffer of their own.
template <uint32_t N>
struct Bytes : Gathering<Bytes<N>> {
    static constexpr uint32_t Capacity = N;
    // The size before the bytes: a run that gathers a few hundred bytes in a
    // buffer of many pages then touches one page of it, not also the last.
    uint32_t Size = 0;
    bool Over = false;
    char Data[N] = {};  // zero, so that a static one needs no start-up code

    Bytes() = default;
    // A copy takes the bytes gathered, not the whole buffer: a buffer of
    // hundreds of kilobytes copied whole touches every page of both, which
    // a run that holds a few hundred bytes in it never needs.
    Bytes(const Bytes& o) { *this = o; }
    Bytes& operator=(const Bytes& o) {
        if (this != &o) {
            std::memcpy(Data, o.Data, o.Size);
            Size = o.Size;
            Over = o.Over;
        }
        return *this;
    }
    static constexpr uint32_t RoomSize() { return N; }
};

// Bytes gathered in room that a larger buffer lends at run time: the lists
// of a session lie one after the other, each in the room it fills, so that
// a run's few kilobytes of lists share a page or two (session_life.cpp).
// A room lent to nobody holds nothing: Data is null, and every Add is Over.
struct Room : Gathering<Room> {
    uint32_t Size = 0;
    bool Over = false;
    uint32_t Capacity = 0;
    char* Data = nullptr;

    void Lend(char* at, uint32_t capacity) {
        Data = at;
        Capacity = capacity;
        Size = 0;
        Over = false;
    }
    uint32_t RoomSize() const { return Capacity; }
};
