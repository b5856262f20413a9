#pragma once
// The screen look's compositing: glow, main, hot-core, scanline, vignette and grain
// passes over the layers of one frame, with a per-frame flicker. Its parts have files of
// their own (the random stream and grain tiles, the blur, the per-pixel kernels, where
// there is light); this header brings in the ones its callers use.

#include "Blur.h"
#include "GrainTiles.h"
#include "LightMask.h"
#include "PixelKernels.h"
#include "Placement.h"
#include "model/Geometry.h"
#include "model/ScreenLook.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;

namespace orvane {

// What renderScreen does for one frame: which passes run, their blur radii (surface
// units), opacities and the grain placement. Pure: the same look, scale and frame index
// always give the same plan.
struct ScreenPlan {
    double flicker = 1; // F, the factor on the glow, main and core passes

    bool glow = false;
    double wideRadius = 0, wideOpacity = 0;   // wide glow: blur radius and opacity (F included)
    double tightRadius = 0, tightOpacity = 0; // tight glow
    double mainOpacity = 1;

    bool core = false;
    double coreOpacity = 0;

    bool scanlines = false;
    double scanStep = 0;    // rows of height 0.45 × step start at 0, step, 2·step, …
    double scanOpacity = 0;

    bool vignette = false;
    double vignetteOpacity = 0; // black at the rim

    bool grain = false;
    int grainTile = 0;          // index into GrainTiles::images()
    double grainTileSize = 0;   // T, the side of one tile
    double grainX = 0, grainY = 0; // offset of the first tile, each in (-T, 0]
    double grainOverlay = 0, grainScreen = 0; // opacities of the two grain passes

    friend bool operator==(const ScreenPlan&, const ScreenPlan&) = default;
};

// The plan of one frame; k is the surface units per art unit.
ScreenPlan planScreen(const ScreenLook& look, double k, long long frameIndex);

// Draws every layer of the frame into the painter it is given (already set up for the
// surface: surface units, antialiased); `core` asks for the thin white hot-core lines.
using DrawLines = std::function<void(QPainter&, bool core)>;

// Draws every layer's lines into the first painter and, given a second (set up alike),
// their hot cores into it in the same go: what DrawLines draws with core false and true.
// The tiles the drawing reaches are marked in `marks`, or its `complete` cleared.
using DrawLinesAndCores = std::function<void(QPainter& lines, QPainter* cores, LightMarks& marks)>;

// Composites one frame's layers through the look into ctx, whose surface is `size`
// surface units; only map.k is used. The background is filled already, or given as
// `background` to be filled here (into a plain image, laid by the sweep under its passes);
// it is not tinted, blurred or flickered. `blurThreads` as for blurred(); the pixels are the same
// for any count. Into a plain premultiplied image painted at full opacity, unclipped and
// only scaled, every pass after the line drawing is computed per pixel in one sweep, the
// lines and cores drawn by `drawBoth` when given; other painters get the passes as
// QPainter layers. Where `drawBoth` marks everything it draws, the pictures need not be
// looked at for where the light is.
void renderScreen(QPainter& ctx, Size size, const ViewMap& map, const ScreenLook& look,
                  long long frameIndex, const DrawLines& drawLines, int blurThreads = 0,
                  const DrawLinesAndCores& drawBoth = {}, const QColor* background = nullptr);

} // namespace orvane
