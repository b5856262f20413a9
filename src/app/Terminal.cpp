#include "Terminal.h"

#include <cstdio>

namespace orvane {

namespace {

// The length of the well-formed UTF-8 sequence at `s[i]` and its code point, or 0 when
// the bytes there are none (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        point = c;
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
    point = p;
    return n;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    for (int d = digits - 1; d >= 0; --d) out += hex[(value >> (4 * d)) & 0xF];
}

void writeLine(std::FILE* stream, const std::string& line) {
    std::string out = terminalText(line);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stream);
    std::fflush(stream);
}

} // namespace

std::string terminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t point = 0;
        const std::size_t n = utf8At(text, i, point);
        if (n == 0) {
            appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        if (point == '\n') out += "\\n";
        else if (point == '\r') out += "\\r";
        else if (point == '\t') out += "\\t";
        else if (point < 0x20 || point == 0x7F) appendHex(out, "\\x", point, 2);
        else if (point >= 0x80 && point <= 0x9F) appendHex(out, "\\u", point, 4);
        else out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

void printLine(const std::string& line) { writeLine(stdout, line); }

void printErrorLine(const std::string& line) { writeLine(stderr, line); }

} // namespace orvane
