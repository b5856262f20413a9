#include "document/SVGLoader.h"

#include "document/FileIO.h"
#include "document/Gzip.h"
#include "document/SVGPathData.h"
#include "document/SVGTree.h"
#include "model/Guides.h"
#include "model/ShownText.h"

#include <algorithm>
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

    Rect r = orvanBounds(points);
    double big = std::max(r.width, r.height);
    // An outline far smaller than a unit is brought near size 1 first, so that the least
    // distance and gap below (meant for points at one place) do not turn it into a dot.
    // The scale is a power of two: every point keeps its exact place relative to the
    // others, and outlines of any size come out alike.
    std::vector<Point> scaled;
    if (big > 0 && big < 1e-6) {
        int exponent = 0;
        std::frexp(big, &exponent);
        scaled.reserve(points.size());
        for (const Point& p : points) scaled.push_back({std::ldexp(p.x, -exponent), std::ldexp(p.y, -exponent)});
        points = scaled;
        r = orvanBounds(points);
        big = std::max(r.width, r.height);
    }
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

// The transform functions of an attribute, found left to right as "name ( args )":
// a run of word characters, optional white space, "(", anything but ")", ")". A
// hand-written scan keeps this linear on any input.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c.isMark() || c == u'_'; }

std::vector<double> transformArguments(QStringView args) {
    std::vector<double> out;
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start)
            if (auto f = readNumber(args.sliced(start, end - start))) out.push_back(*f);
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

Xform localTransform(QStringView name, const std::vector<double>& n) {
    Xform l;
    if (name == u"translate") {
        if (!n.empty()) l = {1, 0, 0, 1, n[0], n.size() >= 2 ? n[1] : 0.0};
    } else if (name == u"scale") {
        if (!n.empty()) l = {n[0], 0, 0, n.size() >= 2 ? n[1] : n[0], 0, 0};
    } else if (name == u"rotate") {
        if (!n.empty()) {
            const double theta = n[0] * kSinglePi / 180.0;
            const double cs = std::cos(theta);
            const double sn = std::sin(theta);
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

} // namespace

Xform operator*(const Xform& m, const Xform& l) {
    return {m.a * l.a + m.c * l.b,
            m.b * l.a + m.d * l.b,
            m.a * l.c + m.c * l.d,
            m.b * l.c + m.d * l.d,
            m.a * l.tx + m.c * l.ty + m.tx,
            m.b * l.tx + m.d * l.ty + m.ty};
}

std::optional<double> readNumber(QStringView text) {
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) return std::nullopt;
        ascii += static_cast<char>(c.unicode());
    }
    return numberFromAscii(ascii);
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
    bool tooLarge = false;
    return parsePath(d, budget, tooLarge);
}

Loaded<std::vector<Polyline>> readShapes(const QByteArray& bytes) {
    using Result = Loaded<std::vector<Polyline>>;
    const auto tooLarge = [](const char* what) {
        return Result::failure(QString::fromStdString(std::string("the file is too large") + what + " (the limit is " +
                                                      megabytesText(kMaxFileBytes) + ")"));
    };
    if (static_cast<std::size_t>(bytes.size()) > kMaxFileBytes) return tooLarge("");
    QByteArray unpacked;
    if (looksGzipped(bytes)) {
        Gunzipped g = gunzipBounded(bytes, kMaxFileBytes);
        if (g.status == Gunzipped::Status::tooLarge) return tooLarge(" unpacked");
        if (g.status == Gunzipped::Status::damaged)
            return Result::failure(QStringLiteral("not an SVG file: its compressed data is damaged (%1)")
                                       .arg(boundedText(g.detail, kReasonTextMax)));
        unpacked = std::move(g.data);
    }
    DrawnShapes drawn = drawnShapes(unpacked.isNull() ? bytes : unpacked);
    if (drawn.tooManyElements) return Result::failure(QStringLiteral("it holds more than %1 elements").arg(kMaxElements));
    if (drawn.tooManyPoints)
        return Result::failure(QStringLiteral("its shapes hold more than %1 points or %2 path commands")
                                   .arg(kMaxPoints)
                                   .arg(kMaxPathCommands));
    if (drawn.tooManyPlaced)
        return Result::failure(QStringLiteral("its use elements draw more than %1 elements").arg(kMaxPlacedElements));
    // A shape the file draws that cannot be used is not dropped without a word: the
    // guide would be another outline than the file shows.
    if (drawn.tooLarge > 0) return Result::failure(QString::fromUtf8(kTooLargeToUse));
    if (drawn.lines.empty()) {
        if (!drawn.xmlError.isEmpty())
            return Result::failure(QStringLiteral("not an SVG file: the XML is broken at line %1: %2")
                                       .arg(drawn.xmlErrorLine)
                                       .arg(boundedText(drawn.xmlError, kReasonTextMax)));
        const QStringView root = drawn.rootName;
        if (root != u"svg" && !root.endsWith(u":svg"))
            return Result::failure(QStringLiteral("not an SVG file: its outermost element is \u201C%1\u201D, not \u201Csvg\u201D")
                                       .arg(boundedText(root)));
        return Result::failure(QString::fromUtf8(kNoOutline));
    }
    return std::move(drawn.lines);
}

