#include "Look.h"

#include "model/Numeric.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace orvane {

// --- Grain tiles -------------------------------------------------------------------

namespace GrainTiles {

QImage makeTile(int k) {
    QImage img(kSide, kSide, QImage::Format_Grayscale8);
    SplitMix64 rng(static_cast<std::uint64_t>(k) * SplitMix64::kIncrement + 17);
    for (int y = 0; y < kSide; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            const std::uint64_t z1 = rng.next();
            const std::uint64_t z2 = rng.next();
            const double grey = static_cast<double>(z1 % 1000 + z2 % 1000) / 2000 * 255;
            row[x] = static_cast<uchar>(std::min(grey, 255.0));
        }
    }
    return img;
}

const std::array<QImage, kCount>& images() {
    static const std::array<QImage, kCount> tiles = [] {
        std::array<QImage, kCount> out;
        for (int k = 0; k < kCount; ++k) out[k] = makeTile(k);
        return out;
    }();
    return tiles;
}

} // namespace GrainTiles

// --- Blur --------------------------------------------------------------------------

namespace {

// Beyond this standard deviation every box already spans any image we can allocate;
// capping keeps the width arithmetic finite.
constexpr double kMaxBlurRadius = 1e6;

int workerCount(int requested, int jobs) {
    int n = requested > 0 ? requested : static_cast<int>(std::thread::hardware_concurrency());
    n = std::clamp(n, 1, 64);
    return std::clamp(jobs, 1, n);
}

// f(begin, end) over [0, count), split into `threads` contiguous chunks. Each index is
// computed the same way whichever chunk holds it.
template <class F>
void parallelFor(int count, int threads, const F& f) {
    threads = std::min(threads, count);
    if (threads <= 1) {
        if (count > 0) f(0, count);
        return;
    }
    const int chunk = (count + threads - 1) / threads;
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (int begin = chunk; begin < count; begin += chunk)
        pool.emplace_back([&f, begin, count, chunk] { f(begin, std::min(begin + chunk, count)); });
    f(0, std::min(chunk, count));
    for (auto& t : pool) t.join();
}

// One box pass over n samples of `ch` consecutive floats each: out[i] is the mean of
// in[i - r ... i + r], samples beyond either end counting as 0. O(n) for any r. CH > 0
// fixes the sample width at compile time (the row passes), else `ch` gives it.
template <int CH>
void boxPass(const float* __restrict in, float* __restrict out, long long n, int ch, int r,
             float* __restrict sum) {
    if constexpr (CH > 0) ch = CH;
    if (r <= 0) {
        std::memcpy(out, in, sizeof(float) * static_cast<std::size_t>(n) * ch);
        return;
    }
    const float inv = 1.0f / static_cast<float>(2.0 * r + 1.0);
    std::fill(sum, sum + ch, 0.0f);
    const long long firstEnd = std::min<long long>(r, n - 1);
    for (long long j = 0; j <= firstEnd; ++j) {
        const float* s = in + j * ch;
        for (int c = 0; c < ch; ++c) sum[c] += s[c];
    }
    // Output i, then slide: sample i + r + 1 enters (while inside), sample i - r leaves
    // (once inside). The loop is split where those conditions change.
    const auto put = [&](long long i) {
        float* o = out + i * ch;
        for (int c = 0; c < ch; ++c) o[c] = sum[c] * inv;
    };
    const auto enter = [&](long long j) {
        const float* s = in + j * ch;
        for (int c = 0; c < ch; ++c) sum[c] += s[c];
    };
    const auto leave = [&](long long j) {
        const float* s = in + j * ch;
        for (int c = 0; c < ch; ++c) sum[c] -= s[c];
    };
    const long long enterEnd = std::max<long long>(0, n - r - 1); // i < enterEnd: i + r + 1 < n
    const long long leaveStart = std::min<long long>(n, r);        // i >= leaveStart: i - r >= 0
    long long i = 0;
    for (; i < std::min(enterEnd, leaveStart); ++i) {
        put(i);
        enter(i + r + 1);
    }
    for (; i < enterEnd; ++i) {
        put(i);
        const float* a = in + (i + r + 1) * ch;
        const float* b = in + (i - r) * ch;
        for (int c = 0; c < ch; ++c) sum[c] += a[c] - b[c];
    }
    for (; i < leaveStart; ++i) put(i);
    for (; i < n; ++i) {
        put(i);
        leave(i - r);
    }
}

// Three passes over a line that carries `pad` zero samples on either side of its data,
// pad being the sum of the three radii: light that a pass spreads past the data's ends
// stays there for the next pass, so the line is blurred as if it lay on an endless
// transparent plane. a holds the padded input; the result is in b.
template <int CH>
void threePasses(float* a, float* b, long long padded, int ch, const std::array<int, 3>& radii, float* sum) {
    boxPass<CH>(a, b, padded, ch, radii[0], sum);
    boxPass<CH>(b, a, padded, ch, radii[1], sum);
    boxPass<CH>(a, b, padded, ch, radii[2], sum);
}

constexpr int kStripWidth = 32;               // columns per vertical job
constexpr std::size_t kStripBudget = 1 << 20; // floats per strip buffer, whatever the padding

} // namespace

