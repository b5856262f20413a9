/*
 * Escapes a line with terminalText and writes it, newline included, in one fwrite followed by a
 * flush, to standard output or standard error. The newline is added after escaping, so it is the
 * one raw newline written.
 */
#include "Terminal.h"

#include "model/Utf8.h"

#include <cstdio>

namespace orvane {

namespace {

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    // Highest digit first: 0x1b in two digits gives 1, then b.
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
        const std::size_t n = utf8SequenceAt(text, i, &point);
        // A length of 0 marks a byte that is not UTF-8: that byte alone is escaped and the scan
        // resumes at the next one, so the loop still advances.
        if (n == 0) {
            appendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
            ++i;
            continue;
        }
        if (point == '\\') out += "\\\\";
        else if (point == '\n') out += "\\n";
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
