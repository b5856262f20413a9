#include "Look.h"

#include "Background.h"
#include "LightMask.h"
#include "LookLayers.h"
#include "Parallel.h"
#include "SweepKernels.h"
#include "model/Numeric.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace orvane {

namespace {

constexpr double kOn = 0.001;

// Where the pixels of a row (or column) read a glow plane, kept between frames: they
// change only with the size and the shrinking.
struct Stretch {
    int n = -1, d = 0, samples = 0;
    std::vector<Lerp> at;
    std::vector<GlowQuad> quads;       // `at` by fours, for rows only
    std::vector<GlowSixteen> sixteens; // and by sixteens
};

const Stretch& stretch(int which, int n, int d, int samples, bool alongRow) {
    static thread_local Stretch kept[4];
    Stretch& s = kept[which];
    if (s.n != n || s.d != d || s.samples != samples) {
        s.at.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) s.at[i] = locate(i, d, samples);
        s.quads = alongRow ? glowQuads(s.at) : std::vector<GlowQuad>();
        s.sixteens = alongRow ? glowSixteens(s.at) : std::vector<GlowSixteen>();
        s.n = n, s.d = d, s.samples = samples;
    }
    return s;
}

// One glow layer: the blurred plane and where each output pixel reads from it.
struct GlowLayer {
    Plane plane;
    float opacity = 0;
    const Stretch* xs = nullptr; // along a row, with its quads
    const Stretch* ys = nullptr; // down the rows
    LightMask light;             // the tiles the glow reaches
    std::vector<Span> lit;       // and their span in each row of tiles
};

// The line layers of a frame, kept between frames so that they are neither allocated
// nor faulted in again. The sweep that reads them leaves them clear (`clean`), so the
// next frame need not clear them again.
struct LayerSlot {
    QImage image;
    bool clean = false;
};

// The lines' picture (0) is premultiplied colour; the cores' (1) is one byte a pixel,
// their alpha: the cores are white, so every premultiplied channel equals it.
LayerSlot& layerSlot(int which, const QSize& pixels, double density) {
    static thread_local LayerSlot kept[2];
    static thread_local LargeBuffer memory[2];
    LayerSlot& slot = kept[which];
    QImage& img = slot.image;
    const QImage::Format format = which == 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Alpha8;
    const int depth = which == 0 ? 4 : 1;
    if (img.size() != pixels || img.format() != format || !img.isDetached()) {
        img = QImage();
        const std::size_t bytes = std::size_t(pixels.width()) * depth * std::size_t(std::max(pixels.height(), 0));
        if (void* p = pixels.isEmpty() ? nullptr : memory[which].reserve(bytes))
            img = QImage(static_cast<uchar*>(p), pixels.width(), pixels.height(), qsizetype(pixels.width()) * depth,
                         format);
        slot.clean = false;
    }
    img.setDevicePixelRatio(density);
    return slot;
}

void clearImage(QImage& img, int threads) {
    if (img.isNull()) return;
    const qsizetype bpl = img.bytesPerLine();
    uchar* bits = img.bits();
    forRows(img.height(), threads, [&](int y0, int y1) { std::memset(bits + bpl * y0, 0, std::size_t(bpl) * (y1 - y0)); });
}

// The planes of the two glows (0 to 3) and the grain's stretched rows (4), kept between
// frames; null when the memory cannot be had.
float* planeStorage(int which, std::size_t n) {
    static thread_local LargeBuffer planes[5];
    return static_cast<float*>(planes[which].reserve(n * sizeof(float)));
}