std::array<int, 3> blurBoxRadii(double radius) {
    if (!(radius > 0)) return {0, 0, 0};
    const double sigma = std::min(radius, kMaxBlurRadius);
    // Three boxes of odd widths wl or wl + 2 whose summed variance is closest to sigma².
    constexpr int n = 3;
    const double wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
    long long wl = static_cast<long long>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    const double mIdeal = (12 * sigma * sigma - n * double(wl) * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    const long long m = saturatingRound<long long>(mIdeal);
    std::array<int, 3> out{};
    for (int i = 0; i < n; ++i) {
        const long long w = i < m ? wl : wl + 2;
        out[i] = static_cast<int>((w - 1) / 2);
    }
    return out;
}

namespace {

// The factor a blur of this radius may shrink the picture by first: a power of two that
// leaves at least 4 pixels of radius, at most 32.
int blurReduction(double radius) {
    int d = 1;
    while (d < 32 && radius / (2 * d) >= 4) d *= 2;
    return d;
}

// Three box passes across and three down over w x h samples of four floats each.
std::vector<float> blurPlanes(const std::vector<float>& in, int w, int h, const std::array<int, 3>& radii,
                              int threads) {
    const long long pad = static_cast<long long>(radii[0]) + radii[1] + radii[2];
    const std::size_t rowFloats = static_cast<std::size_t>(w) * 4;
    std::vector<float> mid(rowFloats * h);

    const long long paddedW = w + 2 * pad;
    parallelFor(h, workerCount(threads, h / 8), [&](int y0, int y1) {
        std::vector<float> a(paddedW * 4), b(paddedW * 4), sum(4);
        for (int y = y0; y < y1; ++y) {
            // The middle pass writes into `a`, so its padding is cleared again per row.
            std::fill(a.begin(), a.begin() + pad * 4, 0.0f);
            std::fill(a.begin() + (pad + w) * 4, a.end(), 0.0f);
            std::memcpy(a.data() + pad * 4, in.data() + rowFloats * y, sizeof(float) * rowFloats);
            threePasses<4>(a.data(), b.data(), paddedW, 4, radii, sum.data());
            std::memcpy(mid.data() + rowFloats * y, b.data() + pad * 4, sizeof(float) * rowFloats);
        }
    });

    std::vector<float> out(rowFloats * h);
    const long long paddedH = h + 2 * pad;
    const int stripCols = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(kStripBudget) / (paddedH * 4), 1, kStripWidth));
    const int strips = (w + stripCols - 1) / stripCols;
    parallelFor(strips, workerCount(threads, strips), [&](int s0, int s1) {
        const std::size_t maxCh = static_cast<std::size_t>(stripCols) * 4;
        std::vector<float> a(maxCh * paddedH), b(maxCh * paddedH), sum(maxCh);
        for (int s = s0; s < s1; ++s) {
            const int x0 = s * stripCols;
            const int ch = std::min(stripCols, w - x0) * 4;
            std::fill(a.begin(), a.begin() + pad * ch, 0.0f);
            std::fill(a.begin() + (pad + h) * ch, a.begin() + paddedH * ch, 0.0f);
            for (int y = 0; y < h; ++y)
                std::memcpy(a.data() + std::size_t(y + pad) * ch, mid.data() + rowFloats * y + std::size_t(x0) * 4,
                            sizeof(float) * ch);
            threePasses<0>(a.data(), b.data(), paddedH, ch, radii, sum.data());
            for (int y = 0; y < h; ++y)
                std::memcpy(out.data() + rowFloats * y + std::size_t(x0) * 4, b.data() + std::size_t(y + pad) * ch,
                            sizeof(float) * ch);
        }
    });
    return out;
}

// Four floats to one premultiplied pixel, rounded; no colour above its alpha.
inline void storePixel(const float* v, uchar* out, int alphaByte) {
    uchar px[4];
    for (int c = 0; c < 4; ++c) {
        const float f = v[c] + 0.5f;
        px[c] = static_cast<uchar>(f <= 0 ? 0 : f >= 255 ? 255 : int(f));
    }
    const uchar alpha = px[alphaByte];
    for (int c = 0; c < 4; ++c) out[c] = c == alphaByte ? alpha : std::min(px[c], alpha);
}

} // namespace

