/*
 * Turns a layer's spans into bar rectangles, finds what a point hits on them and works out the new
 * times of a drag. The drag functions start from the span as it was when the drag began, plus the
 * whole offset since, so small moves and snaps do not add up. They return times without touching
 * the layer; writeClipStart and writeClipEnd store them.
 */
#include "ClipBars.h"

#include "TimelineLayout.h"

#include "model/ProjectModel.h"

#include <cmath>

namespace orvane {

SnapFn projectSnap(const ProjectModel& project, double pps) {
    return [&project, pps](double t) { return project.snap(t, pps); };
}

Span moveSpan(Span origin, double dt, double duration, const SnapFn& snap) {
    const double len = origin.end - origin.start;
    // In a 10 s timeline a span from 1 to 3 moved by 9 gives min(8, 10), so it stops at 8 to 10. A
    // span longer than the timeline is held at 0.
    const double candidate = std::min(std::max(duration - len, 0.0), std::max(origin.start + dt, 0.0));
    const double snappedStart = snap(candidate);
    const double snappedEnd = snap(candidate + len);
    double start = snappedStart;
    if (std::fabs(snappedEnd - (candidate + len)) < std::fabs(snappedStart - candidate) - 1e-9)
        start = snappedEnd - len;
    // Snapping by the end can pull the start below 0: a 2 s span whose end snaps to 1.9 would
    // start at -0.1.
    start = std::max(start, 0.0);
    return Span{start, start + len};
}

double trimStart(Span origin, double dt, const SnapFn& snap) {
    // The least span is applied after the snap, which could otherwise land on or past the end.
    return std::min(snap(std::max(origin.start + dt, 0.0)), origin.end - clip::kLeastSpan);
}

double trimEnd(Span origin, double dt, double duration, const SnapFn& snap) {
    return std::max(snap(std::min(origin.end + dt, duration)), origin.start + clip::kLeastSpan);
}

Rect clipBarRect(Span span, double pps, double rowHeight) {
    const double w = (span.end - span.start) * pps;
    const double width = paintX(w >= clip::kLeastBarWidth ? w : clip::kLeastBarWidth);
    return Rect{timeToX(span.start, pps), (rowHeight - clip::kBarHeight) / 2, width, clip::kBarHeight};
}

ClipPart clipPartAt(const Rect& bar, Point p) {
    if (!(p.x >= bar.x && p.x < bar.x + bar.width && p.y >= bar.y && p.y < bar.y + bar.height))
        return ClipPart::none;
    // On a bar 8 wide at x 0 this takes x from 1 up, leaving 0 to 1 for the start handle and no
    // body.
    if (p.x >= bar.x + bar.width - clip::kHandleWidth) return ClipPart::endHandle;
    if (p.x < bar.x + clip::kHandleWidth) return ClipPart::startHandle;
    return ClipPart::body;
}

Span clipSpan(const LayerModel& layer, ClipKind kind) {
    return kind == ClipKind::draw ? Span{layer.clipStart(), layer.clipEnd()}
                                  : Span{layer.outStart(), layer.outEnd()};
}

std::optional<ClipHit> clipHitAt(const LayerModel& layer, double pps, double rowHeight, Point p) {
    for (ClipKind kind : {ClipKind::off, ClipKind::draw}) {
        if (kind == ClipKind::off && !layer.dissolve()) continue;
        const ClipPart part = clipPartAt(clipBarRect(clipSpan(layer, kind), pps, rowHeight), p);
        if (part != ClipPart::none) return ClipHit{kind, part};
    }
    return std::nullopt;
}

void writeClipStart(LayerModel& layer, ClipKind kind, double t) {
    kind == ClipKind::draw ? layer.setClipStart(t) : layer.setOutStart(t);
}

void writeClipEnd(LayerModel& layer, ClipKind kind, double t) {
    kind == ClipKind::draw ? layer.setClipEnd(t) : layer.setOutEnd(t);
}

bool clipTitleShows(double barWidth, double titleWidth) {
    return clip::kTitleInset + titleWidth + clip::kHandleWidth <= barWidth;
}

QString clipTitle(ClipKind kind) {
    return kind == ClipKind::draw ? QStringLiteral("draw") : QStringLiteral("off");
}

QString clipBarTip() { return QStringLiteral("Drag to move. Drag an end to make this part faster or slower."); }

} // namespace orvane
