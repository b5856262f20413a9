/*
 * Strokes a layer in device pixels. drawStrokes places the drawn points in a per-thread buffer,
 * finds their bounds and records the strokes with their shading in a StrokeList; pixels change
 * only when paintInBands runs at the end. The afterglow helpers turn a point's age into a
 * brightness level and cut the line into segments of one level, for line and core alike. drawLayer
 * draws either the line or the core, while drawLayerWithCore does both in one walk if the two
 * images allow it and otherwise makes two calls.
 */
#include "LayerDrawing.h"

#include "Parallel.h"
#include "StrokeRaster.h"
#include "model/Animation.h"
#include "model/Guides.h"
#include "model/Numeric.h"
#include "model/Presets.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace orvane {

// --- Pure helpers ------------------------------------------------------------------

namespace {

// Look strengths up to this count as off, which also keeps the division by the afterglow in
// afterglowLevel away from zero.
constexpr double kOn = 0.001;
constexpr int kLevels = 40;

double valueOr(const LayerState& s, Param p, double fallback) {
    const double* v = s.v.find(p);
    return v ? *v : fallback;
}

bool afterglowOn(const ScreenLook& look) { return look.on && look.afterglow > kOn; }

RGBA white() { return {1, 1, 1, 1}; }

} // namespace

// Inverts the clip's ease to find when the pen reached the point, then halves the brightness above
// the fadeTo floor for each look.afterglow of age. With fadeTo 0.2 and an age of one afterglow,
// 0.2 + 0.8 * 0.5 = 0.6, which is level 24.
int afterglowLevel(const LayerFrame& lf, const ScreenLook& look, int i) {
    if (!afterglowOn(look)) return kLevels;
    const int n = static_cast<int>(lf.pts->size());
    const double u = clamp01((static_cast<double>(i) + 0.5) / std::max(n, 1));
    const double p = easeInverse(lf.clipEase, u);
    // A clip of zero or negative length counts as 1e-6 long, so later points are never dated
    // before earlier ones.
    const double drawnAt = lf.clipStart + p * std::max(1e-6, lf.clipEnd - lf.clipStart);
    const double age = lf.now - drawnAt;
    // The negated test also sends a NaN age to full brightness.
    if (!(age > 0)) return kLevels;
    const double f = clamp01(look.fadeTo);
    const double b = f + (1 - f) * std::exp2(-age / look.afterglow);
    return static_cast<int>(std::clamp<long long>(saturatingRound<long long>(kLevels * b, kLevels), 0, kLevels));
}

std::vector<GlowSegment> afterglowSegments(const LayerFrame& lf, const ScreenLook& look, int a, int b) {
    std::vector<GlowSegment> out;
    if (!afterglowOn(look)) {
        out.push_back({a, b, 1.0});
        return out;
    }
    const int n = static_cast<int>(lf.pts->size());
    const int step = n >= 400 ? n / 400 : 1;
    int cur = afterglowLevel(lf, look, a);
    int segStart = a;
    // A 64-bit counter, since adding the step near the top of the int range would overflow.
    for (long long i = static_cast<long long>(a) + step; i < b; i += step) {
        const int L = afterglowLevel(lf, look, static_cast<int>(i));
        if (L != cur) {
            // The segment takes in point i, and the next one starts at it, so no gap opens: a
            // change found at i = 6 gives 0...6 and then 6 onwards.
            out.push_back({segStart, static_cast<int>(std::min<long long>(i + 1, b)), cur / double(kLevels)});
            segStart = static_cast<int>(i);
            cur = L;
        }
    }
    out.push_back({segStart, b, cur / double(kLevels)});
    return out;
}

int rainbowChunk(int n) { return n >= 140 ? n / 140 : 1; }

Point placePoint(const LayerFrame& lf, const ViewMap& map, const ScreenLook& look, Size art, Point c) {
    const LayerXf xf(lf.state);
    Point p = xf.apply(c);
    if (look.on && look.curve > kOn) {
        const double hx = art.width / 2, hy = art.height / 2;
        if (hx > 0 && hy > 0) {
            // The pull towards the origin grows with the distance from it. At curve 1 on 1080 x
            // 1080 art, the point (540, 540) is divided by 1.32 and lands near (409, 409).
            const double s = 1 / (1 + 0.16 * look.curve * ((p.x / hx) * (p.x / hx) + (p.y / hy) * (p.y / hy)));
            p = {p.x * s, p.y * s};
        }
    }
    return map.apply(p);
}

