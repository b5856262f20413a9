/*
 * Places marker flags on the ruler, finds the flag under a point and answers key steps from marker
 * to marker. Hit testing goes through markerFlagRect, so it follows a change to the flag's frame.
 * The two key functions sort pointers to the markers by time, leave tolerance and stepping to
 * keysteps, and turn its answer back into a marker id. Nothing is kept between calls: the caller
 * passes the chosen marker in.
 */
#include "MarkerFlags.h"

#include "KeyStepping.h"
#include "TimelineLayout.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/ProjectModel.h"

#include <algorithm>

namespace orvane {

Rect markerFlagRect(double time, double pps, double rulerHeight) {
    return Rect{timeToX(time, pps) - flag::kWidth / 2, rulerHeight - flag::kHeight, flag::kWidth,
                flag::kHeight};
}

std::optional<QUuid> markerFlagAt(const std::vector<Marker>& markers, Point p, double pps,
                                  double rulerHeight) {
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        // The right and lower edges lie outside the flag: one centred at x 100 holds 93 up to, but
        // not including, 107.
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
    // At 100 points per second a dx of 50 asks for origin + 0.5 s; a scale that is not positive
    // turns dx into 0 s.
    return project.snap(origin + xToTime(dx, pps));
}

namespace {

// The markers in time order (list order among equal times).
std::vector<const Marker*> inTimeOrder(const std::vector<Marker>& markers) {
    // These point into the caller's vector, so they hold only while it is unchanged.
    std::vector<const Marker*> order;
    order.reserve(markers.size());
    for (const Marker& m : markers) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(), [](const Marker* a, const Marker* b) { return a->time < b->time; });
    return order;
}

} // namespace

std::optional<QUuid> markerAtPlayhead(const std::vector<Marker>& markers, const std::optional<QUuid>& chosen,
                                      double playhead, const std::function<double(double)>& toFrame) {
    const std::vector<const Marker*> order = inTimeOrder(markers);
    for (const Marker* m : order)
        if (chosen && m->id == *chosen && keysteps::atPlayhead(m->time, playhead, toFrame)) return m->id;
    for (const Marker* m : order)
        if (keysteps::atPlayhead(m->time, playhead)) return m->id;
    return std::nullopt;
}

std::optional<QUuid> steppedMarker(const std::vector<Marker>& markers, const std::optional<QUuid>& chosen,
                                   double playhead, int direction, const std::function<double(double)>& toFrame) {
    const std::vector<const Marker*> order = inTimeOrder(markers);
    std::vector<double> times;
    times.reserve(order.size());
    std::optional<std::size_t> picked;
    for (const Marker* m : order) {
        // times and order grow in step, so picked and the index steppedTime returns both address
        // order. A chosen id that is not in the list leaves picked empty.
        if (chosen && m->id == *chosen) picked = times.size();
        times.push_back(m->time);
    }
    const auto to = keysteps::steppedTime(times, picked, playhead, direction, toFrame);
    if (!to) return std::nullopt;
    return order[*to]->id;
}

} // namespace orvane
