#pragma once
// The timeline's presses as events: the kit's DragTracker (global coordinates, a least
// distance) read as began / changed / tapped / ended, and the least distance each of the
// timeline's gestures uses.

#include "editor/rules/DragTracker.h"

namespace orvane {

namespace drag {
inline constexpr double kRuler = 0;      // scrubbing follows the press at once
inline constexpr double kClipBar = 1;
inline constexpr double kMarkerFlag = 2;
inline constexpr double kDiamond = 2;
inline constexpr double kSoundRow = 0;   // the sound row tells tap from drag itself (3 points sideways)
} // namespace drag

class DragThreshold {
public:
    enum class Event { none, began, changed, tapped, ended };

    explicit DragThreshold(double minimumDistance = 0) : minimum_(minimumDistance) {}

    // A press at a view point and its global point. With a least distance of 0 the drag
    // begins at once.
    Event press(Point local, Point global);
    Event press(Point global) { return press(global, global); }
    // A move while pressed: begins the drag once the pointer is at least the least
    // distance from the press point, then reports every change.
    Event move(Point global);
    // The release: a tap when the drag never began, else its end. Resets the state.
    Event release(Point global);
    // Forget a press (a cancelled gesture, a second button).
    void cancel() { tracker_.release(); }

    bool pressed() const { return tracker_.pressed; }
    bool active() const { return tracker_.pressed && tracker_.moved; }
    double minimumDistance() const { return minimum_; }
    Point pressPoint() const { return tracker_.pressGlobal; }
    // From the press point to the last point seen, and that point in the view's coordinates.
    Point translation() const { return tracker_.translation(last_); }
    Point location() const { return tracker_.location(last_); }

private:
    double minimum_;
    DragTracker tracker_;
    Point last_;
};

} // namespace orvane
