#include "StepThroughKeys.h"

#include "timeline/rules/KeyStepping.h"
#include "timeline/rules/MarkerFlags.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QKeyEvent>
#include <QScrollArea>

namespace orvane {

namespace {

// Room kept beside a key brought into sight: its diamond or square and a little more.
constexpr int kRoom = 24;

void bringIntoSight(QWidget* view, double x) {
    for (QWidget* w = view->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(view)) continue;
        const QPoint at = view->mapTo(area->widget(), QPoint(saturatingRound<int>(x), view->height() / 2));
        area->ensureVisible(at.x(), at.y(), kRoom, 0);
        return; // the innermost one: the one that scrolls in time
    }
}

} // namespace

bool stepThroughKeys(QKeyEvent* event, ProjectModel& project, const QUuid& layer, Param p, QWidget* view,
                     const std::function<double(double)>& xOf) {
    const auto direction = keysteps::stepDirection(event->key(), event->modifiers());
    if (!direction) return false;
    event->accept();
    if (const auto time = keysteps::stepPick(project, layer, p, *direction)) bringIntoSight(view, xOf(*time));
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
        bringIntoSight(view, xOf(m.time));
        break;
    }
    return true;
}

} // namespace orvane
