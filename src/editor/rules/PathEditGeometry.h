#pragma once
// The guide-path editor's geometry and pointer rules, without widgets: where the stored
// points of a layer's path show on the canvas view, which point a location stores, which
// handle a press takes, and the press / drag / release state machine of one gesture.

#include "model/Geometry.h"
#include "model/LayerState.h"
#include "render/Placement.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

inline constexpr int kMaxPathHandles = 80;       // more points than this show no handles
inline constexpr double kHandleHitDistance = 10; // a press below this takes a handle
inline constexpr double kSketchStart = 6;        // a drag longer than this starts sketching
inline constexpr double kSketchSpacing = 14;     // sketched points lie further apart than this

// The mapping between a layer's unit guide space and a canvas view of W × H.
struct PathView {
    ViewMap map;
    LayerXf xf;
    double radius = 1;

    // The layer at the playhead (keys only, no sound offsets) on a view of w × h.
    static PathView make(const LayerState& state, double w, double h);

    Point show(Point stored) const;   // stored point → view position
    Point store(Point view) const;    // view position → stored point
    std::vector<Point> handles(std::span<const Point> stored) const;
};

// The guide radius the editor scales by: 200 without a value, 1 for values not above 1
// and for a value that is not a number.
double pathRadius(const LayerState& state);

// The first handle (in index order) closer than kHandleHitDistance to `at`; none when
// there are no points or more than kMaxPathHandles.
std::optional<int> hitHandle(std::span<const Point> handles, Point at);

// The polyline the editor strokes: the handles, smoothed (Catmull-Rom, 12 steps) when
// smooth and there are at least 3; closed only with more than 2 points.
struct PathLine {
    std::vector<Point> points;
    bool closed = false;
};
PathLine pathLine(std::span<const Point> handles, bool closed, bool smooth);

// The control bar: its caption and three buttons ("Undo point", "Clear", "Done"), padded 8
// and 8 apart, placed 8 in from the canvas view's top-left corner. The caption is always
// shown whole: in one row with the buttons where the view has room for both, else on
// lines of its own above them, wrapped to the view's width (or to the buttons' row, where
// the view is narrower). The view may be narrower than the buttons (a tall canvas, a short
// window), so the bar lies in the canvas column (the host) and keeps 8 inside it: buttons
// that do not fit in the view reach past it into the column, sliding left when even the
// column's right edge is too near. The buttons always keep their own widths.
inline constexpr double kPathBarInset = 8;
inline constexpr double kPathBarSpacing = 8;
struct PathBarPlace {
    Rect bar;                  // in the host's coordinates
    double captionWidth = 0;   // the width the caption is laid out in
    bool captionAbove = false; // on lines of its own above the buttons
    friend bool operator==(const PathBarPlace&, const PathBarPlace&) = default;
};
// `view` is the canvas view in the host's coordinates, `host` the host's size; `caption`
// the caption's natural width (on one line), `buttons` the three buttons' widths together
// (without the spacing), `buttonHeight` their height; `captionHeight` gives the caption's
// height laid out in a width (wrapped where the width is less than its natural one).
PathBarPlace placePathBar(const Rect& view, Size host, double caption, double buttons, double buttonHeight,
                          const std::function<double(double)>& captionHeight);

// One gesture over the editor. Feed it every change and the end; each call says what to
// do to the layer's points.
class PathGesture {
public:
    struct Edit {
        enum class Kind { none, append, replace } kind = Kind::none;
        int index = -1;  // for replace
        Point stored;    // the stored point to write
    };

    // A change of the drag: `press` and `now` are view positions; `handles` the view
    // positions of the current points. The edits apply in order (starting a sketch can
    // append the press point and the current one).
    std::vector<Edit> change(Point press, Point now, std::span<const Point> handles, const PathView& view);
    // The end of the drag at `at`.
    Edit end(Point at, const PathView& view);

    std::optional<int> dragIndex() const { return dragIndex_; }
    bool sketching() const { return sketching_; }

private:
    std::optional<int> dragIndex_;
    bool sketching_ = false;
    Point lastSketch_;
};

} // namespace orvane