// The fast path: every pass computed per pixel straight into the premultiplied image
// behind ctx, in the passes' order, from the line pictures drawn once and the glows
// blurred on shrunk copies. Device pixels are surface units × density.
void renderScreenInto(QImage& target, double density, Size size, const ScreenPlan& plan, const DrawLines& drawLines,
                      const DrawLinesAndCores& drawBoth, int threads, const std::uint32_t* under) {
    const double w = size.width, h = size.height;
    const int W = std::min(target.width(), saturatingTrunc<int>(std::ceil(w * density)));
    const int H = std::min(target.height(), saturatingTrunc<int>(std::ceil(h * density)));
    if (W <= 0 || H <= 0) return;
    const QSize pixels(W, H);

    LayerSlot* used[2] = {nullptr, nullptr};
    const auto prepare = [&](int which) -> QImage* {
        LayerSlot& slot = layerSlot(which, pixels, density);
        QImage& img = slot.image;
        if (img.isNull()) return nullptr;
        if (!slot.clean) clearImage(img, threads);
        slot.clean = false;
        used[which] = &slot;
        return &img;
    };
    const auto draw = [&](QImage* img, bool core) {
        if (!img || !drawLines) return;
        QPainter p(img);
        p.setRenderHint(QPainter::Antialiasing);
        drawLines(p, core);
    };
    // The glow and main passes show the same lines: draw them once; the cores with them
    // in one go where the caller can, marking where they reach as they go.
    QImage* lines = prepare(0);
    QImage* core = plan.core ? prepare(1) : nullptr;
    LightMarks marks(W, H);
    bool marked = false;
    if (lines && (core || !plan.core) && drawBoth) {
        QPainter pl(lines);
        pl.setRenderHint(QPainter::Antialiasing);
        std::optional<QPainter> pc;
        if (core) {
            pc.emplace(core);
            pc->setRenderHint(QPainter::Antialiasing);
        }
        drawBoth(pl, pc ? &*pc : nullptr, marks);
        marked = marks.complete;
    } else {
        draw(lines, false);
        draw(core, true);
    }
    if (!lines) return;
    const LightMask light =
        marked ? std::move(marks.mask)
               : scanLight(lines->constBits(), lines->bytesPerLine(), core ? core->constBits() : nullptr,
                           core ? core->bytesPerLine() : 0, W, H, threads);

    // Grain: which tile texel each pixel column and row reads. The tiles are squares of
    // side T + 0.5 every T from the offset, later ones over earlier ones, each stretched
    // smoothly over its square.
    const double T = plan.grainTileSize, ox = plan.grainX, oy = plan.grainY;
    // (Without memory for the stretched tile rows there is no grain rather than a failed frame.)
    const bool grain = plan.grain && T > 0 && std::isfinite(T) &&
                       std::ceil((w - ox) / T) * std::ceil((h - oy) / T) <= kMaxGrainTiles &&
                       planeStorage(4, std::size_t(GrainTiles::kSide) * W);
    // The tiling is stretched across once per frame: each tile row as it reads across the
    // surface's columns; a surface row then blends two of them. It is done in strips of
    // columns (each placed and stretched down every tile row) and runs of surface rows,
    // jobs of the glows' first loop (or a loop of their own): the strips are narrow, each a
    // whole tile's height of work, and the few runs light, so that the workers share them
    // evenly.
    std::vector<Lerp> gy;
    float* grainRows = nullptr;
    constexpr int kStrip = 64, kRun = 512;
    const int strips = (W + kStrip - 1) / kStrip, runs = (H + kRun - 1) / kRun;
    const int grainJobs = grain ? strips + runs : 0;
    const QImage* tile = grain ? &GrainTiles::images()[plan.grainTile] : nullptr;
    const double texel = GrainTiles::kSide / (T + 0.5);
    const auto grainAt = [&](int i, double origin) {
        const double u = (i + 0.5) / density - origin;
        const double local = u - std::floor(u / T) * T;
        const double s = local * texel - 0.5;
        const double f = std::floor(s);
        const int last = GrainTiles::kSide - 1;
        return Lerp{static_cast<int>(std::clamp(f, 0.0, double(last))),
                    static_cast<int>(std::clamp(f + 1, 0.0, double(last))), static_cast<float>(s - f)};
    };
    const auto grainJob = [&](int j) {
        if (j >= strips) {
            const int y0 = (j - strips) * kRun, y1 = std::min(H, y0 + kRun);
            for (int y = y0; y < y1; ++y) gy[y] = grainAt(y, oy);
            return;
        }
        const int x0 = j * kStrip, x1 = std::min(W, x0 + kStrip);
        Lerp gx[kStrip];
        for (int x = x0; x < x1; ++x) gx[x - x0] = grainAt(x, ox);
        for (int r = 0; r < GrainTiles::kSide; ++r) {
            const uchar* row = tile->constScanLine(r);
            float* o = grainRows + std::size_t(r) * W;
            for (int x = x0; x < x1; ++x) {
                const Lerp& lx = gx[x - x0];
                o[x] = row[lx.i0] + (float(row[lx.i1]) - row[lx.i0]) * lx.t;
            }
        }
    };
    if (grain) {
        gy.resize(H);
        grainRows = planeStorage(4, std::size_t(GrainTiles::kSide) * W);
    }

    // Glows: both blurs start from one shrunk copy of the lines where their factors
    // allow; the wider one shrinks that copy further.
    std::vector<GlowLayer> glows;
    const auto planeFloats = [&](int f) { return std::size_t((W + f - 1) / f) * ((H + f - 1) / f) * 4; };
    bool glowOn = plan.glow;
    double radii[2] = {0, 0};
    float opacities[2] = {0, 0};
    int d[2] = {1, 1}, base = 1;
    std::size_t room = 0;
    if (glowOn) {
        const auto capped = [&](double r) { return std::min(r * density, 4.0 * std::max(W, H)); };
        radii[0] = capped(plan.wideRadius);
        radii[1] = capped(plan.tightRadius);
        opacities[0] = float(std::min(plan.wideOpacity, 1.0));
        opacities[1] = float(std::min(plan.tightOpacity, 1.0));
        d[0] = blurReduction(radii[0]);
        d[1] = blurReduction(radii[1]);
        base = std::min(d[0], d[1]);
        room = planeFloats(base * 2);
        // All the storage first: without it there is no glow rather than a failed frame.
        if (!planeStorage(2, planeFloats(base)) || !planeStorage(0, d[0] == base ? planeFloats(base) : room) ||
            !planeStorage(3, room))
            glowOn = false;
    }
    if (!glowOn && grainJobs > 0) parallelFor(grainJobs, threads, grainJob);
    if (glowOn) {
        const std::vector<Span> lit = litRows(light);
        const auto lightAt = [&](int f) { return planeLight(lit, light.cols, f, (W + f - 1) / f, (H + f - 1) / f); };
        const std::vector<Span> baseLight = lightAt(base);
        const auto active = [&](int g) {
            return blurBoxRadii(radii[g]) != std::array<int, 3>{0, 0, 0} && opacities[g] > 0;
        };
        // A glow reaches as far as its boxes carry the light, and the shrinking block and
        // the stretching back: the lines' tiles grown by that many tiles, worked out in
        // the first loop. (The tight glow is blurred on the shared copy, the wide one on a
        // plane of its own factor.)
        std::array<int, 3> boxes[2];
        LightMask reached[2];
        std::vector<Span> reachedRows[2];
        int reachTiles[2] = {0, 0};
        std::vector<int> growing;
        for (int g = 0; g < 2; ++g) {
            const int pd = g == 0 ? d[0] : base;
            boxes[g] = blurBoxRadii(radii[g] / pd);
            const long long reach = (static_cast<long long>(boxes[g][0]) + boxes[g][1] + boxes[g][2] + 3) * pd;
            reachTiles[g] = static_cast<int>(std::min<long long>((reach + kTile - 1) / kTile, 1 << 20));
            if (active(g)) growing.push_back(g);
        }
        // A glow at a factor of 1 or 2 has a plane as large as the picture, or a quarter
        // of it: rather than stored and read back, its samples are worked out from the
        // lines as its blur needs them, and the wider glow starts from the lines shrunk
        // twice as far. (Block means of bytes are exact at these sizes, so they are the
        // same samples that shrinking and halving the shared copy give.)
        const ImageRows picture{lines->constBits(), lines->bytesPerLine(), W, H};
        const bool fused = base <= 2 && d[1] == base && d[0] > base;
        // Otherwise the wider glow, when it is shrunk up to 8 times further, is shrunk in
        // the same pass, from the shared copy's rows as they are made.
        Plane wide{0, 0, d[0], planeStorage(0, room)};
        const bool wideAlong = active(0) && !fused && d[0] > base && d[0] <= base * 8;
        const std::vector<Span> wideLight = wideAlong ? lightAt(d[0]) : std::vector<Span>();
        const ShrinkPass shrinking(picture, base, planeStorage(2, planeFloats(base)), &baseLight,
                                   wideAlong ? &wide : nullptr, &wideLight);
        // The first loop: growing the light masks, the grain's jobs and the shrinking.
        const int grows = static_cast<int>(growing.size()), shrinks = fused ? 0 : shrinking.jobs();
        parallelFor(grows + grainJobs + shrinks, threads, [&](int j) {
            if (j < grows) {
                const int g = growing[std::size_t(j)];
                reached[g] = dilated(light, reachTiles[g]);
                reachedRows[g] = litRows(reached[g]);
            } else if (j < grows + grainJobs) {
                grainJob(j - grows);
            } else {
                shrinking.run(j - grows - grainJobs);
            }
        });
        const Plane shrunk =
            fused ? Plane{(W + base - 1) / base, (H + base - 1) / base, base, planeStorage(2, planeFloats(base))}
                  : shrinking.plane;
        // The wide glow (never shrunk less than the tight one) comes first, in the passes'
        // order: it has the shared copy shrunk further into storage of its own, so the
        // tight one, when it needs no further shrinking, can blur the copy itself.
        for (int g = 0; g < 2; ++g) {
            if (!active(g)) continue;
            Plane p = shrunk;
            if (g == 0 && d[0] == base && d[1] == base) {
                // Both glows at the shared copy's factor: the first blurs a copy of it.
                p.v = planeStorage(0, planeFloats(base));
                std::memcpy(p.v, shrunk.v, sizeof(float) * planeFloats(base));
            } else if (g == 0 && wideAlong) {
                p = wide;
            } else if (d[g] != base) {
                // Only the wide glow shrinks further. Halvings alternate between its own
                // storage and a spare one.
                float* storage = planeStorage(0, room);
                float* spare = planeStorage(3, room);
                float* next = storage;
                if (fused) {
                    const std::vector<Span> halfLight = lightAt(base * 2);
                    p = shrinkImage(picture, base * 2, storage, threads, &halfLight);
                    next = spare;
                }
                for (; p.d < d[g]; next = next == storage ? spare : storage) {
                    const std::vector<Span> halfLight = lightAt(p.d * 2);
                    p = halvePlane(p, next, threads, &halfLight);
                }
                if (p.v != storage) {
                    std::memcpy(storage, p.v, sizeof(float) * p.rowFloats() * p.h);
                    p.v = storage;
                }
            }
            const bool alongLight = g == 0 && wideAlong;
            const std::vector<Span> ownLight = p.d == base || alongLight ? std::vector<Span>() : lightAt(p.d);
            blurPlane(p, boxes[g], threads, p.d == base ? &baseLight : alongLight ? &wideLight : &ownLight,
                      fused && p.d == base ? &picture : nullptr);
            glows.push_back(GlowLayer{p, opacities[g], &stretch(g * 2, W, p.d, p.w, true),
                                      &stretch(g * 2 + 1, H, p.d, p.h, false), std::move(reached[g]),
                                      std::move(reachedRows[g])});
        }
    }

    // Scanlines: the share of each pixel row under the dark bands.
    std::vector<float> scan;
    if (plan.scanlines && std::isfinite(plan.scanStep) && plan.scanStep > 0) {
        scan.assign(H, 0.0f);
        const double step = plan.scanStep * density, band = 0.45 * step;
        for (int y = 0; y < H; ++y) {
            double cover = 0;
            const long long first = std::max(0LL, static_cast<long long>(std::floor((y - band) / step)));
            for (long long i = first; static_cast<double>(i) * step < y + 1; ++i) {
                const double top = static_cast<double>(i) * step;
                if (!(top < h * density)) break;
                cover += std::max(0.0, std::min(top + band, y + 1.0) - std::max(top, double(y)));
            }
            scan[y] = static_cast<float>(std::min(cover, 1.0) * plan.scanOpacity);
        }
    }

    // Vignette: black from 0 at 0.35 of half the diagonal to its opacity at the rim.
    const double vcx = w / 2 * density, vcy = h / 2 * density, vr = 0.5 * std::hypot(w, h) * density;
    const bool vignette = plan.vignette && vr > 0 && std::isfinite(vr);

    const float mainOpacity = static_cast<float>(std::min(plan.mainOpacity, 1.0));
    const float coreOpacity = static_cast<float>(std::min(plan.coreOpacity, 1.0));
    const float vignetteOpacity = static_cast<float>(plan.vignetteOpacity);
    const float grainOverlay = static_cast<float>(plan.grainOverlay), grainScreen = static_cast<float>(plan.grainScreen);
    const float vx = static_cast<float>(vcx), invR = static_cast<float>(1 / vr);

    // Row addresses are taken from the bits fetched here once: scanLine() on a shared
    // image may not be called from several threads at a time.
    uchar* const outBits = target.bits();
    const qsizetype outStride = target.bytesPerLine();
    uchar* const lineBits = lines->bits();
    uchar* const coreBits = core ? core->bits() : nullptr;
    const qsizetype layerStride = lines->bytesPerLine(), coreStride = core ? core->bytesPerLine() : 0;
    forRows(H, threads, [&](int y0, int y1) {
        float* lineBuf[2] = {nullptr, nullptr};
        for (std::size_t g = 0; g < glows.size(); ++g)
            lineBuf[g] = scratch(int(g), glows[g].plane.rowFloats() + kGlowRowSlack);
        float* dark = scratch(2, static_cast<std::size_t>(W));
        // What the sweep of a run of tiles gets, by what reaches them: bit 0 for anything
        // drawn, bit 1 + g for glow g. (Set up field by field rather than copied from one
        // another a run at a time: a copy read right after the fields were written is a
        // stall on every run.)
        SweepRow runs[8];
        for (unsigned k = 0; k < 8; ++k) {
            SweepRow& r = runs[k];
            r.under = under;
            r.width = W;
            for (std::size_t g = 0; g < glows.size(); ++g) {
                if (!(k & (2u << g))) continue;
                r.glow[r.glows] = lineBuf[g];
                r.glowAt[r.glows] = glows[g].xs->at.data();
                r.glowQuad[r.glows] = glows[g].xs->quads.data();
                r.glowSixteen[r.glows] = glows[g].xs->sixteens.data();
                r.glowOpacity[r.glows] = glows[g].opacity;
                ++r.glows;
            }
            r.mainOpacity = mainOpacity;
            r.coreOpacity = coreOpacity;
            r.grainOverlay = grainOverlay;
            r.grainScreen = grainScreen;
        }
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(outBits + outStride * y);
            const auto* L = reinterpret_cast<const std::uint32_t*>(lineBits + layerStride * y);
            const std::uint8_t* C = coreBits ? coreBits + coreStride * y : nullptr;
            const int ty = y / kTile;
            // The glow rows, interpolated down the shrunk planes once per row, over the
            // samples that the glow's tiles of this row read.
            for (std::size_t g = 0; g < glows.size(); ++g) {
                const GlowLayer& gl = glows[g];
                const Span t = gl.lit[ty];
                if (t.empty()) continue;
                const Lerp& ly = gl.ys->at[y];
                const std::size_t i0 = std::size_t(gl.xs->at[t.lo * kTile].i0) * 4;
                const std::size_t i1 = std::size_t(gl.xs->at[std::min(W, t.hi * kTile) - 1].i1 + 1) * 4;
                lerpRow(gl.plane.row(ly.i0) + i0, gl.plane.row(ly.i1) + i0, ly.t, lineBuf[g] + i0, i1 - i0);
            }
            // Scanline and vignette darkness, as one black painted over.
            const float scanAlpha = scan.empty() ? 0.0f : scan[y];
            const bool darken_ = vignette || scanAlpha > 0;
            if (vignette) {
                const float dy = static_cast<float>(y + 0.5 - vcy);
                vignetteRow(dark, W, dy * dy, vx, invR, vignetteOpacity, scanAlpha);
            } else if (darken_) {
                std::fill(dark, dark + W, scanAlpha);
            }
            // The grain's grey lies between two stretched tile rows, worked out as the sweep reads it.
            const Lerp noGrain{0, 0, 0};
            const Lerp& ly = grain ? gy[y] : noGrain;
            for (unsigned k = 0; k < 8; ++k) {
                runs[k].out = out;
                runs[k].lines = k & 1 ? L : nullptr;
                runs[k].core = k & 1 ? C : nullptr;
                runs[k].dark = darken_ ? dark : nullptr;
                runs[k].grey = grain ? grainRows + std::size_t(ly.i0) * W : nullptr;
                runs[k].grey1 = grain ? grainRows + std::size_t(ly.i1) * W : nullptr;
                runs[k].greyT = ly.t;
            }
            // Runs of tiles alike in what reaches them. Where nothing reaches and no pass
            // covers every pixel, the pixels stay as they are.
            const bool everywhere = darken_ || grain;
            const auto reaches = [&](int tx) {
                unsigned k = light.at(tx, ty) ? 1u : 0u;
                for (std::size_t g = 0; g < glows.size(); ++g)
                    if (glows[g].light.at(tx, ty)) k |= 2u << g;
                return k;
            };
            for (int tx = 0; tx < light.cols;) {
                const unsigned k = reaches(tx);
                int end = tx + 1;
                while (end < light.cols && reaches(end) == k) ++end;
                const int x0 = tx * kTile, x1 = std::min(W, end * kTile);
                tx = end;
                if (k == 0 && !everywhere) {
                    if (under) std::fill(out + x0, out + x1, *under);
                    continue;
                }
                SweepRow& run = runs[k];
                run.begin = x0;
                run.width = x1;
                sweepRow(run);
                // The line rows are read for the last time: clear them for the next frame
                // while they are at hand. (Elsewhere they are clear already.)
                if (k & 1) {
                    std::memset(lineBits + layerStride * y + std::size_t(x0) * 4, 0, std::size_t(x1 - x0) * 4);
                    if (coreBits) std::memset(coreBits + coreStride * y + x0, 0, std::size_t(x1 - x0));
                }
            }
        }
    });
    for (LayerSlot* slot : used)
        if (slot) slot->clean = true;
}