namespace {

// A painter whose strokes can blend straight into the image behind it: an image of
// `format` (a plain premultiplied one for lines, one byte a pixel for cores) painted over
// normally, unclipped.
QImage* directImage(QPainter& ctx, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QPaintDevice* device = ctx.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    // The cast relies on the device type tested above.
    auto* img = static_cast<QImage*>(device);
    const bool direct = img->format() == format && ctx.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        !ctx.hasClipping();
    return direct ? img : nullptr;
}

// drawLayer; with coreCtx (a direct painter over a one-byte image of ctx's size, mapped
// alike), the hot core goes into that one in the same walk over the geometry as the line.
void drawStrokes(QPainter& ctx, QPainter* coreCtx, const ViewMap& map, const LayerFrame& lf, const ScreenLook& look,
                 Size art, bool core, int threads, LightMarks* marks) {
    const std::vector<Point>& pts = *lf.pts;
    const int n = static_cast<int>(std::min<std::size_t>(pts.size(), INT32_MAX));
    const int end = std::min(lf.end, n);
    const int start = std::max(lf.start, 0);
    const double op = clamp01(valueOr(lf.state, Param::opacity, 100) / 100);
    // The difference is taken in 64 bits so that extreme ranges cannot overflow. From here on
    // there are at least two points, which the use of dev[0] below depends on.
    if (static_cast<long long>(end) - start < 2 || op <= 0) return;
    QPaintDevice* device = ctx.device();
    if (!device) return;

    // Everything is stroked in device pixels; the surface-to-device transform's scale
    // turns widths and radii into pixels.
    const QTransform T = ctx.deviceTransform();
    // The square root of the determinant ignores rotation and averages uneven scales: 2 by 8 gives
    // 4.
    const double scale = std::sqrt(std::abs(T.m11() * T.m22() - T.m12() * T.m21()));
    const double alpha0 = clamp01(ctx.opacity()) * op;
    const bool glow = afterglowOn(look);

    const auto toDevice = [&](Point s) {
        const QPointF d = T.map(QPointF(s.x, s.y));
        return DevicePoint{d.x(), d.y()};
    };
    const auto place = [&](Point c) { return placePoint(lf, map, look, art, c); };

    // The drawn points placed as placePoint places them, with the layer's placement
    // worked out once, in parallel for long lines.
    // Kept between calls of this thread: a long line's points are not allocated and
    // faulted in afresh for every layer and pass.
    static thread_local std::vector<DevicePoint> devStore;
    // Workers must write through this reference. Naming devStore inside the job would give each
    // worker thread its own, empty vector.
    std::vector<DevicePoint>& dev = devStore;
    // dev[0] is curve point `start`, not point 0; paintInBands is given `start` for that reason.
    dev.resize(static_cast<std::size_t>(end - start));
    {
        const LayerXf xf(lf.state);
        // This test and the formula below must stay in step with placePoint, which places the
        // gradient's anchors; otherwise colours would drift against the line.
        const bool curved = look.on && look.curve > kOn && art.width / 2 > 0 && art.height / 2 > 0;
        const double hx = art.width / 2, hy = art.height / 2;
        // Up to a pure scale the transform has no cross terms, so x and y can be mapped separately
        // without a call to T.map.
        const bool plain = T.type() <= QTransform::TxScale;
        const double m11 = T.m11(), m22 = T.m22(), tdx = T.dx(), tdy = T.dy();
        constexpr int kJob = 8192;
        const int count = end - start;
        // Each job writes its own stretch of dev, so no locking is needed. 20000 points make three
        // jobs but stay on one thread; `threads` counts only above 32768 points.
        parallelFor((count + kJob - 1) / kJob, count > 4 * kJob ? threads : 1, [&](int j) {
            const int i0 = start + j * kJob, i1 = std::min(end, i0 + kJob);
            for (int i = i0; i < i1; ++i) {
                Point p = xf.apply(pts[static_cast<std::size_t>(i)]);
                if (curved) {
                    const double f =
                        1 / (1 + 0.16 * look.curve * ((p.x / hx) * (p.x / hx) + (p.y / hy) * (p.y / hy)));
                    p = {p.x * f, p.y * f};
                }
                const Point sp = map.apply(p);
                dev[static_cast<std::size_t>(i - start)] =
                    plain ? DevicePoint{m11 * sp.x + tdx, m22 * sp.y + tdy} : toDevice(sp);
            }
        });
    }

    const double lw = std::max(valueOr(lf.state, Param::strokeWidth, 3) * map.k, 0.25);
    const double coreWidth = std::max(0.36 * lw, 0.35);
    const double headR =
        std::max(1.5, (0.6 * lf.headAlpha + 0.4) * map.k * valueOr(lf.state, Param::penSize, 14) / 2);
    // The comet's width is bounded by its value at u = 1, which is 2.4 line widths at full fade. A
    // reach that is too small would cut strokes off at the edge of the box.
    double reach = core ? coreWidth / 2 : std::max(lw, (0.4 + 2 * std::max(lf.cometFade, 0.0)) * lw) / 2;
    if (!core && lf.headAlpha > 0) reach = std::max(reach, headR);
    // For very thin lines the core is the wider one: at lw 0.25 it is still 0.35.
    if (coreCtx) reach = std::max(reach, coreWidth / 2);
    const double alphaCore = coreCtx ? clamp01(coreCtx->opacity()) * op : 0;
    reach = reach * scale + 2;

    // The scratch surface: the drawn points' bounds, widened by the widest mark, within
    // the device.
    double minX = dev[0].x, maxX = dev[0].x, minY = dev[0].y, maxY = dev[0].y;
    // Points that are not finite are left out. A bound that starts out non-finite because of
    // dev[0] is replaced by the first finite point.
    for (const DevicePoint& p : dev) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        minX = std::isfinite(minX) ? std::min(minX, p.x) : p.x;
        maxX = std::isfinite(maxX) ? std::max(maxX, p.x) : p.x;
        minY = std::isfinite(minY) ? std::min(minY, p.y) : p.y;
        maxY = std::isfinite(maxY) ? std::max(maxY, p.y) : p.y;
    }
    const double devW = device->width(), devH = device->height();
    // Clamping comes before the cast, because converting a double outside the int range is
    // undefined.
    const int x0 = static_cast<int>(clampTo(std::floor(minX - reach), 0, devW));
    const int y0 = static_cast<int>(clampTo(std::floor(minY - reach), 0, devH));
    const int x1 = static_cast<int>(clampTo(std::ceil(maxX + reach), 0, devW));
    const int y1 = static_cast<int>(clampTo(std::ceil(maxY + reach), 0, devH));
    if (x1 <= x0 || y1 <= y0) return;

