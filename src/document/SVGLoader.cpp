#include "document/SVGLoader.h"

#include "document/FileIO.h"
#include "model/Guides.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvane {

// ---------------------------------------------------------------------------------
// Normalising

std::optional<ImportedGuide> normalizeGuide(std::span<const Point> points) {
    if (points.size() < 2) return std::nullopt;
    // A point that is not finite would poison every other one and could never be saved.
    for (const Point& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;

    const Rect r = orvanBounds(points);
    const double big = std::max(r.width, r.height);
    std::size_t count = points.size();
    bool closed = false;
    if (count > 3) {
        const Point first = points.front();
        const Point last = points.back();
        const double gap = std::hypot(last.x - first.x, last.y - first.y);
        const double tolerance = big <= 1e-9 ? 1e-11 : 0.01 * big;
        if (gap < tolerance) {
            --count;
            closed = true;
        }
    }
    // The centre is that of all input points, the dropped closing point included.
    const Point c{r.x + r.width * 0.5, r.y + r.height * 0.5};
    double m = 1e-9;
    for (std::size_t i = 0; i < count; ++i)
        m = std::max(m, std::hypot(points[i].x - c.x, points[i].y - c.y));

    ImportedGuide out;
    out.closed = closed;
    out.points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.points.push_back({(points[i].x - c.x) / m, (points[i].y - c.y) / m});
    return out;
}

namespace SVGLoader {

namespace {

// One unit in the last place below the single-precision value nearest to pi: the angle
// constant circles and rotations use, so both agree.
const float kPi = std::bit_cast<float>(0x40490FDAu);

bool isSeparator(QChar c) {
    return c == u' ' || c == u',' || c == u'\n' || c == u'\t' || c == u'\r';
}

// Whether a well-formed decimal text is below 1 in magnitude, from its digits and
// exponent alone (for numbers beyond what a double holds).
bool belowOne(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    long long magnitude = 0; // decimal exponent of the first non-zero digit
    bool found = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (found) ++magnitude;
        else if (text[i] != '0') found = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        long long place = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            --place;
            if (!found && text[i] != '0') {
                found = true;
                magnitude = place;
            }
        }
    }
    if (!found) return true; // zero
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    return magnitude + exponent < 0;
}

// ASCII text of a number as a finite float; `text` holds only what a number may.
std::optional<float> floatFromAscii(std::string_view text) {
    if (text.size() >= 2 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float f = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto r = std::from_chars(begin, end, f, std::chars_format::general);
    if (r.ptr != end) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // Too small for a float reads as its nearest float (zero or a subnormal); too
        // large is not a finite number and is refused.
        double d = 0;
        const auto rd = std::from_chars(begin, end, d, std::chars_format::general);
        if (rd.ptr == end && rd.ec == std::errc()) {
            if (!(std::fabs(d) < 1.0)) return std::nullopt;
            f = static_cast<float>(d);
        } else if (rd.ptr == end && rd.ec == std::errc::result_out_of_range && belowOne(text)) {
            f = text.front() == '-' ? -0.0f : 0.0f; // too small even for a double
        } else {
            return std::nullopt;
        }
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    if (!std::isfinite(f)) return std::nullopt;
    return f;
}

// What one file may still produce; shared by every shape of the file.
struct Budget {
    std::size_t points = kMaxPoints;
    std::size_t commands = kMaxPathCommands;
    bool exceeded = false;

    bool takePoints(std::size_t n) {
        if (exceeded || n > points) {
            exceeded = true;
            return false;
        }
        points -= n;
        return true;
    }
    bool takeCommand() {
        if (exceeded || commands == 0) {
            exceeded = true;
            return false;
        }
        --commands;
        return true;
    }
};

PointF operator+(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }

class PathParser {
public:
    PathParser(QStringView text, Budget& budget) : s_(text), budget_(budget) {}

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
                    lineTo(start_);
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

    void skipSeparators() {
        while (i_ < static_cast<std::size_t>(s_.size()) && isSeparator(s_[static_cast<qsizetype>(i_)])) ++i_;
    }

    // The number scanner: digits always; one point before any exponent; one exponent
    // letter after something; a sign first or right after the exponent letter. The
    // collected text is consumed whether or not it reads as a number, so a number that
    // does not fit is skipped once as a whole instead of being scanned again from each of
    // its characters (which made long digit runs take quadratic time).
    std::optional<float> number() {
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
            } else if ((c == u'+' || c == u'-') && (text.empty() || text.back() == 'e')) {
                text += static_cast<char>(c.unicode());
            } else {
                break;
            }
            ++j;
        }
        const auto value = floatFromAscii(text);
        if (!value && j > i_) skippedText_ = true;
        i_ = j;
        return value;
    }

    // An arc flag: one character, "0" or "1", after optional separators.
    std::optional<float> flag() {
        skipSeparators();
        if (i_ >= static_cast<std::size_t>(s_.size())) return std::nullopt;
        const QChar c = s_[static_cast<qsizetype>(i_)];
        if (c != u'0' && c != u'1') return std::nullopt;
        ++i_;
        return c == u'1' ? 1.0f : 0.0f;
    }

    template <std::size_t N>
    bool numbers(std::array<float, N>& out) {
        for (float& v : out) {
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
        for (int k = 1; k <= 8; ++k) {
            const float kf = static_cast<float>(k);
            append({cur_.x + d.x * kf / 8.0f, cur_.y + d.y * kf / 8.0f});
        }
        cur_ = p;
    }

    void cubicTo(PointF c1, PointF c2, PointF e) {
        if (poly_.empty()) append(cur_);
        const PointF p0 = cur_;
        for (int k = 1; k <= 16; ++k) {
            const float t = static_cast<float>(k) / 16.0f;
            const float mt = 1.0f - t;
            const float w0 = mt * mt * mt;
            const float w1 = 3.0f * mt * mt * t;
            const float w2 = 3.0f * mt * t * t;
            const float w3 = t * t * t;
            append({w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * e.x,
                    w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * e.y});
        }
        cur_ = e;
    }

    void quadTo(PointF q, PointF e) {
        if (poly_.empty()) append(cur_);
        const PointF p0 = cur_;
        for (int k = 1; k <= 12; ++k) {
            const float t = static_cast<float>(k) / 12.0f;
            const float mt = 1.0f - t;
            const float w0 = mt * mt;
            const float w1 = 2.0f * mt * t;
            const float w2 = t * t;
            append({w0 * p0.x + w1 * q.x + w2 * e.x, w0 * p0.y + w1 * q.y + w2 * e.y});
        }
        cur_ = e;
    }

    PointF reflected(const std::optional<PointF>& memory) const {
        if (!memory) return cur_;
        return {2.0f * cur_.x - memory->x, 2.0f * cur_.y - memory->y};
    }

    bool execute() {
        const char16_t c = cmd_.unicode();
        const bool relative = c >= u'a' && c <= u'z';
        const PointF base = relative ? cur_ : PointF{};
        switch (c) {
        case u'M':
        case u'm': {
            std::array<float, 2> v{};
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
            std::array<float, 2> v{};
            if (!numbers(v)) return false;
            lineTo(base + PointF{v[0], v[1]});
            return true;
        }
        case u'H':
        case u'h': {
            std::array<float, 1> v{};
            if (!numbers(v)) return false;
            lineTo({relative ? cur_.x + v[0] : v[0], cur_.y});
            return true;
        }
        case u'V':
        case u'v': {
            std::array<float, 1> v{};
            if (!numbers(v)) return false;
            lineTo({cur_.x, relative ? cur_.y + v[0] : v[0]});
            return true;
        }
        case u'C':
        case u'c': {
            std::array<float, 6> v{};
            if (!numbers(v)) return false;
            const PointF c2 = base + PointF{v[2], v[3]};
            cubicTo(base + PointF{v[0], v[1]}, c2, base + PointF{v[4], v[5]});
            cubicMemory_ = c2;
            return true;
        }
        case u'S':
        case u's': {
            std::array<float, 4> v{};
            if (!numbers(v)) return false;
            const PointF c1 = reflected(cubicMemory_);
            const PointF c2 = base + PointF{v[0], v[1]};
            cubicTo(c1, c2, base + PointF{v[2], v[3]});
            cubicMemory_ = c2;
            return true;
        }
        case u'Q':
        case u'q': {
            std::array<float, 4> v{};
            if (!numbers(v)) return false;
            const PointF q = base + PointF{v[0], v[1]};
            quadTo(q, base + PointF{v[2], v[3]});
            quadMemory_ = q;
            return true;
        }
        case u'T':
        case u't': {
            std::array<float, 2> v{};
            if (!numbers(v)) return false;
            const PointF q = reflected(quadMemory_);
            quadTo(q, base + PointF{v[0], v[1]});
            quadMemory_ = q;
            return true;
        }
        case u'A':
        case u'a': {
            // Radii, rotation and flags are read but not used: an arc becomes a straight line.
            // The flags are single characters, so "0010 0" is two flags and the point (10, 0).
            std::array<float, 3> shape{};
            if (!numbers(shape) || !flag() || !flag()) return false;
            std::array<float, 2> v{};
            if (!numbers(v)) return false;
            lineTo(base + PointF{v[0], v[1]});
            return true;
        }
        default: return false;
        }
    }
};

// The transform functions of an attribute, found left to right as "name ( args )":
// a run of word characters, optional white space, "(", anything but ")", ")". A
// hand-written scan keeps this linear on any input.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == u'_'; }

std::vector<float> transformArguments(QStringView args) {
    std::vector<float> out;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start)
            if (auto f = readFloat(args.sliced(start, end - start))) out.push_back(*f);
    };
    for (qsizetype k = 0; k < args.size(); ++k) {
        const QChar c = args[k];
        // The argument list is cut at spaces, commas, line feeds and tabs only.
        if (c == u' ' || c == u',' || c == u'\n' || c == u'\t') {
            flush(k);
            start = k + 1;
        }
    }
    flush(args.size());
    return out;
}

