/*
 * Paints a frame snapshot in one of two ways. Without an active look, the background is filled and
 * each layer goes straight into the painter; with one, renderScreen takes over and gets the
 * background and two callbacks that draw the layers. Both callbacks test the stop flag before each
 * layer, so a layer once begun is finished.
 */
#include "FrameRender.h"

#include "Background.h"
#include "LayerDrawing.h"
#include "Look.h"
#include "model/Numeric.h"

#include <QColor>
#include <QPainter>

namespace orvane {

void renderFrame(QPainter& ctx, Size size, const FrameData& frame, const std::atomic<bool>* stop) {
    const double w = size.width, h = size.height;
    const ViewMap map = ViewMap::forSurface(w, h);

    const RGBA& bg = frame.background;
    const QColor background = QColor::fromRgbF(float(clamp01(bg.r)), float(clamp01(bg.g)), float(clamp01(bg.b)),
                                               float(clamp01(bg.a)));
    // With a look, the background goes in with the look's passes (filled first where
    // they cannot lay it themselves).
    if (!frame.look.active()) fillBackground(ctx, size, background);

    // Relaxed order is enough, because the flag carries no other data: seeing it late only means
    // that some more layers are drawn.
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    const auto drawAll = [&](QPainter& p, bool core) {
        for (const LayerFrame& lf : frame.layers) {
            if (stopped()) return;
            drawLayer(p, map, lf, frame.look, frame.art, core);
        }
    };
    const auto drawBoth = [&](QPainter& lines, QPainter* cores, LightMarks& marks) {
        for (const LayerFrame& lf : frame.layers) {
            if (stopped()) return;
            if (cores)
                drawLayerWithCore(lines, *cores, map, lf, frame.look, frame.art, 0, &marks);
            else
                drawLayer(lines, map, lf, frame.look, frame.art, false, 0, &marks);
        }
    };
    if (frame.look.active())
        renderScreen(ctx, size, map, frame.look, frame.frameIndex, drawAll, 0, drawBoth, &background);
    else
        drawAll(ctx, false);
}

} // namespace orvane
