#pragma once
// A press that may become a drag: the press point in global (screen) coordinates, the
// least distance that turns it into a drag (0, 1, 2 or 3 points in the timeline), and
// the translation from the press point. Measured globally so a view that moves under
// the pointer while dragging (a bar, a flag, a diamond) does not feed back into the drag.

#include "model/Geometry.h"

namespace orvane {

class DragThreshold {
public:
    enum class Event { none, began, changed, tapped, ended };

    explicit DragThreshold(double minimumDistance = 0) : minimum_(minimumDistance) {}

    // A press at a global point. With a least distance of 0 the drag begins at once.
    Event press(Point global);
    // A move while pressed: begins the drag once the pointer is at least the least
    // distance from the press point, then reports every change.
    Event move(Point global);
    // The release: a tap when the drag never began, else its end. Resets the state.
    Event release(Point global);
    // Forget a press (a cancelled gesture, a second button).
    void cancel() { pressed_ = active_ = false; }

    bool pressed() const { return pressed_; }
    bool active() const { return active_; }
    double minimumDistance() const { return minimum_; }
    Point pressPoint() const { return press_; }
    // From the press point to the last point seen.
    Point translation() const { return last_ - press_; }

private:
    double minimum_;
    bool pressed_ = false;
    bool active_ = false;
    Point press_;
    Point last_;
};

} // namespace orvane
