#include "StepThroughKeys.h"

#include "timeline/rules/KeyStepping.h"

#include "editor/WindowTabbing.h"
#include "model/Numeric.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace orvane {

namespace {

// Either side of a key brought into sight: its diamond or square (the walker into view
// keeps a little more room around it).
constexpr int kKeyReach = 16;

} // namespace

bool stepThroughKeys(QKeyEvent* event, ProjectModel& project, const QUuid& layer, Param p, QWidget* view,
                     const std::function<double(double)>& xOf) {
    const auto direction = keysteps::stepDirection(event->key(), event->modifiers());
    if (!direction) return false;
    event->accept();
    if (const auto time = keysteps::stepPick(project, layer, p, *direction)) {
        const int x = saturatingRound<int>(std::clamp(xOf(*time), -1e9, 1e9));
        scrollIntoView(view, QRect(x - kKeyReach, 0, 2 * kKeyReach, view->height()));
    }
    return true;
}

} // namespace orvane
