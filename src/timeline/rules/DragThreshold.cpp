/*
 * Turns a press, its moves and its release into drag or tap events by comparing the tracker's
 * moved flag before and after each call. Moves and releases without a press yield none.
 */
#include "DragThreshold.h"

namespace orvane {

DragThreshold::Event DragThreshold::press(Point local, Point global) {
    tracker_.press(local, global, minimum_);
    last_ = global;
    if (minimum_ > 0) return Event::none;
    tracker_.moved = true;   // a drag of no least distance is under way from the press
    return Event::began;
}

DragThreshold::Event DragThreshold::move(Point global) {
    if (!tracker_.pressed) return Event::none;
    last_ = global;
    const bool was = tracker_.moved;
    if (!tracker_.move(global)) return Event::none;
    return was ? Event::changed : Event::began;
}

DragThreshold::Event DragThreshold::release(Point global) {
    if (!tracker_.pressed) return Event::none;
    last_ = global;
    // Read before tracker_.release() resets the state that tells a drag from a tap.
    const bool wasActive = tracker_.moved;
    tracker_.release();
    return wasActive ? Event::ended : Event::tapped;
}

} // namespace orvane