QImage blurred(const QImage& source, double radius, int threads) {
    QImage src = source.format() == QImage::Format_ARGB32_Premultiplied
                     ? source
                     : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull()) return src;
    const int w = src.width(), h = src.height();
    // A blur far wider than the picture only dims it further towards nothing; capping
    // the radius there bounds the padding and so the work.
    radius = std::min(radius, 4.0 * std::max(w, h));
    if (blurBoxRadii(radius) == std::array<int, 3>{0, 0, 0}) return src;

    QImage dst(w, h, QImage::Format_ARGB32_Premultiplied);
    if (dst.isNull()) return src;
    dst.setDevicePixelRatio(src.devicePixelRatio());
    const int alphaByte = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;

    // A wide blur leaves no detail finer than a few pixels: it runs on a copy shrunk by
    // d (each sample the mean of a d x d block, outside counting as transparent) and is
    // stretched back bilinearly, so it costs less the wider it is.
    const int d = blurReduction(radius);
    const int sw = (w + d - 1) / d, sh = (h + d - 1) / d;
    const std::size_t smallRow = static_cast<std::size_t>(sw) * 4;
    std::vector<float> in(smallRow * sh, 0.0f);
    const float inv = 1.0f / static_cast<float>(d * d);
    parallelFor(sh, workerCount(threads, sh / 8), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* acc = in.data() + smallRow * y;
            for (int yy = y * d; yy < std::min(h, (y + 1) * d); ++yy) {
                const uchar* row = src.constScanLine(yy);
                for (int bx = 0; bx < sw; ++bx) {
                    float* a = acc + std::size_t(bx) * 4;
                    for (int x = bx * d; x < std::min(w, (bx + 1) * d); ++x)
                        for (int c = 0; c < 4; ++c) a[c] += row[x * 4 + c];
                }
            }
            if (d > 1)
                for (std::size_t i = 0; i < smallRow; ++i) acc[i] *= inv;
        }
    });
    const std::vector<float> out = blurPlanes(in, sw, sh, blurBoxRadii(radius / d), threads);

    if (d == 1) {
        parallelFor(h, workerCount(threads, h / 8), [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                uchar* row = dst.scanLine(y);
                const float* v = out.data() + smallRow * y;
                for (int x = 0; x < w; ++x) storePixel(v + x * 4, row + x * 4, alphaByte);
            }
        });
        return dst;
    }
    // Bilinear from sample centres; beyond the outermost centres the edge sample holds.
    const auto locate = [d](int x, int n, int& i0, int& i1, float& t) {
        const double u = (x + 0.5) / d - 0.5;
        const double f = std::floor(u);
        i0 = static_cast<int>(std::clamp(f, 0.0, double(n - 1)));
        i1 = static_cast<int>(std::clamp(f + 1, 0.0, double(n - 1)));
        t = static_cast<float>(u - f);
    };
    std::vector<int> xi0(w), xi1(w);
    std::vector<float> xt(w);
    for (int x = 0; x < w; ++x) locate(x, sw, xi0[x], xi1[x], xt[x]);
    parallelFor(h, workerCount(threads, h / 8), [&](int y0, int y1) {
        std::vector<float> line(smallRow);
        for (int y = y0; y < y1; ++y) {
            int j0, j1;
            float ty;
            locate(y, sh, j0, j1, ty);
            const float* r0 = out.data() + smallRow * j0;
            const float* r1 = out.data() + smallRow * j1;
            for (std::size_t i = 0; i < smallRow; ++i) line[i] = r0[i] + (r1[i] - r0[i]) * ty;
            uchar* row = dst.scanLine(y);
            for (int x = 0; x < w; ++x) {
                float v[4];
                const float* a = line.data() + std::size_t(xi0[x]) * 4;
                const float* b = line.data() + std::size_t(xi1[x]) * 4;
                for (int c = 0; c < 4; ++c) v[c] = a[c] + (b[c] - a[c]) * xt[x];
                storePixel(v, row + x * 4, alphaByte);
            }
        }
    });
    return dst;
}

// --- Compositing -------------------------------------------------------------------

namespace {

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

// Draws a finished layer into ctx with a blend mode and opacity, leaving ctx's own
// settings as they were.
void composite(QPainter& ctx, const QImage& layer, QPainter::CompositionMode mode, double opacity) {
    if (layer.isNull() || !(opacity > 0)) return;
    ctx.save();
    ctx.setCompositionMode(mode);
    ctx.setOpacity(ctx.opacity() * std::min(opacity, 1.0));
    ctx.drawImage(QPointF(0, 0), layer);
    ctx.restore();
}

constexpr double kOn = 0.001;
// Tiles beyond this many per frame only come from a degenerate map scale.
constexpr double kMaxGrainTiles = 1 << 20;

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
                  long long frameIndex, const DrawLines& drawLines, int blurThreads) {
    const double w = size.width, h = size.height;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    const ScreenPlan plan = planScreen(look, map.k, frameIndex);

    // Layers are made at the pixel density the surface reaches the device with, so
    // compositing them back is pixel for pixel.
    double density = ctx.device() ? ctx.device()->devicePixelRatio() : 1.0;
    const QTransform xf = ctx.worldTransform();
    if (xf.type() <= QTransform::TxScale)
        density *= std::max(std::abs(xf.m11()), std::abs(xf.m22()));
    if (!(density > 0) || !std::isfinite(density)) density = 1;
    const QSize pixels(saturatingTrunc<int>(std::ceil(w * density)), saturatingTrunc<int>(std::ceil(h * density)));

    // The glow and main passes show the same lines: draw them once.
    const QImage lines = drawnLayer(pixels, density, drawLines, false);
    if (plan.glow) {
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
