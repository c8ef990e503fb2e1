// Length-counted texts of at most 255 characters, as every store of the program
// keeps them. A store states its own capacity in the type; anything longer is cut
// to fit, and that rule lives only in Text::Append.
#pragma once

#include <cstdint>

// A borrowed stretch of characters: what operations take, so that one function
// serves texts of every capacity.
struct TextView {
    const char* data = nullptr;
    uint8_t size = 0;

    constexpr TextView() = default;
    constexpr TextView(const char* d, uint8_t n) : data(d), size(n) {}
    // A NUL-terminated literal; longer than 255 is cut.
    constexpr TextView(const char* z) : data(z), size(0) {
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

template <uint8_t Cap>
class Text {
public:
    static constexpr uint8_t Capacity = Cap;

    constexpr Text() = default;
    constexpr Text(TextView v) { Append(v); }

    constexpr void Clear() { len_ = 0; }
    constexpr void Assign(TextView v) {
        // v may point into this text itself; copying forward is safe then.
        uint8_t n = v.size < Cap ? v.size : Cap;
        for (uint8_t i = 0; i < n; ++i) buf_[i] = v.data[i];
        len_ = n;
    }
    // The one cut rule: what does not fit is dropped.
    constexpr void Append(TextView v) {
        for (uint8_t i = 0; i < v.size && len_ < Cap; ++i) buf_[len_++] = v.data[i];
    }
    constexpr void Append(char c) {
        if (len_ < Cap) buf_[len_++] = c;
    }
    // Keep the first n characters.
    constexpr void Truncate(uint8_t n) {
        if (n < len_) len_ = n;
    }
    constexpr void Set(uint8_t i, char c) { buf_[i] = c; }

    constexpr uint8_t Size() const { return len_; }
    constexpr bool Empty() const { return len_ == 0; }
    constexpr const char* Data() const { return buf_; }
    constexpr char operator[](uint8_t i) const { return buf_[i]; }
    constexpr TextView View() const { return TextView(buf_, len_); }
    constexpr operator TextView() const { return View(); }

private:
    uint8_t len_ = 0;
    char buf_[Cap == 0 ? 1 : Cap] = {};
};

// Upper-cases a to z only; every other byte, those above 127 included, stays.
constexpr char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The decimal text of a signed 32-bit number, with a leading "-" when negative,
// for messages and trace lines (not for output forms, which have their own digits).
template <uint8_t Cap>
constexpr void AppendDecimal(Text<Cap>& t, int32_t v) {
    char digits[11];
    uint8_t n = 0;
    // Work in unsigned so that -2147483648 has a magnitude.
    uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (v < 0) t.Append('-');
    while (n > 0) t.Append(digits[--n]);
}