Loaded<std::vector<Polyline>> loadData(const QByteArray& bytes) {
    auto read = readShapes(bytes);
    if (!read) return read;
    std::vector<Polyline>& lines = *read;
    std::size_t total = 0;
    for (const Polyline& line : lines) total += line.size();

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

    // Bounds over every kept point (all finite). Halves of the bounds, so that points
    // farther apart than a double holds still scale.
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (const Polyline& line : lines)
        for (const PointF& p : line) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    const double halfSpan = std::max(maxX / 2 - minX / 2, maxY / 2 - minY / 2);
    const PointF c{minX / 2 + maxX / 2, minY / 2 + maxY / 2};
    const double s = halfSpan <= 0.00005 ? 19000.0 : 0.95 / halfSpan;
    for (Polyline& line : lines)
        for (PointF& p : line) p = {(p.x - c.x) * s, -(p.y - c.y) * s};
    return read;
}

Loaded<std::vector<Polyline>> load(const QString& path) {
    QByteArray bytes;
    std::string error;
    // Imported on the window's thread: a lease is waited for a short while only.
    if (!readFileBounded(path, kMaxFileBytes, bytes, &error, kWindowLeaseWait))
        return Loaded<std::vector<Polyline>>::failure(QString::fromStdString(error));
    return loadData(bytes);
}

const Polyline* longestPolyline(const std::vector<Polyline>& polylines) {
    const Polyline* best = nullptr;
    double bestLength = 0;
    for (const Polyline& line : polylines) {
        if (line.size() < 2) continue;
        double length = 0;
        for (std::size_t i = 1; i < line.size(); ++i) {
            const double dx = line[i].x - line[i - 1].x;
            const double dy = line[i].y - line[i - 1].y;
            length += std::sqrt(dx * dx + dy * dy);
        }
        if (best == nullptr || length > bestLength) {
            best = &line;
            bestLength = length;
        }
    }
    return best;
}

Loaded<ImportedGuide> guideFromPolylines(const std::vector<Polyline>& polylines) {
    using Result = Loaded<ImportedGuide>;
    const Polyline* best = longestPolyline(polylines);
    if (best == nullptr) return Result::failure(QString::fromUtf8(kNoOutline));
    std::vector<Point> points;
    points.reserve(best->size());
    // Back to y pointing down, as in the file and on the canvas.
    for (const PointF& p : *best) points.push_back({p.x, -p.y});
    // Every point of the longest outline lies at one place, however many there are
    // (numbers too small for a double read as 0): it has no size to scale into a guide.
    const Rect box = orvanBounds(points);
    if (box.width == 0 && box.height == 0)
        return Result::failure(QStringLiteral("its longest shape has no size: all its points lie at one place"));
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
