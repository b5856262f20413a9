#include "MarkerFlags.h"

#include "TimelineLayout.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/ProjectModel.h"

namespace orvane {

Rect markerFlagRect(double time, double pps, double rulerHeight) {
    return Rect{timeToX(time, pps) - flag::kWidth / 2, rulerHeight - flag::kHeight, flag::kWidth,
                flag::kHeight};
}

std::optional<QUuid> markerFlagAt(const std::vector<Marker>& markers, Point p, double pps,
                                  double rulerHeight) {
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const Rect r = markerFlagRect(it->time, pps, rulerHeight);
        if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) return it->id;
    }
    return std::nullopt;
}

QString markerFlagTip(double time, const QLocale& locale) {
    return QStringLiteral("Marker at ") + formatDecimals(time, locale, 2) +
           QStringLiteral("s. Clips and keyframes snap to it.");
}

double markerDragTime(const ProjectModel& project, double origin, double dx, double pps) {
    return project.snap(origin + xToTime(dx, pps));
}

} // namespace orvane
