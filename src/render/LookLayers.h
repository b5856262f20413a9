#pragma once
// The look's passes as offscreen layers composited by QPainter, for the painters the
// per-pixel sweep cannot draw into: a widget, a transformed, clipped or translucent one.

#include "Look.h"

namespace orvane {

// Grain tiles beyond this many a frame only come from a degenerate map scale.
inline constexpr double kMaxGrainTiles = 1 << 20;

// The plan's passes drawn into ctx, each as a layer of the surface at `density` device
// pixels a surface unit (so that compositing it back is pixel for pixel).
void renderScreenLayers(QPainter& ctx, Size size, double density, const ScreenPlan& plan, const DrawLines& drawLines,
                        int blurThreads);

} // namespace orvane
