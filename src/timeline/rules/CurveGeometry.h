#pragma once
// The geometry of the curves canvas: which value range is plotted, how times and
// values map to points, the value grid, the handle points of a key and the curve
// samples of an exposed strip. Pure functions of the model's keys and values; the
// canvas widget only paints what these return.

#include "KeyDiamonds.h" // keyIndexOf

#include "model/Animation.h"
#include "model/LayerModel.h"
#include "model/Param.h"

#include <QPointF>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace orvane::curves {

// The empty band kept above and below the plotted range.
inline constexpr double kPad = 16;
// Samples of the parameter taken to fit the range (both ends of the timeline included).
inline constexpr int kRangeSamples = 301;
// Coordinates made from values and times are kept within this many points of the
// origin: far outside any window, yet small enough for the painter's fixed-point maths.
inline constexpr double kCoordLimit = 1e7;
// Grid lines drawn at most, whatever the range and the spacing of doubles there.
inline constexpr int kMaxGridLines = 1000;
// Curve samples made for one exposed strip at most; a wider strip is sampled sparser.
inline constexpr std::int64_t kMaxCurveSamples = 16384;
// Radius of a hit on a key or a handle (a hit is strictly closer).
inline constexpr double kHitRadius = 9;
// Half-sides of the key squares and the diameter of the handle dots.
inline constexpr double kPickedKeyHalfSide = 6;
inline constexpr double kKeyHalfSide = 4.5;
inline constexpr double kHandleDiameter = 9;

// The value range a curve is plotted over. `finite` is false when the values could not
// be plotted (not a number, infinite, or too far apart to subtract): the range is then
// 0...1 and only the grid is drawn.
struct ValueRange {
    double lo = 0;
    double hi = 1;
    bool finite = true;
    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};

// A coordinate kept within +-kCoordLimit; not a number gives 0.
double plotCoord(double c);

// The range to plot for parameter `p` of `layer` over a timeline of `duration` seconds:
// 301 samples of the value (loop mode included), every key value and the heights of
// every handle that is shown; a flat curve is opened to +-max(|lo| x 0.1, 1); the
// result is widened by 8 % on each side.
ValueRange fitRange(const LayerModel& layer, Param p, double duration);

// The mapping of one canvas: time t lies at x = left + t x pps; `range.hi` lies `top`
// below the top edge and `range.lo` kPad above the bottom edge. The curves panel gives its
// canvas room left of time 0 and above the range, so keys at either end of the timeline
// are drawn whole and none lies under the key bar.
struct CurvePlot {
    double pps = 100;
    double height = 60;
    ValueRange range;
    double left = 0;
    double top = kPad;

    double x(double t) const;
    double y(double v) const;
    double time(double x) const;
    double value(double y) const;
    QPointF point(double t, double v) const { return {x(t), y(v)}; }
};

// The spacing of the value grid: the first of m, 2m, 2.5m, 5m, 10m (m a power of ten)
// that is at least a fifth of the range.
double gridStep(const ValueRange& range);

struct GridLine {
    double value = 0;
    bool zero = false; // the brighter zero line
    QString label;     // "%.2f" when the step is below 1, else "%g"; the zero line reads 0
};

// The grid lines k x step for k from ceil(lo / step) to floor(hi / step), at most
// kMaxGridLines of them, in increasing value, labelled in `locale` ("0,50" in German).
std::vector<GridLine> gridLines(const ValueRange& range, const QLocale& locale);

// The height a grid label takes (9-point text and a point of space); its centre lies 6
// points above its line.
inline constexpr double kGridLabelHeight = 12;
inline constexpr double kGridLabelRise = 6;

// Which of `lines` carry their label on `plot`: the zero line's first, then each in turn
// whose label lies wholly inside the canvas and clear of every label kept, so labels are
// dropped before they would print over each other. Indices into `lines`, increasing.
std::vector<std::size_t> labelledGridLines(const std::vector<GridLine>& lines, const CurvePlot& plot);

// A grid label starts this far right of time 0, and this far right of a key it moves past.
inline constexpr double kGridLabelInset = 4;
inline constexpr double kGridLabelGap = 3;

// Where the label `labelWidth` wide of the grid line at `value` starts: kGridLabelInset
// right of time 0, or, where a key's square (the `picked` one larger) would lie over it,
// just right of that square and of every other one it would then meet, so that no key
// hides the scale. `keys` in time order; only the keys it moves past are looked at.
double gridLabelLeft(double value, double labelWidth, std::span<const Keyframe> keys, const CurvePlot& plot,
                     const std::optional<QUuid>& picked);

struct TimeValue {
    double time = 0;
    double value = 0;
    friend bool operator==(const TimeValue&, const TimeValue&) = default;
};

// The two handle points of the segment that starts at key i: the outgoing one
// (h0, h1) and the incoming one (h2, h3). None when i is out of range, is the last key,
// or its ease is hold.
struct HandlePoints {
    TimeValue out;
    TimeValue in;
};
std::optional<HandlePoints> handlePoints(std::span<const Keyframe> keys, std::ptrdiff_t i);

// The time of the last key; 0 for an empty track.
double lastKeyTime(std::span<const Keyframe> keys);

// The dashed part restarts its pattern at every multiple of this many points, so a strip
// painted alone (after a scroll or a partial update) dashes exactly like the whole.
inline constexpr std::int64_t kDashBlock = 128;

// The curve of parameter `p` sampled once per whole point from the dash block holding
// `left` - 1 to `right` + 1 (lines crossing the edges), within plot.left...floor(width)
// (nothing before time 0).
// Samples up to the last key's time form `solid`; later ones form `after`, the part
// the loop mode draws. Empty when the range is not finite.
struct CurvePaths {
    std::vector<QPointF> solid;
    std::vector<QPointF> after;
};
CurvePaths curveSamples(const LayerModel& layer, Param p, const CurvePlot& plot, double width,
                        double left, double right);

// The dashed part cut at the dash blocks: [begin, end) index ranges of `after`; a sample
// on a block boundary ends one run and starts the next.
struct IndexRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const IndexRun&, const IndexRun&) = default;
};
std::vector<IndexRun> dashRuns(std::span<const QPointF> after);

} // namespace orvane::curves