Xform localTransform(QStringView name, const std::vector<float>& n) {
    Xform l;
    if (name == u"translate") {
        if (!n.empty()) l = {1, 0, 0, 1, n[0], n.size() >= 2 ? n[1] : 0.0f};
    } else if (name == u"scale") {
        if (!n.empty()) l = {n[0], 0, 0, n.size() >= 2 ? n[1] : n[0], 0, 0};
    } else if (name == u"rotate") {
        if (!n.empty()) {
            const float theta = n[0] * kPi / 180.0f;
            const float cs = std::cos(theta);
            const float sn = std::sin(theta);
            l = {cs, sn, -sn, cs, 0, 0};
            if (n.size() >= 3) {
                l.tx = n[1] - cs * n[1] + sn * n[2];
                l.ty = n[2] - sn * n[1] - cs * n[2];
            }
        }
    } else if (name == u"matrix") {
        if (n.size() >= 6) l = {n[0], n[1], n[2], n[3], n[4], n[5]};
    }
    return l;
}

// ---------------------------------------------------------------------------------
// The XML walk

std::optional<QStringView> attribute(const QXmlStreamAttributes& attrs, QStringView name) {
    for (const QXmlStreamAttribute& a : attrs)
        if (a.qualifiedName() == name) return a.value();
    return std::nullopt;
}