// The image behind ctx when the fast path can draw into it directly: a plain
// premultiplied image, painted over normally at full opacity without clipping, mapped by
// a pure scale (its pixel density); else null.
QImage* directTarget(QPainter& ctx, double& density) {
    QPaintDevice* device = ctx.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* img = static_cast<QImage*>(device);
    if (img->format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    if (ctx.compositionMode() != QPainter::CompositionMode_SourceOver || ctx.hasClipping() || ctx.opacity() != 1)
        return nullptr;
    const QTransform t = ctx.deviceTransform();
    if (t.type() > QTransform::TxScale || t.dx() != 0 || t.dy() != 0 || t.m11() != t.m22() || !(t.m11() > 0))
        return nullptr;
    density = t.m11();
    return img;
}

} // namespace

ScreenPlan planScreen(const ScreenLook& look, double k, long long frameIndex) {
    ScreenPlan plan;
    // Draw order is fixed: flicker, then the grain tile and its two offsets.
    SplitMix64 rng = frameRandom(frameIndex);
    const double F = look.flicker > 0 ? 1 - rng.unit() * 0.28 * look.flicker : 1;
    plan.flicker = F;
    if (look.glow > kOn) {
        const double R = (look.glowSize * 16 + 2.5) * k;
        plan.glow = true;
        plan.wideRadius = 3.2 * R;
        plan.wideOpacity = std::min(0.55 * look.glow, 1.0) * F;
        plan.tightRadius = R;
        plan.tightOpacity = std::min(0.8 * look.glow, 1.0) * F;
    }
    plan.mainOpacity = F;
    if (look.core > kOn) {
        plan.core = true;
        plan.coreOpacity = F * std::min(look.core, 1.0);
    }
    if (look.scanlines > kOn) {
        plan.scanlines = true;
        plan.scanStep = std::max(3 * k, 1.5);
        plan.scanOpacity = std::min(0.6 * look.scanlines, 0.85);
    }
    if (look.vignette > kOn) {
        plan.vignette = true;
        plan.vignetteOpacity = std::min(0.85 * look.vignette, 0.95);
    }
    if (look.grain > kOn) {
        plan.grain = true;
        plan.grainTile = static_cast<int>(rng.next() % GrainTiles::kCount);
        const double T = k * std::max(look.grainSize, 0.5) * GrainTiles::kSide;
        plan.grainTileSize = T;
        plan.grainX = -rng.unit() * T;
        plan.grainY = -rng.unit() * T;
        plan.grainOverlay = std::min(0.9 * look.grain, 1.0);
        plan.grainScreen = std::min(0.16 * look.grain, 1.0);
    }
    return plan;
}

