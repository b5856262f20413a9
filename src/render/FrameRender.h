#pragma once
// Drawing one whole frame: the background, then the layers, through the screen look
// when it is active.

#include "Frame.h"
#include "model/Geometry.h"

#include <atomic>

class QPainter;

namespace orvane {

// Draws a whole frame onto a surface of `size` surface units: background, then the
// layers, through the screen look when it is active. Once `stop` (if given) is set, the
// layers not yet begun are left out: a frame no one will look at ends soon.
void renderFrame(QPainter& ctx, Size size, const FrameData& frame, const std::atomic<bool>* stop = nullptr);

} // namespace orvane
