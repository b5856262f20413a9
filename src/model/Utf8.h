#pragma once
// Reading UTF-8 one character at a time, strictly: only a well-formed sequence is a
// character (no overlong forms, surrogates or values past U+10FFFF).

#include <cstddef>
#include <string_view>

namespace orvane {

// The length of the well-formed UTF-8 sequence at `s[i]`, with its code point in `point`
// when given; 0 when the bytes there are none (a stray byte, an overlong form, a
// surrogate, beyond U+10FFFF, or cut off by the end).
inline std::size_t utf8SequenceAt(std::string_view s, std::size_t i, char32_t* point = nullptr) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        if (point) *point = c;
        return 1;
    }
    const std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    char32_t p = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        p = (p << 6) | (byte(i + k) & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (p < least[n] || p > 0x10FFFF || (p >= 0xD800 && p <= 0xDFFF)) return 0;
    if (point) *point = p;
    return n;
}

} // namespace orvane
