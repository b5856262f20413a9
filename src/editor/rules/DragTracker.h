#pragma once
// One pointer drag: where it was pressed (in the view and on the screen), whether it has
// travelled its minimum distance, and its translation. Drags are measured in global
// coordinates so that a view scrolling or moving under the pointer does not feed back
// into the drag. Pure: widgets feed it positions.

#include "model/Geometry.h"

#include <cmath>

namespace orvane {

struct DragTracker {
    Point pressLocal;
    Point pressGlobal;
    double minimumDistance = 0;
    bool pressed = false;
    bool moved = false; // the drag has started: it has travelled more than minimumDistance

    void press(Point local, Point global, double minDistance) {
        pressLocal = local;
        pressGlobal = global;
        minimumDistance = minDistance;
        pressed = true;
        moved = false;
    }

    // Feeds a pointer position; returns true while the drag is under way (this move or an
    // earlier one travelled far enough).
    bool move(Point global) {
        if (!pressed) return false;
        if (!moved) {
            moved = std::hypot(global.x - pressGlobal.x, global.y - pressGlobal.y) >= minimumDistance;
        }
        return moved;
    }

    Point translation(Point global) const { return {global.x - pressGlobal.x, global.y - pressGlobal.y}; }
    // The press point moved by the translation, in the view's own coordinates.
    Point location(Point global) const {
        const Point t = translation(global);
        return {pressLocal.x + t.x, pressLocal.y + t.y};
    }

    void release() { pressed = false; moved = false; }
};

} // namespace orvane
