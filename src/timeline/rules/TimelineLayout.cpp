#include "TimelineLayout.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <cmath>

namespace orvane {

namespace {
// Far enough beyond any widget that clipped shapes keep their look, near enough that
// the painter's fixed-point paths never overflow.
constexpr double kPaintLimit = 4.0 * tl::kMaxWidgetSize;
} // namespace

int widgetLength(double v) {
    const double c = clampTo(std::ceil(v), 0, tl::kMaxWidgetSize);
    return saturatingTrunc<int>(c);
}

double paintX(double x) {
    if (std::isnan(x)) return 0;
    return clampTo(x, -kPaintLimit, kPaintLimit);
}

double trackColumnWidth(double width) {
    // NaN reads as the least width.
    const double w = width - tl::kLabelColumnWidth;
    return w > tl::kLeastTrackColumnWidth ? w : tl::kLeastTrackColumnWidth;
}

double timelinePPS(double width, double duration, double zoom) {
    const double usable = trackColumnWidth(width) - tl::kTrailingSlack - tl::kLeadingInset;
    const double d = duration >= 0.1 ? duration : 0.1;   // NaN reads as 0.1
    const double z = zoom >= 1 ? zoom : 1;               // NaN reads as 1
    double pps = std::isfinite(usable) ? usable / d * z : 0;
    // The content (duration x pps + 14) must fit in a widget: a huge zoom or width from
    // a file or a flag is held at the largest scale that still shows every time.
    const double cap = (tl::kMaxWidgetSize - tl::kTrailingSlack - 1) / d;
    if (!(pps <= cap)) pps = cap;
    return pps >= 0 ? pps : 0;
}

double timelinePPS(double width, const ProjectModel& project) {
    return timelinePPS(width, project.duration(), project.timelineZoom());
}

int contentWidth(double duration, double pps) {
    const double scaled = duration * pps;
    return widgetLength((std::isnan(scaled) ? 0 : scaled) + tl::kTrailingSlack);
}

double timeToX(double t, double pps) { return paintX(t * pps); }

double xToTime(double x, double pps) {
    if (!(pps > 0) || std::isnan(x)) return 0;
    return x / pps;
}

std::vector<TimelineRow> timelineRows(const ProjectModel& project) {
    std::vector<TimelineRow> rows;
    double y = 0;
    auto add = [&](TimelineRow::Kind kind, double h, const QUuid& layer = {}, Param p = Param::posX) {
        rows.push_back(TimelineRow{kind, layer, p, y, h});
        y += h;
    };
    add(TimelineRow::Kind::ruler, tl::kRulerHeight);
    if (project.namesSound()) add(TimelineRow::Kind::sound, tl::kSoundRowHeight);
    for (const LayerPtr& layer : project.layers()) {
        add(TimelineRow::Kind::layer, tl::kLayerRowHeight, layer->id());
        if (project.selectedID() != layer->id()) continue;
        for (Param p : allCases<Param>()) {
            const KeyTrack* keys = layer->track(p);
            if (keys && !keys->empty()) add(TimelineRow::Kind::key, tl::kKeyRowHeight, layer->id(), p);
        }
    }
    return rows;
}

double rowsHeight(const std::vector<TimelineRow>& rows) {
    return rows.empty() ? 0 : rows.back().y + rows.back().height;
}

const TimelineRow* rowAt(const std::vector<TimelineRow>& rows, double y) {
    for (const TimelineRow& r : rows)
        if (y >= r.y && y < r.y + r.height) return &r;
    return nullptr;
}

double playheadAnchorX(double pps, double time) {
    const double x = pps * time;
    return tl::kLeadingInset + paintX(x > 0 ? x : 0) + 0.5;
}

std::optional<int> followScroll(bool isPlaying, double zoom, double anchorX, double viewportWidth,
                                double scrollContentWidth, bool scrubbing) {
    if (!isPlaying || scrubbing || !(zoom > tl::kFollowZoom)) return std::nullopt;
    const double range = clampTo(scrollContentWidth - viewportWidth, 0, tl::kMaxWidgetSize);
    const double v = clampTo(anchorX - viewportWidth / 2, 0, range);
    return saturatingRound<int>(v);
}

} // namespace orvane
