#include "model/ShownText.h"

#include <QFileInfo>

#include <vector>

namespace orvane {

namespace {

const char16_t kEllipsis = u'\u2026';

// The length of the UTF-8 character at `s[i]`: a whole valid sequence, or 1 for a byte
// that starts none.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n <= 1 || i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 1;
    return n;
}

// How many characters of a cut text stay before and after the ellipsis.
std::pair<std::size_t, std::size_t> keptEnds(std::size_t max) {
    const std::size_t kept = max > 0 ? max - 1 : 0;
    return {kept - kept / 2, kept / 2};
}

} // namespace

QString boundedText(QStringView text, qsizetype max) {
    if (max < 1) max = 1;
    // Cheap when short: every character takes at least one code unit.
    if (text.size() <= max) return text.toString();
    const auto pairAt = [&](qsizetype i) {
        return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    };
    // Every character takes at most two code units: a text longer than twice the bound is
    // cut without counting its characters (a name may be hundreds of megabytes long).
    if (text.size() <= 2 * max) {
        qsizetype count = 0;
        for (qsizetype i = 0; i < text.size(); ++count) i += pairAt(i) ? 2 : 1;
        if (count <= max) return text.toString();
    }
    const auto [head, tail] = keptEnds(static_cast<std::size_t>(max));
    qsizetype headEnd = 0;
    for (std::size_t c = 0; c < head; ++c) headEnd += pairAt(headEnd) ? 2 : 1;
    qsizetype tailStart = text.size();
    for (std::size_t c = 0; c < tail; ++c) tailStart -= tailStart >= 2 && pairAt(tailStart - 2) ? 2 : 1;
    QString out;
    out.reserve(headEnd + 1 + (text.size() - tailStart));
    out += text.first(headEnd);
    out += QChar(kEllipsis);
    out += text.sliced(tailStart);
    return out;
}

QString boundedStart(QStringView text, qsizetype max) {
    if (max < 1) max = 1;
    if (text.size() <= max) return text.toString();
    qsizetype headEnd = max - 1;
    if (headEnd > 0 && text[headEnd - 1].isHighSurrogate() && text[headEnd].isLowSurrogate()) --headEnd;
    QString out;
    out.reserve(headEnd + 1);
    out += text.first(headEnd);
    out += QChar(kEllipsis);
    return out;
}

std::string boundedText(std::string_view utf8, std::size_t max) {
    if (max < 1) max = 1;
    if (utf8.size() <= max) return std::string(utf8);
    const auto [head, tail] = keptEnds(max);
    // One pass: where the head ends, and the starts of the last `tail` characters in a ring.
    std::vector<std::size_t> last(tail + 1, utf8.size());
    std::size_t count = 0;
    std::size_t headEnd = utf8.size();
    for (std::size_t i = 0; i < utf8.size(); i += utf8Length(utf8, i), ++count) {
        if (count == head) headEnd = i;
        last[count % last.size()] = i;
    }
    if (count <= max) return std::string(utf8);
    // The start of character count - tail.
    const std::size_t tailStart = tail == 0 ? utf8.size() : last[(count - tail) % last.size()];
    std::string out(utf8.substr(0, headEnd));
    out += "\xE2\x80\xA6"; // …
    out += utf8.substr(tailStart);
    return out;
}

QString shownFileName(const QString& path) { return boundedText(QFileInfo(path).fileName()); }

} // namespace orvane
