#pragma once
// Drawing one whole frame: the background, then the layers, through the screen look
// when it is active.

#include "Frame.h"
#include "model/Geometry.h"

class QPainter;

namespace orvane {

// Draws a whole frame onto a surface of `size` surface units: background, then the
// layers, through the screen look when it is active.
void renderFrame(QPainter& ctx, Size size, const FrameData& frame);

} // namespace orvane