float numericAttribute(const QXmlStreamAttributes& attrs, QStringView name) {
    const auto text = attribute(attrs, name);
    if (!text) return 0;
    return readFloat(*text).value_or(0.0f);
}

bool allFinite(const Polyline& line) {
    return std::all_of(line.begin(), line.end(), [](PointF p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

class Collector {
public:
    std::vector<Polyline> segments;
    std::vector<Xform> stack{Xform{}};
    Budget budget;
    std::size_t elements = 0;
    std::size_t overflowing = 0; // shapes left out for a point that is not finite

    bool exceeded() const { return budget.exceeded; }

    void elementStart(QStringView name, const QXmlStreamAttributes& attrs) {
        if (++elements > kMaxElements) {
            budget.exceeded = true;
            return;
        }
        Xform m = stack.back();
        if (const auto t = attribute(attrs, u"transform")) m = m * parseTransform(*t);
        stack.push_back(m);

        if (name == u"path") {
            if (const auto d = attribute(attrs, u"d")) {
                for (Polyline& line : PathParser(*d, budget).run()) {
                    for (PointF& p : line) p = m.apply(p);
                    keep(std::move(line));
                }
            }
        } else if (name == u"polygon" || name == u"polyline") {
            if (const auto pts = attribute(attrs, u"points")) addPoints(*pts, m, name == u"polygon");
        } else if (name == u"rect") {
            const float x = numericAttribute(attrs, u"x");
            const float y = numericAttribute(attrs, u"y");
            const float w = numericAttribute(attrs, u"width");
            const float h = numericAttribute(attrs, u"height");
            addShape({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}}, m);
        } else if (name == u"circle" || name == u"ellipse") {
            const bool circle = name == u"circle";
            const float cx = numericAttribute(attrs, u"cx");
            const float cy = numericAttribute(attrs, u"cy");
            const float rx = numericAttribute(attrs, circle ? u"r" : u"rx");
            const float ry = circle ? rx : numericAttribute(attrs, u"ry");
            if (!budget.takePoints(65)) return;
            Polyline line;
            line.reserve(65);
            for (int i = 0; i <= 64; ++i) {
                const float theta = static_cast<float>(i) / 64.0f * 2.0f * kPi;
                line.push_back(m.apply({cx + rx * std::cos(theta), cy + ry * std::sin(theta)}));
            }
            keep(std::move(line));
        } else if (name == u"line") {
            addShape({{numericAttribute(attrs, u"x1"), numericAttribute(attrs, u"y1")},
                      {numericAttribute(attrs, u"x2"), numericAttribute(attrs, u"y2")}},
                     m);
        }
    }

    void elementEnd() {
        if (stack.size() > 1) stack.pop_back();
    }

private:
    // A shape whose arithmetic overflowed is left out alone: one bad shape must not
    // spoil the bounds, and so the scale, of every other.
    void keep(Polyline&& line) {
        if (!allFinite(line)) {
            ++overflowing;
            return;
        }
        segments.push_back(std::move(line));
    }

    void addShape(std::initializer_list<PointF> pts, const Xform& m) {
        if (!budget.takePoints(pts.size())) return;
        Polyline line;
        line.reserve(pts.size());
        for (PointF p : pts) line.push_back(m.apply(p));
        keep(std::move(line));
    }

    // Numbers are paired as they are read, so no list of numbers is ever built.
    void addPoints(QStringView text, const Xform& m, bool close) {
        Polyline line;
        std::optional<float> pendingX;
        qsizetype start = 0;
        const auto piece = [&](qsizetype end) {
            if (end <= start) return;
            const auto f = readFloat(text.sliced(start, end - start));
            if (!f) return;
            if (!pendingX) {
                pendingX = f;
                return;
            }
            if (budget.takePoints(1)) line.push_back(m.apply({*pendingX, *f}));
            pendingX.reset();
        };
        for (qsizetype k = 0; k < text.size() && !budget.exceeded; ++k) {
            if (isSeparator(text[k])) {
                piece(k);
                start = k + 1;
            }
        }
        piece(text.size());
        if (budget.exceeded) return;
        if (close && !line.empty()) {
            if (!budget.takePoints(1)) return;
            line.push_back(line.front());
        }
        keep(std::move(line));
    }
};

} // namespace

Xform operator*(const Xform& m, const Xform& l) {
    return {m.a * l.a + m.c * l.b,
            m.b * l.a + m.d * l.b,
            m.a * l.c + m.c * l.d,
            m.b * l.c + m.d * l.d,
            m.a * l.tx + m.c * l.ty + m.tx,
            m.b * l.tx + m.d * l.ty + m.ty};
}

std::optional<float> readFloat(QStringView text) {
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) return std::nullopt;
        ascii += static_cast<char>(c.unicode());
    }
    // Only a plain decimal number: from_chars would also take "inf", "nan" and the like,
    // which are refused below anyway; letters other than an exponent never read.
    return floatFromAscii(ascii);
}

