/*
 * Advances a parameter's loop mode to the next in the cycle and supplies the name, icon and tip
 * for each mode. cycleLoopMode reads the layer's current mode, asks nextLoopMode for its successor
 * and writes that back.
 */
#include "LoopModes.h"

#include "model/LayerModel.h"

#include <algorithm>
#include <vector>

namespace orvane {

LoopMode nextLoopMode(LoopMode current, bool isColorParam) {
    std::vector<LoopMode> cycle;
    for (LoopMode m : allCases<LoopMode>())
        if (!(isColorParam && m == LoopMode::continue_)) cycle.push_back(m);
    const auto it = std::find(cycle.begin(), cycle.end(), current);
    // A mode missing from the cycle, such as continue_ on a colour, counts as the first entry, so
    // the second is returned. The modulo wraps the last entry to the first.
    const std::size_t i = it == cycle.end() ? 0 : static_cast<std::size_t>(it - cycle.begin());
    return cycle[(i + 1) % cycle.size()];
}

void cycleLoopMode(LayerModel& layer, Param p) {
    const LoopMode next = nextLoopMode(layer.loopMode(p), isColor(p));
    // Off is stored by removing the entry, not by setting a mode.
    if (next == LoopMode::off)
        layer.removeLoopMode(p);
    else
        layer.setLoopMode(p, next);
}

QString loopModeName(LoopMode m) {
    switch (m) {
    case LoopMode::off: return QStringLiteral("Play Once");
    case LoopMode::loop: return QStringLiteral("Repeat");
    case LoopMode::pingPong: return QStringLiteral("Back and Forth");
    case LoopMode::continue_: return QStringLiteral("Continue Forever");
    }
    return {};
}

// The pointers are to string literals, so they stay valid and callers must not free them.
const char* loopModeIcon(LoopMode m) {
    switch (m) {
    case LoopMode::off: return "arrow.right.to.line";
    case LoopMode::loop: return "repeat";
    case LoopMode::pingPong: return "arrow.left.arrow.right";
    case LoopMode::continue_: return "infinity";
    }
    return "";
}

QString loopModeTip(LoopMode m) {
    return QStringLiteral("After the last keyframe: ") + loopModeName(m) + QStringLiteral(". Click to change.");
}

} // namespace orvane
