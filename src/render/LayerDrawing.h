#pragma once
// Drawing the layers of a frame snapshot in art space: the line in its colour mode,
// dimmed by age under an afterglow, its comet and pen head, and the thin white hot core
// the look adds; the rules those follow (afterglow levels and segments, rainbow chunks,
// where a point lands). The strokes go through the stroke rasteriser.

#include "Frame.h"
#include "LightMask.h"
#include "Placement.h"
#include "model/Geometry.h"
#include "model/ScreenLook.h"

#include <vector>

class QPainter;

namespace orvane {

// Afterglow brightness of curve point i in 41 steps, 0...40 (40 = full brightness):
// 40 when the look has no afterglow or the point was drawn at or after lf.now.
int afterglowLevel(const LayerFrame& lf, const ScreenLook& look, int i);

// One stretch of a drawn piece at one afterglow level: points s...e-1 at brightness f.
struct GlowSegment {
    int s = 0;
    int e = 0;
    double f = 1;
    friend bool operator==(const GlowSegment&, const GlowSegment&) = default;
};

// The piece a...b-1 cut where its afterglow level changes (levels sampled every
// n / 400 points); neighbouring segments share their boundary point. Without afterglow
// the whole piece at f = 1.
std::vector<GlowSegment> afterglowSegments(const LayerFrame& lf, const ScreenLook& look, int a, int b);

// Points per rainbow chunk for a curve of n points: n / 140, at least 1.
int rainbowChunk(int n);

// Where curve point i lands on the surface: the layer's placement, the curved glass of
// the look (when on) and the map.
Point placePoint(const LayerFrame& lf, const ViewMap& map, const ScreenLook& look, Size art, Point curvePoint);

// Draws one layer into ctx. core false: the line, its comet and pen head; core true:
// only the thin white hot core. The painter's state is left as it was; its opacity
// multiplies the layer's. Large layers are rasterised in bands of rows on up to
// `threads` workers (0: one per core); the pixels are the same for any count.
// With `marks`, the tiles the strokes reach are marked there (or `complete` cleared where
// the painter does not allow that).
void drawLayer(QPainter& ctx, const ViewMap& map, const LayerFrame& lf, const ScreenLook& look, Size art,
               bool core, int threads = 0, LightMarks* marks = nullptr);

// drawLayer with core false into ctx and with core true into coreCtx, in one walk over
// the layer's geometry where ctx is over a plain premultiplied image and coreCtx over an
// alpha-only image (Format_Alpha8: the core is white, so its premultiplied channels all
// equal its alpha) of the same size, both painted over alike (the core's coverage may
// then differ from drawLayer's by a rounding); otherwise simply the two calls.
void drawLayerWithCore(QPainter& ctx, QPainter& coreCtx, const ViewMap& map, const LayerFrame& lf,
                       const ScreenLook& look, Size art, int threads = 0, LightMarks* marks = nullptr);

} // namespace orvane
