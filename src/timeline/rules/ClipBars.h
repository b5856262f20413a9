#pragma once
// The clip bars of a layer row ("draw" and "off"): their rectangles and handles, what a
// point hits, and the three drags (move the span, drag its start, drag its end) with
// snapping to the playhead, markers and frames. Pure: no widgets.

#include "model/Geometry.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

class LayerModel;
class ProjectModel;

namespace clip {
inline constexpr double kBarHeight = 18;
inline constexpr double kLeastBarWidth = 8;
inline constexpr double kHandleWidth = 7;
inline constexpr double kGripWidth = 2;
inline constexpr double kGripHeight = 10;
inline constexpr double kCornerRadius = 4;
inline constexpr double kTitleInset = 9;
inline constexpr double kTitlePointSize = 9;
inline constexpr double kLeastSpan = 0.05;      // seconds kept between a trimmed start and end
inline constexpr double kTickWidth = 2;         // the key ticks under the bars
inline constexpr double kTickHeight = 3;
} // namespace clip

struct Span {
    double start = 0;
    double end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// Snapping of one time (the project's snap at the row's scale, in tests any function).
using SnapFn = std::function<double(double)>;
SnapFn projectSnap(const ProjectModel& project, double pps);

// Moving the whole span by dt from where it began (start0, end0) in a timeline `duration`
// long: the start kept between 0 and the last start that still ends by the duration, then
// placed by the edge that snaps nearer; the end edge wins only when strictly nearer (by
// more than 1e-9 s). The length never changes.
Span moveSpan(Span origin, double dt, double duration, const SnapFn& snap);
// The start dragged by dt: snapped, and at least 0.05 s before the span's original end.
double trimStart(Span origin, double dt, const SnapFn& snap);
// The end dragged by dt: held at the duration, snapped, at least 0.05 s after the start.
double trimEnd(Span origin, double dt, double duration, const SnapFn& snap);

// Where a bar lies in a row `rowHeight` high: from start x pps, at least 8 points wide,
// 18 high, centred vertically.
Rect clipBarRect(Span span, double pps, double rowHeight);

enum class ClipPart { none, body, startHandle, endHandle };
// What `p` hits on one bar: a handle over either end (the end handle lies over the
// start handle where a short bar lets them meet), else the body.
ClipPart clipPartAt(const Rect& bar, Point p);

// The two bars of a layer and which one a point hits: the "off" bar lies over the
// "draw" bar while the layer dissolves.
enum class ClipKind { draw, off };
struct ClipHit {
    ClipKind kind = ClipKind::draw;
    ClipPart part = ClipPart::none;
    friend bool operator==(const ClipHit&, const ClipHit&) = default;
};
std::optional<ClipHit> clipHitAt(const LayerModel& layer, double pps, double rowHeight, Point p);

Span clipSpan(const LayerModel& layer, ClipKind kind);
// Writes a span's start or end into the layer's draw or dissolve times.
void writeClipStart(LayerModel& layer, ClipKind kind, double t);
void writeClipEnd(LayerModel& layer, ClipKind kind, double t);

// "draw" and "off".
QString clipTitle(ClipKind kind);
// Whether a bar `barWidth` wide shows its title `titleWidth` wide: only whole, between
// its inset and the end handle, so a short bar never spills a title onto the next.
bool clipTitleShows(double barWidth, double titleWidth);
QString clipBarTip();

} // namespace orvane