Xform parseTransform(QStringView text) {
    Xform result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < n && isWordChar(text[i])) ++i;
        const QStringView name = text.sliced(nameStart, i - nameStart);
        qsizetype k = i;
        while (k < n && text[k].isSpace()) ++k;
        if (k >= n || text[k] != u'(') continue; // no call here; scanning goes on after the word
        const qsizetype close = text.indexOf(u')', k + 1);
        if (close < 0) break; // no later function can be complete either
        result = result * localTransform(name, transformArguments(text.sliced(k + 1, close - k - 1)));
        i = close + 1;
    }
    return result;
}

std::vector<Polyline> parsePathData(QStringView d) {
    Budget budget;
    return PathParser(d, budget).run();
}

Loaded<std::vector<Polyline>> loadData(const QByteArray& bytes) {
    using Result = Loaded<std::vector<Polyline>>;
    if (static_cast<std::size_t>(bytes.size()) > kMaxFileBytes)
        return Result::failure(QString::fromStdString("the file is too large (the limit is " + megabytesText(kMaxFileBytes) + ")"));
    Collector collector;
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    // An XML error ends the walk; whatever was collected before it is still used.
    while (!xml.atEnd() && !collector.exceeded()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            collector.elementStart(xml.qualifiedName(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement: collector.elementEnd(); break;
        default: break;
        }
    }
    if (collector.exceeded()) {
        if (collector.elements > kMaxElements)
            return Result::failure(QStringLiteral("it holds more than %1 elements").arg(kMaxElements));
        return Result::failure(QStringLiteral("its shapes hold more than %1 points or %2 path commands")
                                   .arg(kMaxPoints)
                                   .arg(kMaxPathCommands));
    }

    std::vector<Polyline> lines;
    std::size_t total = 0;
    for (Polyline& line : collector.segments) {
        if (line.size() < 2) continue;
        total += line.size();
        lines.push_back(std::move(line));
    }
    if (lines.empty()) {
        QString why = collector.overflowing > 0
                          ? QStringLiteral("its only shapes have coordinates too large to use")
                          : QStringLiteral("it holds no shape of at least two points");
        if (xml.hasError())
            why += QStringLiteral(" (the XML is broken at line %1: %2)").arg(xml.lineNumber()).arg(xml.errorString());
        return Result::failure(why);
    }

    if (total > kThinAbove) {
        const std::size_t step = total < 2 * kThinAbove ? 2 : total / kThinAbove;
        for (Polyline& line : lines) {
            Polyline kept;
            kept.reserve(line.size() / step + 2);
            for (std::size_t i = 0; i < line.size(); i += step) kept.push_back(line[i]);
            if ((line.size() - 1) % step != 0) kept.push_back(line.back());
            line = std::move(kept);
        }
    }

    // Bounds over every kept point; comparisons skip coordinates that are not numbers.
    float minX = std::numeric_limits<float>::infinity(), maxX = -minX;
    float minY = minX, maxY = -minX;
    for (const Polyline& line : lines)
        for (const PointF& p : line) {
            if (p.x < minX) minX = p.x;
            if (p.x > maxX) maxX = p.x;
            if (p.y < minY) minY = p.y;
            if (p.y > maxY) maxY = p.y;
        }
    const float span = std::max(maxX - minX, maxY - minY);
    const PointF c{(minX + maxX) * 0.5f, (minY + maxY) * 0.5f};
    if (std::isfinite(span) && std::isfinite(c.x) && std::isfinite(c.y)) {
        const float s = span <= 0.0001f ? 19000.0f : 1.9f / span;
        for (Polyline& line : lines)
            for (PointF& p : line) p = {(p.x - c.x) * s, -(p.y - c.y) * s};
    } else {
        // Finite points far apart: the span overflows single precision, double holds it.
        const double dSpan = std::max(double{maxX} - minX, double{maxY} - minY);
        const double cx = (double{minX} + maxX) * 0.5;
        const double cy = (double{minY} + maxY) * 0.5;
        const double s = 1.9 / dSpan;
        for (Polyline& line : lines)
            for (PointF& p : line)
                p = {static_cast<float>((p.x - cx) * s), static_cast<float>(-(p.y - cy) * s)};
    }
    return lines;
}

Loaded<std::vector<Polyline>> load(const QString& path) {
    QByteArray bytes;
    std::string error;
    if (!readFileBounded(path, kMaxFileBytes, bytes, &error))
        return Loaded<std::vector<Polyline>>::failure(QString::fromStdString(error));
    return loadData(bytes);
}

Loaded<ImportedGuide> guideFromPolylines(const std::vector<Polyline>& polylines) {
    using Result = Loaded<ImportedGuide>;
    const Polyline* best = nullptr;
    float bestLength = 0;
    for (const Polyline& line : polylines) {
        if (line.size() < 2) continue;
        float length = 0;
        for (std::size_t i = 1; i < line.size(); ++i) {
            const float dx = line[i].x - line[i - 1].x;
            const float dy = line[i].y - line[i - 1].y;
            length += std::sqrt(dx * dx + dy * dy);
        }
        if (best == nullptr || length > bestLength) {
            best = &line;
            bestLength = length;
        }
    }
    if (best == nullptr) return Result::failure(QStringLiteral("it holds no shape of at least two points"));
    std::vector<Point> points;
    points.reserve(best->size());
    // Back to y pointing down, as in the file and on the canvas.
    for (const PointF& p : *best) points.push_back({static_cast<double>(p.x), -static_cast<double>(p.y)});
    auto guide = normalizeGuide(points);
    if (!guide) return Result::failure(QStringLiteral("its longest shape cannot be used as a guide"));
    return std::move(*guide);
}

Loaded<ImportedGuide> loadGuideData(const QByteArray& bytes) {
    const auto lines = loadData(bytes);
    if (!lines) return Loaded<ImportedGuide>::failure(lines.reason);
    return guideFromPolylines(*lines);
}

Loaded<ImportedGuide> loadGuide(const QString& path) {
    const auto lines = load(path);
    if (!lines) return Loaded<ImportedGuide>::failure(lines.reason);
    return guideFromPolylines(*lines);
}

} // namespace SVGLoader
} // namespace orvane
