// Length-counted texts of at most 255 characters, as every store of the program
// keeps them. A store states its own capacity in the type, and what is put into
// it keeps the characters that fit (Assign and Append; a literal's view keeps
// 255). The cut is silent: where a cut name, path or command line would mean
// another one, its caller checks the length first and refuses it.
#pragma once

#include <cstdint>
#include <type_traits>

// Copies n characters forward: also right when dst lies before src in the same
// text. At run time it is the memory move of the platform (the C library's on
// the host, platform/dos's own loop in a .COM), which a compiler emits calls
// to anyway; in constants a plain loop.
constexpr void CopyChars(char* dst, const char* src, unsigned n) {
    if (std::is_constant_evaluated()) {
        for (unsigned i = 0; i < n; ++i) dst[i] = src[i];
        return;
    }
    __builtin_memmove(dst, src, n);
}

// The first c among the n characters at p, or nullptr: the platform's memory
// search, as CopyChars is its move (the host's C library scans many bytes a
// step).
inline const char* FindChar(const char* p, unsigned n, char c) {
    return static_cast<const char*>(__builtin_memchr(p, c, n));
}

// A borrowed stretch of characters: what operations take, so that one function
// serves texts of every capacity.
struct TextView {
    const char* data = nullptr;
    uint8_t size = 0;

    constexpr TextView() = default;
    constexpr TextView(const char* d, uint8_t n) : data(d), size(n) {}
    // A NUL-terminated literal; longer than 255 is cut. Always inline, so
    // that a literal's length is known where it is written, even in a .COM
    // built for size.
    [[gnu::always_inline]] constexpr TextView(const char* z) : data(z), size(0) {
        // A literal's length folded at once, so that the optimiser knows how
        // far a copy from it reaches; the call is never made.
        if (!std::is_constant_evaluated() && __builtin_constant_p(__builtin_strlen(z))) {
            unsigned k = static_cast<unsigned>(__builtin_strlen(z));
            size = static_cast<uint8_t>(k < 255 ? k : 255);
            return;
        }
        unsigned n = 0;
        while (z[n] != '\0' && n < 255) ++n;
        size = static_cast<uint8_t>(n);
    }

    constexpr bool Empty() const { return size == 0; }
    constexpr char operator[](uint8_t i) const { return data[i]; }
    // The characters from position `from` (0-based) on, at most `count` of them.
    constexpr TextView Sub(uint8_t from, uint8_t count = 255) const {
        if (from >= size) return TextView(data + size, 0);
        unsigned rest = size - from;
        return TextView(data + from, static_cast<uint8_t>(count < rest ? count : rest));
    }
    constexpr TextView First(uint8_t count) const { return Sub(0, count); }
    constexpr bool operator==(TextView o) const {
        if (size != o.size) return false;
        for (uint8_t i = 0; i < size; ++i)
            if (data[i] != o.data[i]) return false;
        return true;
    }
};

// Text::Append's copy, out of line: one copy of it serves every text in the
// 64 KiB of a .COM. Returns the new length.
uint8_t AppendChars(char* buf, uint8_t len, uint8_t cap, const char* data, uint8_t size);

template <uint8_t Cap>
class Text {
public:
    static constexpr uint8_t Capacity = Cap;

    // The characters beyond Size() are never read, so a run-time text leaves
    // them as they are; only constant evaluation, which allows no indeterminate
    // byte in a constant such as Settings, fills them.
    constexpr Text() { ZeroForConstant(); }
    constexpr Text(TextView v) {
        ZeroForConstant();
        Append(v);
    }

    constexpr void Clear() { len_ = 0; }
    constexpr void Assign(TextView v) {
        // v may point into this text itself; copying forward is safe then.
        uint8_t n = v.size < Cap ? v.size : Cap;
        CopyChars(buf_, v.data, n);
        len_ = n;
    }
    // What does not fit is dropped, as in Assign.
    constexpr void Append(TextView v) {
        // One copy of the cut serves every text: in the 64 KiB of a .COM
        // the call is worth more than the few instructions it costs.
        if (!std::is_constant_evaluated()) {
            len_ = AppendChars(buf_, len_, Cap, v.data, v.size);
            return;
        }
        // Told to the optimiser, which otherwise warns of copies past the end.
        if (len_ > Cap) __builtin_unreachable();
        unsigned room = Cap - len_;
        unsigned n = v.size < room ? v.size : room;
        CopyChars(buf_ + len_, v.data, n);
        len_ = static_cast<uint8_t>(len_ + n);
    }
    constexpr void Append(char c) {
        if (len_ < Cap) buf_[len_++] = c;
    }
    constexpr void Set(uint8_t i, char c) { buf_[i] = c; }

    constexpr uint8_t Size() const { return len_; }
    constexpr bool Empty() const { return len_ == 0; }
    constexpr const char* Data() const { return buf_; }
    constexpr char operator[](uint8_t i) const { return buf_[i]; }
    constexpr TextView View() const { return TextView(buf_, len_); }
    constexpr operator TextView() const { return View(); }

private:
    static constexpr unsigned Room = Cap == 0 ? 1 : Cap;

    constexpr void ZeroForConstant() {
        if (std::is_constant_evaluated())
            for (unsigned i = 0; i < Room; ++i) buf_[i] = 0;
    }

    uint8_t len_ = 0;
    char buf_[Room];
};

// A text stays usable in constants, as the initial Settings are.
static_assert([] {
    Text<4> t("ab");
    t.Append('c');
    t.Append("de");
    return t.Size() == 4 && t.View() == TextView("abcd");
}());

// Upper-cases a to z only; every other byte, those above 127 included, stays.
constexpr char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The decimal text of a signed 32-bit number, with a leading "-" when negative,
// for messages and trace lines (not for output forms, which have their own digits).
// The decimal digits of v, with a leading "-" when negative, into out;
// returns how many (at most 11).
uint8_t DecimalChars(int32_t v, char* out);

template <uint8_t Cap>
void AppendDecimal(Text<Cap>& t, int32_t v) {
    char digits[11];
    t.Append(TextView(digits, DecimalChars(v, digits)));
}
