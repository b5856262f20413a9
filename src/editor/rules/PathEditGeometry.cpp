/*
 * Maps path points between the layer's unit space and the canvas view, and turns pointer movement
 * into edits of those points. A PathView is made from the layer's state; its handles then feed the
 * hit test, the stroked line and PathGesture::change. PathGesture remembers between calls whether
 * it is dragging or sketching, so each gesture has to finish with end(), or the next press would
 * carry on the old one. The placement of the control bar is separate and uses only the sizes
 * passed in.
 */
#include "PathEditGeometry.h"

#include "model/Guides.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// The floor of 1 matters to PathView::store, which divides by this radius.
double pathRadius(const LayerState& state) {
    const double* r = state.v.find(Param::guideRadius);
    const double radius = r ? *r : 200;
    return radius > 1 ? radius : 1; // NaN fails the test and takes 1 too
}

PathView PathView::make(const LayerState& state, double w, double h) {
    PathView v;
    v.map = ViewMap::forSurface(w, h);
    v.xf = LayerXf(state);
    v.radius = pathRadius(state);
    return v;
}

Point PathView::show(Point stored) const {
    return map.apply(xf.apply(stored.x * radius, stored.y * radius));
}

// Undoes show() in reverse order: view map, layer transform, radius. With a radius of 200, a curve
// point at (100, 0) is stored as (0.5, 0).
Point PathView::store(Point view) const {
    // A scale that is zero, negative or NaN is replaced by 1, so the divisions below stay defined.
    const double k = map.k > 0 ? map.k : 1;
    const Point art{(view.x - map.cx) / k, (view.y - map.cy) / k};
    const Point curve = xf.invert(art);
    return {curve.x / radius, curve.y / radius};
}

std::vector<Point> PathView::handles(std::span<const Point> stored) const {
    std::vector<Point> out;
    out.reserve(stored.size());
    for (const Point& p : stored) out.push_back(show(p));
    return out;
}

std::optional<int> hitHandle(std::span<const Point> handles, Point at) {
    // With more than kMaxPathHandles points no press can take a handle, so a drag there sketches
    // new points instead of moving one.
    if (handles.empty() || handles.size() > static_cast<std::size_t>(kMaxPathHandles)) return std::nullopt;
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (std::hypot(handles[i].x - at.x, handles[i].y - at.y) < kHandleHitDistance) return static_cast<int>(i);
    return std::nullopt;
}

PathLine pathLine(std::span<const Point> handles, bool closed, bool smooth) {
    PathLine line;
    if (handles.empty()) return line;
    if (handles.size() >= 3 && smooth)
        line.points = catmullRom(handles, closed, 12);
    else
        line.points.assign(handles.begin(), handles.end());
    line.closed = closed && line.points.size() > 2;
    return line;
}

PathBarPlace placePathBar(const Rect& view, Size host, double caption, double buttons, double buttonHeight,
                          const std::function<double(double)>& captionHeight) {
    // The padding at both ends and the gaps between the three buttons.
    const double least = 2 * kPathBarInset + 2 * kPathBarSpacing + buttons;
    // Both widths are measured from the bar's usual left edge, one to the view's right inset and
    // one to the host's. With buttons of 150 `least` is 182, and a caption of 100 then needs 290
    // for one row, which is a view 306 wide.
    const double here = view.x + kPathBarInset;
    const double inView = view.x + view.width - kPathBarInset - here;
    const double inHost = host.width - kPathBarInset - here;
    PathBarPlace place;
    double x = here, width = least, height = 0;
    if (inView >= least + kPathBarSpacing + caption) {
        // One row, inside the view.
        place.captionWidth = caption;
        width = least + kPathBarSpacing + caption;
        height = 2 * kPathBarInset + std::max(buttonHeight, captionHeight(caption));
    } else {
        // In a host 200 wide, with a view 50 wide at x 100 and `least` 182, there is room for 34
        // and 84, so the bar slides left to x 10.
        if (inView < least && inHost < least)
            x = std::max(kPathBarInset, host.width - kPathBarInset - least); // the buttons slide left into the column
        // The caption above the buttons, as wide as the view allows, or the buttons' row.
        const double most = std::max(least, inView);
        place.captionAbove = true;
        place.captionWidth = std::max(0.0, std::min(caption, most - 2 * kPathBarInset));
        width = std::max(least, place.captionWidth + 2 * kPathBarInset);
        height = 2 * kPathBarInset + captionHeight(place.captionWidth) + kPathBarSpacing + buttonHeight;
    }
    // A low host pulls the bar up, but the outer maximum wins: the top never goes above the inset,
    // even when the bar is taller than the host.
    const double y = std::max(kPathBarInset, std::min(view.y + kPathBarInset, host.height - kPathBarInset - height));
    place.bar = {x, y, width, height};
    return place;
}

std::vector<PathGesture::Edit> PathGesture::change(Point press, Point now, std::span<const Point> handles,
                                                   const PathView& view) {
    std::vector<Edit> edits;
    if (!dragIndex_ && !sketching_) {
        // The press location decides, not the present one, so a sketch that passes over a handle
        // does not pick it up. Once either mode is set, this block is skipped until end().
        dragIndex_ = hitHandle(handles, press);
        if (!dragIndex_ && std::hypot(now.x - press.x, now.y - press.y) > kSketchStart) {
            sketching_ = true;
            lastSketch_ = press;
            edits.push_back({Edit::Kind::append, -1, view.store(press)});
        }
    }
    // The index is checked against the present handles because the list may have become shorter
    // since the press; the drag then yields no edit.
    if (dragIndex_) {
        // A held point jumps to the pointer; nothing else happens for this change.
        if (static_cast<std::size_t>(*dragIndex_) < handles.size())
            edits.push_back({Edit::Kind::replace, *dragIndex_, view.store(now)});
        return edits;
    }
    // At the change that starts sketching this runs at once, against the press location.
    if (sketching_ && std::hypot(now.x - lastSketch_.x, now.y - lastSketch_.y) > kSketchSpacing) {
        // The reference point moves only when a point is added, so small moves add up: three moves
        // of 5 in a straight line add one point, at 15.
        lastSketch_ = now;
        edits.push_back({Edit::Kind::append, -1, view.store(now)});
    }
    return edits;
}

PathGesture::Edit PathGesture::end(Point at, const PathView& view) {
    Edit e;
    // A release that neither dragged nor sketched is a click and adds a point where it ended.
    // After a drag or a sketch the edit stays `none`, since change() has already delivered the
    // points.
    if (!dragIndex_ && !sketching_) e = {Edit::Kind::append, -1, view.store(at)};
    dragIndex_.reset();
    sketching_ = false;
    return e;
}

} // namespace orvane
