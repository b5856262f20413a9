#pragma once
// Import of a guide outline from an SVG file (plain, or gzipped as .svgz).
//
// Every shape the file draws (path, polygon, polyline, rect, circle, ellipse, line, and
// whatever a `use` draws again) becomes a polyline with the nested `transform`
// attributes applied; the longest one, centred and scaled into the unit circle, becomes
// the guide. Arcs and rounded corners are sampled as curves. What the file does not
// draw is no outline: shapes inside `defs`, `clipPath`, `mask`, `symbol`, `marker` and
// `pattern` (unless a `use` draws them), anything with `display` none or `visibility`
// hidden, and a rect, circle or ellipse whose width, height or radius is zero or
// negative. Lengths read in user units: px as the number, pt, pc, mm, cm and
// in converted at 96 to the inch. Fills, strokes, text, the viewBox and relative units
// are not read. Every number is read as a double and worked with in double precision,
// so an outline at any scale a double holds (1e-300 as well as 1e300) is a guide.
//
// SVG files are untrusted: the file size (unpacked, too), the number of elements, path
// commands, collected points and elements drawn through uses are bounded before
// anything grows, malformed text is skipped, never fatal, and the work is linear in the
// text whatever it holds. A number too large for a double, or a point that overflows
// while a shape is sampled or transformed, is a coordinate too large to use: a drawn
// shape that holds one refuses the whole file with that reason, rather than losing the
// shape (or its point) without a word. A load that gives nothing says why: an outline
// whose points all lie at one place is no guide.

#include "model/Geometry.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orvane {

// A guide taken from a file: points in unit space (y down, as in the file) and whether
// they form a closed outline (the closing point is then not repeated).
struct ImportedGuide {
    std::vector<Point> points;
    bool closed = false;
    friend bool operator==(const ImportedGuide&, const ImportedGuide&) = default;
};

// Centres `points` on their bounding box and scales them so the farthest lies at
// distance 1, however small they are (points all at one place stay there). A last point
// within 1 % of the larger box side of the first (more than three points) closes the
// outline and is dropped. None for fewer than 2 points or a coordinate that is not
// finite.
std::optional<ImportedGuide> normalizeGuide(std::span<const Point> points);

namespace SVGLoader {

// The outcome of a load: a value, or why there is none. Reads like an optional, so a
// caller that only asks whether there is a guide need not look at the reason.
template <class T>
struct Loaded {
    std::optional<T> value;
    QString reason; // empty when there is a value

    Loaded() = default;
    Loaded(T v) : value(std::move(v)) {}
    static Loaded failure(QString why) {
        Loaded out;
        out.reason = std::move(why);
        return out;
    }
    bool has_value() const { return value.has_value(); }
    explicit operator bool() const { return value.has_value(); }
    const T& operator*() const { return *value; }
    T& operator*() { return *value; }
    const T* operator->() const { return &*value; }
    T* operator->() { return &*value; }
};

struct PointF {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};
using Polyline = std::vector<PointF>;

// A 2-D affine map (x, y) -> (a·x + c·y + tx, b·x + d·y + ty).
struct Xform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    PointF apply(PointF p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    friend bool operator==(const Xform&, const Xform&) = default;
};
// m × l: l applied first, then m.
Xform operator*(const Xform& m, const Xform& l);

// Bounds on what one file may make the reader do.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20; // 64 MB
inline constexpr std::size_t kMaxElements = 1'000'000;
inline constexpr std::size_t kMaxPathCommands = 2'000'000; // over all paths of a file
inline constexpr std::size_t kMaxPoints = 4'000'000;       // collected, over the file
// Point totals above this are thinned before normalising.
inline constexpr std::size_t kThinAbove = 6000;

// A whole number text as a double: no surrounding spaces, no units, no "inf" or "nan";
// none otherwise. A number too large for a double reads as an infinity of its sign (a
// coordinate too large to use), one too small as a zero of its sign.
std::optional<double> readNumber(QStringView text);

// A length in user units: a number as readNumber reads it, alone or followed by px (the
// same), pt, pc, mm, cm or in (converted at 96 user units to the inch, letters in any
// case); none otherwise. A length too large for a double is an infinity.
std::optional<double> readLength(QStringView text);

// The transform of a `transform` attribute: translate, scale, rotate (about the origin
// or a point) and matrix, composed left to right; other functions change nothing.
Xform parseTransform(QStringView text);

// The polylines of a path's `d` data in the path's own coordinates. Curves are sampled
// (cubics 16 points, quadratics 12, lines 8 per segment, arcs 16 per quarter turn and at
// least 8); an arc's two flags are read as single characters "0" or "1" as the SVG
// grammar has them (so "a5 5 0 0010 0" is an arc to (10, 0)), radii too small to reach
// its end are scaled up, an arc with a zero radius is a straight line and one ending
// where it starts draws nothing. Text that is no number (malformed: "1e", "+-3") is
// skipped as a whole; a number too large for a double reads as an infinity, so the
// points it reaches are not finite. Polylines of fewer than 2 points are left out. An
// input that would exceed the point or command bounds gives no polylines at all.
std::vector<Polyline> parsePathData(QStringView d);

// Why a file that is an SVG document gives no guide.
inline constexpr const char* kNoOutline = "no outline in the file";
inline constexpr const char* kTooLargeToUse = "one of its shapes has coordinates too large to use";

// The shapes an SVG document (already read into memory; gzip data is unpacked first)
// draws, in document order and document coordinates, transforms applied, every point
// finite. None, with the reason, when a drawn shape holds a coordinate too large to use,
// when nothing is drawn ("no outline in the file", or "not an SVG file: …" when the
// bytes are no SVG document) or a bound is exceeded. After an XML error everything drawn
// before it is used.
Loaded<std::vector<Polyline>> readShapes(const QByteArray& bytes);

// readShapes, thinned when large, centred and scaled into about ±0.95 with y pointing
// up.
Loaded<std::vector<Polyline>> loadData(const QByteArray& bytes);

// loadData of a file; none when the file cannot be read or exceeds kMaxFileBytes.
Loaded<std::vector<Polyline>> load(const QString& path);

// The longest polyline (the first among equals) of at least 2 points, or none.
const Polyline* longestPolyline(const std::vector<Polyline>& polylines);

// The longest polyline of loaded shapes (the first among equals), y pointing down again,
// normalised; none, with the reason, when no polyline has 2 points or the longest has
// all its points at one place.
Loaded<ImportedGuide> guideFromPolylines(const std::vector<Polyline>& polylines);

// The guide of an SVG file: guideFromPolylines(load(path)).
Loaded<ImportedGuide> loadGuide(const QString& path);
Loaded<ImportedGuide> loadGuideData(const QByteArray& bytes);

} // namespace SVGLoader
} // namespace orvane
