/*
 * Tells a tap from a drag: press stores the start, move measures the straight distance from it
 * until the drag begins, and release reports which it was.
 */
#include "DragThreshold.h"

#include <cmath>

namespace orvane {

DragThreshold::Event DragThreshold::press(Point global) {
    pressed_ = true;
    press_ = last_ = global;
    active_ = !(minimum_ > 0);
    return active_ ? Event::began : Event::none;
}

DragThreshold::Event DragThreshold::move(Point global) {
    if (!pressed_) return Event::none;
    last_ = global;
    if (active_) return Event::changed;
    const Point d = last_ - press_;
    // With a minimum of 3, (2, 2) is 2.83 away and too near; (3, 0) begins.
    if (std::hypot(d.x, d.y) >= minimum_) {
        active_ = true;
        return Event::began;
    }
    return Event::none;
}

DragThreshold::Event DragThreshold::release(Point global) {
    if (!pressed_) return Event::none;
    last_ = global;
    const bool wasActive = active_;
    pressed_ = active_ = false;
    return wasActive ? Event::ended : Event::tapped;
}

} // namespace orvane
