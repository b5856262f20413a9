#pragma once
// The loop-mode button of a key row: its cycle, names, icons and help tip. A colour
// track never offers "continue", and off is stored as no entry at all.

#include "model/Enums.h"
#include "model/Param.h"

#include <QString>

namespace orvane {

class LayerModel;

// The mode after `current` in off, loop, pingPong, continue (continue left out for a
// colour parameter; a mode not in the list counts as off).
LoopMode nextLoopMode(LoopMode current, bool isColorParam);
// The button's action: the next mode stored for p, or the entry removed for off.
void cycleLoopMode(LayerModel& layer, Param p);

// "Play Once", "Repeat", "Back and Forth", "Continue Forever".
QString loopModeName(LoopMode m);
// The symbol names of the icon table: "arrow.right.to.line", "repeat",
// "arrow.left.arrow.right", "infinity".
const char* loopModeIcon(LoopMode m);
// "After the last keyframe: Repeat. Click to change."
QString loopModeTip(LoopMode m);

} // namespace orvane