    // Into a plain premultiplied image painted over normally the strokes blend in place;
    // otherwise into a scratch image that is then drawn with the painter's settings.
    // Blending over is associative, so both give the same picture.
    QImage* target = directImage(ctx);
    const bool direct = target != nullptr;
    QImage scratch;
    std::uint32_t* bits = nullptr;
    std::uint8_t* coreBits = nullptr;
    qsizetype stride = 0, coreStride = 0;
    if (direct) {
        // Counted in pixels of four bytes, whereas the core's stride below is in bytes, one per
        // pixel.
        stride = target->bytesPerLine() / 4;
        bits = reinterpret_cast<std::uint32_t*>(target->bits()) + y0 * stride + x0;
        if (coreCtx) {
            // Not tested for null: drawLayerWithCore passes coreCtx only when both painters have
            // passed directImage, so a core also never reaches the scratch branch.
            QImage* coreImage = directImage(*coreCtx, QImage::Format_Alpha8);
            coreStride = coreImage->bytesPerLine();
            coreBits = coreImage->bits() + y0 * coreStride + x0;
        }
    } else {
        // Strokes in the scratch image reach the device only through drawImage, so their tiles are
        // not marked and the marks cannot be relied on as complete.
        if (marks) marks->complete = false;
        scratch = QImage(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
        if (scratch.isNull()) return;
        scratch.fill(Qt::transparent);
        stride = scratch.bytesPerLine() / 4;
        bits = reinterpret_cast<std::uint32_t*>(scratch.bits());
    }
    static thread_local StrokeList strokeStore;
    StrokeList& painter = strokeStore;
    // The list outlives the call, so it has to be reset before the first stroke is recorded.
    painter.reset(scale);
    const auto pieces = runs(start, end, lf.sub);

    if (core) {
        Shading s;
        s.a = white();
        for (const auto& [a, b] : pieces) {
            if (b - a < 2) continue;
            for (const GlowSegment& g : afterglowSegments(lf, look, a, b)) {
                // A level change at a piece's last point leaves a segment of one point, which has
                // no line to draw.
                if (g.e - g.s < 2) continue;
                painter.polyline(g.s, g.e, coreWidth);
                // Squaring makes the core fade faster than the line: at level 20 the line has half
                // its strength and the core a quarter.
                painter.finish(s, alpha0 * g.f * g.f);
            }
        }
    } else {
        // The line.
        if (lf.colorMode == ColorMode::rainbow) {
            const int chunk = rainbowChunk(n);
            for (const auto& [a, b] : pieces) {
                if (b - a < 2) continue;
                const int last = b - 1;
                for (int i = a; i < last; i += chunk) {
                    const int j = static_cast<int>(std::min<long long>(static_cast<long long>(i) + chunk, last));
                    Shading s;
                    // The hue follows the place on the whole curve, not on the drawn part, so
                    // colours do not stretch as the line grows. Of 1000 points, the chunk starting
                    // at 245 has hue 0.245 however much is drawn.
                    s.a = look.tinted(hsbColor(static_cast<double>(i) / n, 0.85, 0.95, 1));
                    // Point j belongs to this chunk and also starts the next, so the chunks join
                    // up.
                    painter.polyline(i, j + 1, lw);
                    painter.finish(s, alpha0 * (glow ? afterglowLevel(lf, look, i) / double(kLevels) : 1.0));
                    // Leaves before i += chunk could overflow.
                    if (static_cast<long long>(i) + chunk > INT32_MAX) break;
                }
            }
        } else {
            Shading s;
            s.a = lf.colorA;
            s.b = lf.colorB;
            if (lf.colorMode == ColorMode::linear || lf.colorMode == ColorMode::radial) {
                // Bounds of the whole curve rather than the drawn range, so the gradient stays
                // still while the line is being drawn.
                const Rect bounds = orvanBounds(pts);
                if (lf.colorMode == ColorMode::linear) {
                    s.kind = Shading::linear;
                    const DevicePoint p0 = toDevice(place({bounds.x, bounds.y}));
                    const DevicePoint p1 = toDevice(place({bounds.x + bounds.width, bounds.y + bounds.height}));
                    s.x0 = p0.x, s.y0 = p0.y, s.x1 = p1.x, s.y1 = p1.y;
                } else {
                    s.kind = Shading::radial;
                    const DevicePoint c =
                        toDevice(place({bounds.x + bounds.width / 2, bounds.y + bounds.height / 2}));
                    s.x0 = c.x, s.y0 = c.y;
                    // Bounds of 100 x 50 give a radius of 60 in curve space, then scaled to device
                    // pixels. A negative layer scale must not make the radius negative.
                    s.radius = std::max(bounds.width, bounds.height) * 0.6 * std::abs(LayerXf(lf.state).sc) *
                               map.k * scale;
                }
            }
            if (glow) {
                for (const auto& [a, b] : pieces) {
                    if (b - a < 2) continue;
                    // Segments differ in brightness, so each is finished with its own alpha
                    // instead of joining one path.
                    for (const GlowSegment& g : afterglowSegments(lf, look, a, b)) {
                        if (g.e - g.s < 2) continue;
                        painter.polyline(g.s, g.e, lw, coreCtx ? coreWidth : 0);
                        painter.finish(s, alpha0 * g.f, true);
                        if (coreCtx) painter.finishCore(alphaCore * g.f * g.f);
                    }
                }
            } else {
                // All pieces as one path, stroked once (the core piece by piece).
                for (const auto& [a, b] : pieces) {
                    if (b - a < 2) continue;
                    painter.polyline(a, b, lw, coreCtx ? coreWidth : 0);
                    if (coreCtx) painter.finishCore(alphaCore);
                }
                painter.finish(s, alpha0);
            }
        }
        // The rainbow's chunks do not follow the core's segments: its core has a walk
        // of its own.
        if (coreCtx && lf.colorMode == ColorMode::rainbow) {
            for (const auto& [a, b] : pieces) {
                if (b - a < 2) continue;
                for (const GlowSegment& g : afterglowSegments(lf, look, a, b)) {
                    if (g.e - g.s < 2) continue;
                    // Line width 0, as the line itself has already been stroked in chunks above.
                    painter.polyline(g.s, g.e, 0, coreWidth);
                    painter.finishCore(alphaCore * g.f * g.f);
                }
            }
        }

        // The comet: a streak of single segments growing brighter and wider towards
        // the pen, never bridging two stamp outlines.
        if (lf.cometFrom && lf.cometFade > 0) {
            // The streak may begin before the first point still drawn, and dev holds nothing
            // before `start`.
            const int from = std::max(*lf.cometFrom, start);
            const int last = end - 1;
            if (static_cast<long long>(end) - from >= 2) {
                Shading s;
                s.a = white();
                for (int i = from; i < last; ++i) {
                    // With outlines of 4 points, the segment from point 3 to point 4 would join
                    // two of them.
                    if (lf.sub > 0 && (static_cast<long long>(i) + 1) % lf.sub == 0) continue;
                    const double u = static_cast<double>(i - from) / (last - from);
                    painter.segment(i, (0.4 + 2 * u * lf.cometFade) * lw);
                    // Halfway along at full fade, u = 0.5 gives a width of 1.4 lw and a strength
                    // of 0.06 + 0.9 * 0.25 = 0.285.
                    painter.finish(s, alpha0 * (0.06 + 0.9 * u * u) * lf.cometFade);
                }
            }
        }

        // The pen head at the newest drawn point.
        if (lf.headAlpha > 0) {
            Shading s;
            s.a = white();
            painter.disc(end - 1, headR);
            painter.finish(s, alpha0 * lf.headAlpha);
        }
    }

    paintInBands(painter, dev, start, bits, stride, coreBits, coreStride, x0, y0, x1 - x0, y1 - y0, threads,
                 direct ? marks : nullptr);
    if (direct) return;
    // The layer's strokes carry the painter's opacity already: draw the scratch at 1,
    // pixel for pixel.
    ctx.save();
    // Under the reset transform the painter still counts in logical units: at a pixel ratio of 2,
    // device column 100 is x = 50.
    const double dpr = device->devicePixelRatio() > 0 ? device->devicePixelRatio() : 1.0;
    ctx.resetTransform();
    ctx.setOpacity(1);
    scratch.setDevicePixelRatio(dpr);
    ctx.drawImage(QPointF(x0 / dpr, y0 / dpr), scratch);
    ctx.restore();
}

} // namespace

void drawLayer(QPainter& ctx, const ViewMap& map, const LayerFrame& lf, const ScreenLook& look, Size art,
               bool core, int threads, LightMarks* marks) {
    drawStrokes(ctx, nullptr, map, lf, look, art, core, threads, marks);
}

void drawLayerWithCore(QPainter& ctx, QPainter& coreCtx, const ViewMap& map, const LayerFrame& lf,
                       const ScreenLook& look, Size art, int threads, LightMarks* marks) {
    const QImage* a = directImage(ctx);
    const QImage* b = directImage(coreCtx, QImage::Format_Alpha8);
    // Size and transform must match because one set of placed points and one pixel box serve both
    // images.
    if (a && b && a->size() == b->size() && ctx.deviceTransform() == coreCtx.deviceTransform()) {
        drawStrokes(ctx, &coreCtx, map, lf, look, art, false, threads, marks);
        return;
    }
    drawLayer(ctx, map, lf, look, art, false, threads, marks);
    drawLayer(coreCtx, map, lf, look, art, true, threads, marks);
}

} // namespace orvane
