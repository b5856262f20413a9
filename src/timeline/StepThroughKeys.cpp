#include "StepThroughKeys.h"

#include "timeline/rules/KeyStepping.h"
#include "timeline/rules/MarkerFlags.h"

#include "editor/WindowTabbing.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace orvane {

namespace {

// Either side of a key brought into sight: its diamond or square (the walker into view
// keeps a little more room around it).
constexpr int kKeyReach = 16;

// The place `x` of `view`, with a key's reach either side, scrolled into sight as Tab
// brings a control.
void showPlace(QWidget* view, double x) {
    const int at = saturatingRound<int>(std::clamp(x, -1e9, 1e9));
    scrollIntoView(view, QRect(at - kKeyReach, 0, 2 * kKeyReach, view->height()));
}

} // namespace

bool stepThroughKeys(QKeyEvent* event, ProjectModel& project, const QUuid& layer, Param p, QWidget* view,
                     const std::function<double(double)>& xOf) {
    const auto direction = keysteps::stepDirection(event->key(), event->modifiers());
    if (!direction) return false;
    event->accept();
    if (const auto time = keysteps::stepPick(project, layer, p, *direction)) showPlace(view, xOf(*time));
    return true;
}

bool stepThroughMarkers(QKeyEvent* event, ProjectModel& project, std::optional<QUuid>& chosen, QWidget* view,
                        const std::function<double(double)>& xOf) {
    const auto direction = keysteps::stepDirection(event->key(), event->modifiers());
    if (!direction) return false;
    event->accept();
    const auto toFrame = [&project](double t) { return project.snap(t); };
    const auto to = steppedMarker(project.markers(), chosen, project.time(), *direction, toFrame);
    if (!to) return true;
    for (const Marker& m : project.markers()) {
        if (m.id != *to) continue;
        chosen = m.id;
        project.seek(m.time);
        showPlace(view, xOf(m.time));
        break;
    }
    return true;
}

} // namespace orvane
