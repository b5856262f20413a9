/*
 * Composites the passes of a ScreenPlan into a painter, from the blurred glow up to the grain. The
 * line drawing is rendered once into an offscreen image that serves the two glow blurs and the
 * main pass, while the hot cores get an image of their own. Glow and cores add light, and the
 * scanlines and vignette then darken what lies beneath. The grain comes last, so its overlay and
 * screen blends act on the finished picture and the passes cannot be reordered.
 */
#include "LookLayers.h"

#include "model/Numeric.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Draws a finished layer into ctx with a blend mode and opacity, leaving ctx's own
// settings as they were.
void composite(QPainter& ctx, const QImage& layer, QPainter::CompositionMode mode, double opacity) {
    // Written as a negated comparison so that a NaN opacity is skipped along with zero and
    // negative ones.
    if (layer.isNull() || !(opacity > 0)) return;
    ctx.save();
    ctx.setCompositionMode(mode);
    // Multiplies into the painter's own opacity: a caller at 0.5 and a pass at 0.6 give 0.3.
    ctx.setOpacity(ctx.opacity() * std::min(opacity, 1.0));
    ctx.drawImage(QPointF(0, 0), layer);
    ctx.restore();
}

// An offscreen layer covering the surface, transparent, at the surface's pixel density.
QImage makeLayer(const QSize& pixels, double density) {
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.setDevicePixelRatio(density);
    img.fill(Qt::transparent);
    return img;
}

QImage drawnLayer(const QSize& pixels, double density, const DrawLines& drawLines, bool core) {
    QImage img = makeLayer(pixels, density);
    if (img.isNull() || !drawLines) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawLines(p, core);
    p.end();
    return img;
}

} // namespace

void renderScreenLayers(QPainter& ctx, Size size, double density, const ScreenPlan& plan, const DrawLines& drawLines,
                        int blurThreads) {
    const double w = size.width, h = size.height;
    // Rounded up so that a partly covered last column or row still has pixels: 33.3 units at
    // density 2 give 67, not 66.
    const QSize pixels(saturatingTrunc<int>(std::ceil(w * density)), saturatingTrunc<int>(std::ceil(h * density)));

    // The glow and main passes show the same lines: draw them once.
    const QImage lines = drawnLayer(pixels, density, drawLines, false);
    if (plan.glow) {
        // Plan radii are in surface units, but the blur works on the layer's pixels, hence the
        // density factor.
        composite(ctx, blurred(lines, plan.wideRadius * density, blurThreads), QPainter::CompositionMode_Plus,
                  plan.wideOpacity);
        composite(ctx, blurred(lines, plan.tightRadius * density, blurThreads), QPainter::CompositionMode_Plus,
                  plan.tightOpacity);
    }
    composite(ctx, lines, QPainter::CompositionMode_SourceOver, plan.mainOpacity);
    if (plan.core)
        composite(ctx, drawnLayer(pixels, density, drawLines, true), QPainter::CompositionMode_Plus,
                  plan.coreOpacity);

    if (plan.scanlines && std::isfinite(plan.scanStep)) {
        QPainterPath path;
        // Each row is placed by multiplication, so rounding does not build up down the surface.
        // With a step of 4 and a height of 10 the rows start at 0, 4 and 8, each 1.8 high.
        for (long long i = 0;; ++i) {
            const double y = static_cast<double>(i) * plan.scanStep;
            if (!(y < h)) break;
            path.addRect(QRectF(0, y, w, 0.45 * plan.scanStep));
        }
        ctx.save();
        ctx.setRenderHint(QPainter::Antialiasing);
        ctx.setOpacity(ctx.opacity() * plan.scanOpacity);
        ctx.fillPath(path, Qt::black);
        ctx.restore();
    }

    if (plan.vignette) {
        // The radius is half the diagonal, so full strength falls on the corners. On 800 by 600 it
        // is 500, and the middle stays clear out to 175.
        QRadialGradient g(QPointF(w / 2, h / 2), 0.5 * std::hypot(w, h));
        g.setColorAt(0.35, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(plan.vignetteOpacity)));
        ctx.save();
        ctx.setRenderHint(QPainter::Antialiasing);
        ctx.fillRect(QRectF(0, 0, w, h), g);
        ctx.restore();
    }

    const double T = plan.grainTileSize, ox = plan.grainX, oy = plan.grainY;
    if (plan.grain && T > 0 && std::isfinite(T) &&
        std::ceil((w - ox) / T) * std::ceil((h - oy) / T) <= kMaxGrainTiles) {
        // One tiling serves both grain passes.
        QImage grain = makeLayer(pixels, density);
        if (!grain.isNull()) {
            const QImage& tile = GrainTiles::images()[plan.grainTile];
            QPainter p(&grain);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Tiles are drawn half a unit larger than their spacing, so that neighbours overlap
            // and no seam shows.
            for (long long j = 0; oy + double(j) * T < h; ++j)
                for (long long i = 0; ox + double(i) * T < w; ++i)
                    p.drawImage(QRectF(ox + double(i) * T, oy + double(j) * T, T + 0.5, T + 0.5), tile);
            p.end();
            composite(ctx, grain, QPainter::CompositionMode_Overlay, plan.grainOverlay);
            composite(ctx, grain, QPainter::CompositionMode_Screen, plan.grainScreen);
        }
    }
}

} // namespace orvane
