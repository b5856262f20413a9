#include "document/SVGPathData.h"

#include "document/SVGArc.h"
#include "model/NumberText.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace orvane::SVGLoader {

namespace {

PointF operator+(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }

class PathParser {
public:
    PathParser(QStringView text, Budget& budget) : s_(text), budget_(budget) {}

    // Whether a number too large to use was read.
    bool tooLarge() const { return tooLarge_; }

    std::vector<Polyline> run() {
        const std::size_t n = static_cast<std::size_t>(s_.size());
        while (!budget_.exceeded) {
            skipSeparators();
            if (i_ >= n) break;
            const QChar c = s_[static_cast<qsizetype>(i_)];
            if (c.isLetter()) {
                cmd_ = c;
                ++i_;
                if (cmd_ == u'Z' || cmd_ == u'z') {
                    if (!budget_.takeCommand()) break;
                    // A path already back at its start closes without a line of no length
                    // (eight points at one place).
                    if (cur_.x != start_.x || cur_.y != start_.y || poly_.empty()) lineTo(start_);
                    if (poly_.size() > 1) result_.push_back(std::move(poly_));
                    poly_ = {};
                    cur_ = start_;
                    continue;
                }
            }
            if (!budget_.takeCommand()) break;
            skippedText_ = false;
            const bool ok = execute();
            // A failed command skips one character, unless an unreadable number was
            // already skipped: then the scan goes on right after it.
            if (!ok && !skippedText_) {
                if (i_ >= n) break;
                ++i_;
            }
            const char16_t upper = cmd_.toUpper().unicode();
            if (upper != u'C' && upper != u'S') cubicMemory_.reset();
            if (upper != u'Q' && upper != u'T') quadMemory_.reset();
        }
        if (budget_.exceeded) return {};
        if (poly_.size() > 1) result_.push_back(std::move(poly_));
        return std::move(result_);
    }

private:
    QStringView s_;
    Budget& budget_;
    std::size_t i_ = 0;
    QChar cmd_; // none at first (the null character is no command)
    PointF cur_{};
    PointF start_{};
    Polyline poly_;
    std::vector<Polyline> result_;
    std::optional<PointF> cubicMemory_;
    std::optional<PointF> quadMemory_;
    bool skippedText_ = false;
    bool tooLarge_ = false;

    void skipSeparators() {
        while (i_ < static_cast<std::size_t>(s_.size()) && isSeparator(s_[static_cast<qsizetype>(i_)])) ++i_;
    }

    // The number scanner: digits always; one point before any exponent; one exponent
    // letter after something; signs first or right after the exponent letter. A run of
    // signs is collected whole, so "+-3" is one text that is no number (the sign rule of
    // model/NumberText), not a lone "+" and then -3. The collected text is consumed
    // whether or not it reads as a number, so a number that does not fit is skipped once
    // as a whole instead of being scanned again from each of its characters (which made
    // long digit runs take quadratic time).
    std::optional<double> number() {
        skipSeparators();
        const std::size_t n = static_cast<std::size_t>(s_.size());
        std::size_t j = i_;
        std::string text;
        bool point = false;
        bool exponent = false;
        while (j < n) {
            const QChar c = s_[static_cast<qsizetype>(j)];
            if (c.isNumber()) {
                // A numeric character other than 0-9 is collected but makes the text unreadable.
                text += (c >= u'0' && c <= u'9') ? static_cast<char>(c.unicode()) : '?';
            } else if (c == u'.' && !point && !exponent) {
                point = true;
                text += '.';
            } else if ((c == u'e' || c == u'E') && !exponent && !text.empty()) {
                exponent = true;
                text += 'e';
            } else if ((c == u'+' || c == u'-') &&
                       (text.empty() || text.back() == 'e' || text.back() == '+' || text.back() == '-')) {
                text += static_cast<char>(c.unicode());
            } else {
                break;
            }
            ++j;
        }
        const auto value = numberFromAscii(text);
        if (!value && j > i_) skippedText_ = true;
        if (value && !std::isfinite(*value)) tooLarge_ = true;
        i_ = j;
        return value;
    }

    // An arc flag: one character, "0" or "1", after optional separators.
    std::optional<double> flag() {
        skipSeparators();
        if (i_ >= static_cast<std::size_t>(s_.size())) return std::nullopt;
        const QChar c = s_[static_cast<qsizetype>(i_)];
        if (c != u'0' && c != u'1') return std::nullopt;
        ++i_;
        return c == u'1' ? 1.0 : 0.0;
    }

    template <std::size_t N>
    bool numbers(std::array<double, N>& out) {
        for (double& v : out) {
            const auto x = number();
            if (!x) return false;
            v = *x;
        }
        return true;
    }

    void append(PointF p) {
        if (budget_.takePoints(1)) poly_.push_back(p);
    }

    void lineTo(PointF p) {
        if (poly_.empty()) append(cur_);
        const PointF d{p.x - cur_.x, p.y - cur_.y};
        // k / 8 is exact: the steps are those of (p - cur) * k / 8, without a product
        // that overflows on the way for a line near the largest double.
        for (int k = 1; k <= 8; ++k) {
            const double t = static_cast<double>(k) / 8.0;
            append({cur_.x + d.x * t, cur_.y + d.y * t});
        }
        cur_ = p;
    }

