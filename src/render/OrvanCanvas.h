#pragma once
// Drawing one frame: the layers of a frame snapshot in art space (line, comet, pen head,
// hot core), the whole frame with background and screen look, and the export frame.
//
// Lines are not stroked through QPainter's path stroker, which is very slow for long
// self-crossing wide polylines. Each stroke is rasterised here instead: every segment
// is a round-capped capsule whose antialiased coverage is merged by maximum into a
// coverage buffer, so a stroke covers the union of its segments exactly once (a line
// that crosses itself at opacity 0.5 is no darker where it crosses). The finished
// stroke is then blended at its opacity into a scratch image limited to the layer's
// bounds, which is drawn into the painter once per layer. Joins are therefore always
// round.

#include "Frame.h"
#include "Placement.h"
#include "model/Geometry.h"
#include "model/ScreenLook.h"

#include <QImage>

#include <vector>

class QPainter;

namespace orvane {

class ProjectModel;

// Render surfaces larger than this on a side are refused rather than allocated.
inline constexpr int kMaxRenderSide = 16384;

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
void drawLayer(QPainter& ctx, const ViewMap& map, const LayerFrame& lf, const ScreenLook& look, Size art,
               bool core, int threads = 0);

// drawLayer with core false into ctx and with core true into coreCtx, in one walk over
// the layer's geometry where both are plain premultiplied images of one size painted
// over alike (the core's coverage may then differ from drawLayer's by a rounding);
// otherwise simply the two calls.
void drawLayerWithCore(QPainter& ctx, QPainter& coreCtx, const ViewMap& map, const LayerFrame& lf,
                       const ScreenLook& look, Size art, int threads = 0);

// Draws a whole frame onto a surface of `size` surface units: background, then the
// layers, through the screen look when it is active.
void renderFrame(QPainter& ctx, Size size, const FrameData& frame);

// The project at `time` with its screen look, rendered at the export size into a
// premultiplied ARGB image cleared to transparent before drawing. A null image when the
// export size is outside 1...kMaxRenderSide on a side or cannot be allocated.
QImage renderExportFrame(ProjectModel& project, double time);

// A frame snapshot rendered as the export renders it, at w x h pixels, into `image`
// (remade when it is not a premultiplied ARGB image of that size held by nobody else).
// False, with `image` null, when the size is outside 1...kMaxRenderSide or cannot be had.
bool renderExportFrame(const FrameData& frame, int w, int h, QImage& image);

} // namespace orvane