void renderScreen(QPainter& ctx, Size size, const ViewMap& map, const ScreenLook& look,
                  long long frameIndex, const DrawLines& drawLines, int blurThreads,
                  const DrawLinesAndCores& drawBoth, const QColor* background) {
    const double w = size.width, h = size.height;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
        if (background) fillBackground(ctx, size, *background);
        return;
    }
    const ScreenPlan plan = planScreen(look, map.k, frameIndex);

    double density = 1;
    QImage* target = directTarget(ctx, density);
    // The sweep lays the background under its passes itself where it covers the whole
    // image; otherwise it is filled first.
    std::uint32_t under = 0;
    bool laid = false;
    if (background) {
        laid = target && background->alpha() == 255 && w * density == target->width() &&
               h * density == target->height();
        if (laid)
            under = opaquePixel(*background);
        else
            fillBackground(ctx, size, *background);
    }
    if (target) {
        renderScreenInto(*target, density, size, plan, drawLines, drawBoth, blurThreads, laid ? &under : nullptr);
        return;
    }
    // Layers are made at the pixel density the surface reaches the device with, so
    // compositing them back is pixel for pixel.
    density = ctx.device() ? ctx.device()->devicePixelRatio() : 1.0;
    const QTransform xf = ctx.worldTransform();
    if (xf.type() <= QTransform::TxScale)
        density *= std::max(std::abs(xf.m11()), std::abs(xf.m22()));
    if (!(density > 0) || !std::isfinite(density)) density = 1;
    renderScreenLayers(ctx, size, density, plan, drawLines, blurThreads);
}

} // namespace orvane