    void cubicTo(PointF c1, PointF c2, PointF e) {
        if (poly_.empty()) append(cur_);
        const PointF p0 = cur_;
        for (int k = 1; k <= 16; ++k) {
            const double t = static_cast<double>(k) / 16.0;
            const double mt = 1.0 - t;
            const double w0 = mt * mt * mt;
            const double w1 = 3.0 * mt * mt * t;
            const double w2 = 3.0 * mt * t * t;
            const double w3 = t * t * t;
            append({w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * e.x,
                    w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * e.y});
        }
        cur_ = e;
    }

    void quadTo(PointF q, PointF e) {
        if (poly_.empty()) append(cur_);
        const PointF p0 = cur_;
        for (int k = 1; k <= 12; ++k) {
            const double t = static_cast<double>(k) / 12.0;
            const double mt = 1.0 - t;
            const double w0 = mt * mt;
            const double w1 = 2.0 * mt * t;
            const double w2 = t * t;
            append({w0 * p0.x + w1 * q.x + w2 * e.x, w0 * p0.y + w1 * q.y + w2 * e.y});
        }
        cur_ = e;
    }

    // An arc whose ends coincide draws nothing; one with a zero radius, or whose numbers
    // overflow, is a straight line.
    void arcTo(double rx, double ry, double degrees, bool largeArc, bool sweep, PointF e) {
        if (e == cur_) return;
        const auto arc = arcBetween(cur_, e, rx, ry, degrees, largeArc, sweep);
        if (!arc) {
            lineTo(e);
            return;
        }
        if (poly_.empty()) append(cur_);
        for (int k = 1; k < arc->steps; ++k) append(arc->at(k));
        append(e);
        cur_ = e;
    }

    PointF reflected(const std::optional<PointF>& memory) const {
        if (!memory) return cur_;
        return {2.0 * cur_.x - memory->x, 2.0 * cur_.y - memory->y};
    }

    bool execute() {
        const char16_t c = cmd_.unicode();
        const bool relative = c >= u'a' && c <= u'z';
        const PointF base = relative ? cur_ : PointF{};
        switch (c) {
        case u'M':
        case u'm': {
            std::array<double, 2> v{};
            if (!numbers(v)) return false;
            if (poly_.size() > 1) result_.push_back(std::move(poly_));
            poly_ = {};
            cur_ = base + PointF{v[0], v[1]};
            start_ = cur_;
            append(cur_);
            cmd_ = relative ? QChar(u'l') : QChar(u'L');
            return true;
        }
        case u'L':
        case u'l': {
            std::array<double, 2> v{};
            if (!numbers(v)) return false;
            lineTo(base + PointF{v[0], v[1]});
            return true;
        }
        case u'H':
        case u'h': {
            std::array<double, 1> v{};
            if (!numbers(v)) return false;
            lineTo({relative ? cur_.x + v[0] : v[0], cur_.y});
            return true;
        }
        case u'V':
        case u'v': {
            std::array<double, 1> v{};
            if (!numbers(v)) return false;
            lineTo({cur_.x, relative ? cur_.y + v[0] : v[0]});
            return true;
        }
        case u'C':
        case u'c': {
            std::array<double, 6> v{};
            if (!numbers(v)) return false;
            const PointF c2 = base + PointF{v[2], v[3]};
            cubicTo(base + PointF{v[0], v[1]}, c2, base + PointF{v[4], v[5]});
            cubicMemory_ = c2;
            return true;
        }
        case u'S':
        case u's': {
            std::array<double, 4> v{};
            if (!numbers(v)) return false;
            const PointF c1 = reflected(cubicMemory_);
            const PointF c2 = base + PointF{v[0], v[1]};
            cubicTo(c1, c2, base + PointF{v[2], v[3]});
            cubicMemory_ = c2;
            return true;
        }
        case u'Q':
        case u'q': {
            std::array<double, 4> v{};
            if (!numbers(v)) return false;
            const PointF q = base + PointF{v[0], v[1]};
            quadTo(q, base + PointF{v[2], v[3]});
            quadMemory_ = q;
            return true;
        }
        case u'T':
        case u't': {
            std::array<double, 2> v{};
            if (!numbers(v)) return false;
            const PointF q = reflected(quadMemory_);
            quadTo(q, base + PointF{v[0], v[1]});
            quadMemory_ = q;
            return true;
        }
        case u'A':
        case u'a': {
            // The flags are single characters, so "0010 0" is two flags and the point (10, 0).
            std::array<double, 3> shape{};
            if (!numbers(shape)) return false;
            const auto largeArc = flag();
            if (!largeArc) return false;
            const auto sweep = flag();
            if (!sweep) return false;
            std::array<double, 2> v{};
            if (!numbers(v)) return false;
            arcTo(shape[0], shape[1], shape[2], *largeArc != 0, *sweep != 0, base + PointF{v[0], v[1]});
            return true;
        }
        default: return false;
        }
    }
};

} // namespace

bool isSeparator(QChar c) {
    return c == u' ' || c == u',' || c == u'\n' || c == u'\t' || c == u'\r';
}

std::optional<double> numberFromAscii(std::string_view text) {
    // Only what a decimal number may hold: from_chars would also take "inf" and "nan".
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
    return numberFromText<double>(text);
}

std::vector<Polyline> parsePath(QStringView d, Budget& budget, bool& tooLarge) {
    PathParser parser(d, budget);
    std::vector<Polyline> lines = parser.run();
    tooLarge = tooLarge || parser.tooLarge();
    return lines;
}

} // namespace orvane::SVGLoader
