/*
 * Checks the screen look from the bottom up: the random stream, the grain tiles drawn from it, the
 * plan made for one frame, the blur with its light mask, and last the composited picture. Random
 * expectations are recomputed draw by draw with RefRng, so the number and order of draws are part
 * of what is fixed here. The picture tests go through render(), which fills a surface, builds the
 * map and passes drawCross to renderScreen as the line painter, called with core false or true.
 * lookWith starts from the clean look, so that one effect can be seen alone. Exact image equality
 * is used where repeated runs, thread counts or shortcuts must not change a single byte, and
 * tolerances where rounding to 8 bits comes in.
 */
#include "DrawKit.h"

#include "render/Look.h"
#include "render/LightMask.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

using namespace orvane;
using drawkit::preset;

namespace {

// An independent SplitMix64, written out as published, to check ours against.
struct RefRng {
    std::uint64_t s;
    std::uint64_t next() {
        // The state moves on before it is mixed. Mixing 0 gives 0, so with seed 0 the first output
        // would otherwise be 0.
        std::uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The top 53 bits divided by 2^53 fit a double exactly. The result is therefore at least 0 and
    // below 1, and it can be compared with EXPECT_EQ instead of a tolerance.
    double unit() { return double(next() >> 11) / 9007199254740992.0; }
};

// The edit is a plain function pointer, so only lambdas without captures can be passed.
ScreenLook lookWith(void (*edit)(ScreenLook&)) {
    ScreenLook l = ScreenLook::clean;
    edit(l);
    return l;
}

// A white cross and a small square in the middle, in art units around the centre.
void drawCross(QPainter& p, const ViewMap& map, bool core) {
    // The end points go through the map but the pen widths do not: the lines stay 4 pixels wide,
    // and the core 1 pixel, at any map scale. The blue has little red in it, which lets a white
    // core show up in the red channel.
    p.setPen(QPen(core ? Qt::white : QColor(40, 160, 255), core ? 1.0 : 4.0));
    const Point a = map.apply({-300, 0}), b = map.apply({300, 0});
    const Point c = map.apply({0, -300}), d = map.apply({0, 300});
    p.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
    p.drawLine(QPointF(c.x, c.y), QPointF(d.x, d.y));
}

// Renders a frame through the look onto a filled background; map from the surface size
// unless k is given.
QImage render(const ScreenLook& look, long long frame, int w = 216, int h = 216, QColor background = Qt::black,
              double k = -1, int threads = 0, bool lines = true) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(background);
    ViewMap map = ViewMap::forSurface(w, h);
    // Replaces only the scale; the origin stays where forSurface put it for this size.
    if (k > 0) map.k = k;
    QPainter p(&img);
    renderScreen(p, Size{double(w), double(h)}, map, look, frame,
                 [&](QPainter& lp, bool core) {
                     // With lines off the callback still runs but paints nothing, so only the
                     // effects laid over the surface are left to measure.
                     if (lines) drawCross(lp, map, core);
                 },
                 threads);
    // The painter has to let go of the image before the image is handed to the caller.
    p.end();
    return img;
}

// Alpha is left out, so this suits opaque surfaces; channelSums is the one for transparent
// pictures.
double brightness(const QImage& img) {
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            sum += qRed(c) + qGreen(c) + qBlue(c);
        }
    return sum;
}

// Sum of every channel, alpha included, as doubles.
std::array<double, 4> channelSums(const QImage& img) {
    std::array<double, 4> s{};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Reads the stored 32-bit words, so the colours are summed premultiplied. That is the
            // quantity a blur conserves as it spreads light; colours divided by their alpha would
            // not add up to the same sum. The image must have 32-bit pixels.
            const QRgb c = reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
            s[0] += qRed(c), s[1] += qGreen(c), s[2] += qBlue(c), s[3] += qAlpha(c);
        }
    return s;
}

QImage transparentImage(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined contents, so the fill is needed even for an
    // empty picture.
    img.fill(Qt::transparent);
    return img;
}

} // namespace

// --- Random stream -------------------------------------------------------------------

TEST(SplitMix64, MatchesThePublishedSequence) {
    SplitMix64 r(0);
    EXPECT_EQ(r.next(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(r.next(), 0x6e789e6aa1b965f4ULL);
    EXPECT_EQ(r.next(), 0x06c45d188009454fULL);
    // The literals above pin three outputs; the reference then carries the check on for 100 draws
    // and covers the conversion to a double as well.
    RefRng ref{12345};
    SplitMix64 ours(12345);
    for (int i = 0; i < 100; ++i) {
        const double u = ours.unit();
        EXPECT_EQ(u, ref.unit());
        EXPECT_TRUE(u >= 0 && u < 1);
    }
}

// The seed is index * 2654435761 + 99, with a negative index counted as 0: -7 gives 99 just as 0
// does. Index 2 gives 5308871621, which is already past 32 bits, so the product has to be made in
// 64.
TEST(SplitMix64, FrameStreamSeedsFromTheFrameIndex) {
    EXPECT_EQ(frameRandom(0).state(), 99u);
    EXPECT_EQ(frameRandom(-7).state(), 99u);
    EXPECT_EQ(frameRandom(2).state(), 2ULL * 2654435761ULL + 99ULL);
    // Wraps on 64 bits rather than failing.
    EXPECT_EQ(frameRandom(INT64_MAX).state(), std::uint64_t(INT64_MAX) * 2654435761ULL + 99u);
}

// --- Grain tiles -----------------------------------------------------------------------

TEST(GrainTiles, SixGreyTilesFromTheirOwnStreams) {
    const auto& tiles = GrainTiles::images();
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(&tiles, &GrainTiles::images()); // made once
    for (int k = 0; k < 6; ++k) {
        const QImage& t = tiles[k];
        ASSERT_EQ(t.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(t.size(), QSize(192, 192));
        // The seed depends on the tile number alone, so the tiles do not vary with the frame or
        // the look.
        RefRng ref{std::uint64_t(k) * 0x9e3779b97f4a7c15ULL + 17};
        double sum = 0;
        int mismatches = 0, top = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                // Two draws go into each pixel, row by row from the top left. Another order, or
                // one draw more or less, would shift the pixels that follow.
                const std::uint64_t z1 = ref.next(), z2 = ref.next();
                // The sum of two values from 0 to 999 favours the middle greys. Its maximum is
                // 1998, and 1998 / 2000 * 255 = 254.7 is cut to 254, hence the bound below; the
                // mean is about 127.
                const int want = int(std::min(double(z1 % 1000 + z2 % 1000) / 2000 * 255, 255.0));
                const int got = t.constScanLine(y)[x];
                // Counted rather than expected pixel by pixel, so a wrong stream fails once per
                // tile and not up to 36864 times.
                mismatches += got != want;
                top = std::max(top, got);
                sum += got;
            }
        EXPECT_EQ(mismatches, 0) << "tile " << k;
        EXPECT_LE(top, 254);
        EXPECT_NEAR(sum / (192 * 192), 127, 3) << "tile " << k;
    }
    EXPECT_NE(tiles[0], tiles[1]);
}

// --- Frame plan ------------------------------------------------------------------------

TEST(ScreenPlan, SameFrameSamePlanNewFrameNewGrain) {
    const ScreenLook look = preset("Phosphor");
    EXPECT_EQ(planScreen(look, 1, 12), planScreen(look, 1, 12));
    EXPECT_EQ(planScreen(look, 1, -3), planScreen(look, 1, 0));
    const ScreenPlan a = planScreen(look, 1, 12), b = planScreen(look, 1, 13);
    EXPECT_NE(a.flicker, b.flicker);
    // Either offset may differ: together they place the grain, and one of them alone is enough to
    // move it.
    EXPECT_TRUE(a.grainX != b.grainX || a.grainY != b.grainY);
}

TEST(ScreenPlan, DrawsFlickerThenGrainFromTheFrameStream) {
    ScreenLook look = ScreenLook::clean;
    look.grain = 0.5;
    look.flicker = 0.5;
    // Map scale 2, times the grain size 1.5 that the clean look brings along, times the 192 pixels
    // of a tile: 576.
    const double T = 2 * 1.5 * 192;
    RefRng ref{40 * 2654435761ULL + 99};
    const ScreenPlan p = planScreen(look, 2, 40);
    // Each use of ref takes one draw, so these expectations must stay in this order: flicker,
    // tile, x, y. At strength 0.5 the flicker lies above 0.86 and goes up to 1, as 0.28 * 0.5 =
    // 0.14 is the most it can take away.
    EXPECT_EQ(p.flicker, 1 - ref.unit() * 0.28 * 0.5);
    EXPECT_EQ(p.grainTile, int(ref.next() % 6));
    EXPECT_EQ(p.grainTileSize, T);
    // The offset is above -576 and at most 0, so the first tile begins at or before the surface's
    // edge and leaves no gap there.
    EXPECT_EQ(p.grainX, -ref.unit() * T);
    EXPECT_EQ(p.grainY, -ref.unit() * T);
    EXPECT_DOUBLE_EQ(p.grainOverlay, 0.45);
    EXPECT_DOUBLE_EQ(p.grainScreen, 0.08);

    // Without flicker nothing is drawn for it, so the grain takes the first draws.
    look.flicker = 0;
    // A fresh reference, because the first one has already used up four draws.
    RefRng ref2{40 * 2654435761ULL + 99};
    const ScreenPlan q = planScreen(look, 2, 40);
    EXPECT_EQ(q.flicker, 1);
    EXPECT_EQ(q.grainTile, int(ref2.next() % 6));
    EXPECT_EQ(q.grainX, -ref2.unit() * T);
}

TEST(ScreenPlan, OpacitiesAndSizes) {
    ScreenLook look = ScreenLook::clean;
    // Glow, scanlines, vignette and core are set far above their usual strength, to show the
    // ceiling each opacity stops at: 1 for glow and core, 0.85 for scanlines and 0.95 for the
    // vignette.
    look.glow = 5;
    look.glowSize = 0.5;
    look.grain = 1;
    look.grainSize = 0.1;
    look.scanlines = 5;
    look.vignette = 5;
    look.core = 3;
    const ScreenPlan p = planScreen(look, 2, 0);
    EXPECT_TRUE(p.glow);
    EXPECT_EQ(p.wideOpacity, 1);
    EXPECT_EQ(p.tightOpacity, 1);
    // Comes to 21 at scale 2, and the wide radius to 3.2 * 21 = 67.2; both grow with the map
    // scale, so the glow keeps its proportion to the picture.
    EXPECT_EQ(p.tightRadius, (0.5 * 16 + 2.5) * 2);
    EXPECT_EQ(p.wideRadius, 3.2 * p.tightRadius);
    EXPECT_EQ(p.coreOpacity, 1);
    EXPECT_EQ(p.scanOpacity, 0.85);
    // Three units at scale 2. At scale 0.1 the same three units would be 0.3, which is where the
    // lower limit checked below takes over.
    EXPECT_EQ(p.scanStep, 6);
    EXPECT_EQ(p.vignetteOpacity, 0.95);
    look.grainSize = 0.5;
    // p was planned with grain size 0.1, the new plan with 0.5. Both come to 2 * 0.5 * 192 = 192,
    // so sizes under 0.5 count as 0.5.
    EXPECT_EQ(p.grainTileSize, planScreen(look, 2, 0).grainTileSize);
    EXPECT_EQ(p.grainTileSize, 192);
    EXPECT_EQ(planScreen(look, 0.1, 0).scanStep, 1.5); // never finer than 1.5

    // Only what exceeds 0.001 runs.
    const ScreenPlan none = planScreen(ScreenLook::clean, 1, 0);
    EXPECT_FALSE(none.glow || none.core || none.scanlines || none.vignette || none.grain);
    EXPECT_EQ(none.mainOpacity, 1);
}

// --- Blur ------------------------------------------------------------------------------

TEST(Blur, BoxesMatchTheGaussianVariance) {
    for (double sigma : {0.8, 2.0, 5.0, 13.7, 40.0, 400.0}) {
        const auto r = blurBoxRadii(sigma);
        double var = 0;
        // A box of radius r is 2r + 1 wide and has variance ((2r + 1)^2 - 1) / 12, and the
        // variances of successive blurs add up. Radii 1, 2, 2, for example, give 8/12 + 24/12 +
        // 24/12 = 4.67, a sigma of 2.16. Whole radii cannot hit a small sigma exactly, so the
        // tolerance has a constant part.
        for (int ri : r) var += ((2.0 * ri + 1) * (2.0 * ri + 1) - 1) / 12;
        EXPECT_NEAR(std::sqrt(var), sigma, 0.05 * sigma + 0.5) << sigma;
    }
    EXPECT_EQ(blurBoxRadii(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(blurBoxRadii(-3), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(blurBoxRadii(std::nan("")), (std::array<int, 3>{0, 0, 0}));
}

TEST(Blur, RadiusZeroIsIdentity) {
    const QImage img = render(preset("Neon"), 3, 64, 64);
    EXPECT_EQ(blurred(img, 0), img);
    EXPECT_EQ(blurred(img, -2), img);
    // NaN has to be treated as no blur. It compares false with everything, so a plain test for
    // radius <= 0 would let it through.
    EXPECT_EQ(blurred(img, std::nan("")), img);
}

TEST(Blur, KeepsEnergyAwayFromTheEdgesAndSpreadsEvenly) {
    // Shapes bright and large enough that rounding the faint far tail to 8 bits loses
    // little, and far enough from the edges that little light leaves the picture.
    QImage img = transparentImage(400, 320);
    {
        QPainter p(&img);
        // The nearest edge is 130 pixels from the shapes, more than four times the largest radius
        // below, so next to no light is lost over the border.
        p.fillRect(QRect(170, 140, 40, 30), QColor(255, 128, 0));
        p.fillRect(QRect(215, 160, 30, 30), QColor(0, 0, 200, 128));
    }
    const auto before = channelSums(img);
    for (double radius : {1.5, 4.0, 9.0, 17.0, 30.0}) {
        const QImage out = blurred(img, radius);
        ASSERT_EQ(out.size(), img.size());
        const auto after = channelSums(out);
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(after[c], before[c], 0.02 * before[c] + 1) << radius << " " << c;
        // Light spreads out: the peak falls and a pixel beyond the square lights up.
        EXPECT_LT(qAlpha(out.pixel(170, 140)), 255);
        EXPECT_GT(qAlpha(out.pixel(167, 145)), 0);
        // Still a valid premultiplied picture.
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const QRgb c = reinterpret_cast<const QRgb*>(out.constScanLine(y))[x];
                // Channels are rounded one by one, yet in premultiplied form none may exceed the
                // alpha; compositing such a pixel could overflow.
                ASSERT_LE(std::max({qRed(c), qGreen(c), qBlue(c)}), qAlpha(c));
            }
    }
    // Symmetric spread around a symmetric spot.
    QImage dot = transparentImage(61, 61);
    // With an odd size, pixel 30 has 30 pixels on either side. Comparing left with right and top
    // with bottom shows a centred kernel, and comparing across with down shows that both passes
    // spread alike.
    dot.setPixel(30, 30, qRgba(255, 255, 255, 255));
    const QImage spread = blurred(dot, 3);
    EXPECT_EQ(spread.pixel(27, 30), spread.pixel(33, 30));
    EXPECT_EQ(spread.pixel(30, 27), spread.pixel(30, 33));
    EXPECT_EQ(spread.pixel(27, 30), spread.pixel(30, 27));
}

TEST(Blur, OutsideTheImageCountsAsTransparent) {
    // Through planes shrunk by 1, 2, 4, 8 and 16, whose edge pixels lie beyond the
    // outermost samples.
    for (double radius : {4.0, 6.0, 13.0, 20.0, 40.0}) {
        SCOPED_TRACE(radius);
        QImage full(400, 320, QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::white);
        const QImage out = blurred(full, radius);
        EXPECT_EQ(qAlpha(out.pixel(200, 160)), 255); // far from every edge
        // At an edge a little over half the light stays (the rest went off the picture:
        // half, and the Gaussian's fall over the half pixel to the pixel's centre), at a
        // corner a little over a quarter.
        const double edge = 0.5 + 0.5 / (radius * std::sqrt(2 * std::numbers::pi));
        // For radius 4 the edge factor is 0.5 + 0.5 / (4 * 2.507) = 0.55, an alpha of about 140. A
        // corner loses light in both directions, so the factor is squared: 0.30, about 77.
        EXPECT_NEAR(qAlpha(out.pixel(0, 160)), edge * 255, 6);
        EXPECT_NEAR(qAlpha(out.pixel(399, 160)), edge * 255, 6);
        EXPECT_NEAR(qAlpha(out.pixel(200, 319)), edge * 255, 6);
        EXPECT_NEAR(qAlpha(out.pixel(0, 0)), edge * edge * 255, 6);
        EXPECT_LT(qAlpha(out.pixel(399, 319)), qAlpha(out.pixel(399, 160)));
    }
}

TEST(Blur, HugeRadiusSpreadsEverythingThin) {
    QImage img = transparentImage(120, 90);
    img.fill(Qt::white);
    // The last two radii do not fit an int. Converting such a double is undefined behaviour, so
    // the blur has to limit it first.
    for (double radius : {1e4, 1e12, std::numeric_limits<double>::infinity()}) {
        const QImage out = blurred(img, radius);
        ASSERT_EQ(out.size(), img.size());
        EXPECT_LE(qAlpha(out.pixel(60, 45)), 3) << radius;
        EXPECT_LE(qAlpha(out.pixel(0, 0)), 3) << radius;
    }
}

TEST(Blur, SameResultForAnyThreadCount) {
    // 333 by 197 does not divide evenly among the thread counts tried, so bands of unequal size
    // are covered too.
    const QImage img = render(preset("Film Grain"), 9, 333, 197);
    const QImage one = blurred(img, 7.3, 1);
    for (int threads : {2, 3, 8, 0}) EXPECT_EQ(blurred(img, 7.3, threads), one) << threads;
    // Makes sure the blur changed the picture; otherwise the equalities above would prove nothing.
    EXPECT_NE(one, img);
    const QImage wide = blurred(img, 41, 1); // through a shrunk copy
    for (int threads : {2, 5, 0}) EXPECT_EQ(blurred(img, 41, threads), wide) << threads;
}

TEST(Blur, ShrinkingOnlyWhereTheLightIsGivesTheWholeResult) {
    // A few strokes on a transparent picture: shrinking and halving only within the light
    // spans must give every sample the whole-picture pass gives, for even and odd sizes
    // and the factors with paths of their own.
    for (const QSize size : {QSize(230, 150), QSize(231, 151)}) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(250, 120, 40), 3));
            // The stroke starts 3.5 pixels from the right edge, so there is light in the last
            // column of blocks, which may be only partly filled.
            p.drawLine(QPointF(size.width() - 3.5, 20), QPointF(120, 70));
            p.drawEllipse(QPointF(60, size.height() - 30), 25, 18);
        }
        const int w = size.width(), h = size.height();
        const ImageRows picture{img.constBits(), img.bytesPerLine(), w, h};
        const LightMask light = scanLight(img.constBits(), img.bytesPerLine(), nullptr, 0, w, h, 1);
        for (int d : {1, 2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << " shrunk by " << d);
            // Rounded up, so a partial block at the edge gets a sample of its own: 230 columns
            // shrunk by 4 give 58, the last of which covers only two columns.
            const int pw = (w + d - 1) / d, ph = (h + d - 1) / d;
            // No mean of pixel values can be -1, so a sample that just one of the passes leaves
            // unwritten shows up as a difference. Outside its spans the limited pass still has to
            // write zeros.
            std::vector<float> all(std::size_t(pw) * ph * 4, -1), lit(all.size(), -1);
            const std::vector<Span> spans = planeLight(light, d, pw, ph);
            const Plane a = shrinkImage(picture, d, all.data(), 2);
            const Plane b = shrinkImage(picture, d, lit.data(), 2, &spans);
            EXPECT_EQ(all, lit);
            const int qw = (pw + 1) / 2, qh = (ph + 1) / 2;
            std::vector<float> halfAll(std::size_t(qw) * qh * 4, -1), halfLit(halfAll.size(), -1);
            // Spans belong to one plane size. They are taken anew from the picture's mask for the
            // factor 2d and not carried over from the plane before.
            const std::vector<Span> halfSpans = planeLight(light, 2 * d, qw, qh);
            halvePlane(a, halfAll.data(), 2);
            halvePlane(b, halfLit.data(), 2, &halfSpans);
            EXPECT_EQ(halfAll, halfLit);
            // Guards against two blank planes passing as equal.
            EXPECT_GT(*std::max_element(halfLit.begin(), halfLit.end()), 0.0f);
            if (d != 3) {
                // By a power of two the means are exact: shrinking twice as far at once
                // gives the halved samples.
                std::vector<float> direct(halfAll.size(), -1);
                shrinkImage(picture, 2 * d, direct.data(), 2, &halfSpans);
                EXPECT_EQ(direct, halfLit);
                // And shrinking 2, 4 or 8 times further in the same pass gives the samples of
                // halving that many times.
                std::vector<float> halved = halfLit;
                // From here on h is a plane and hides the picture's height of the same name. It
                // starts as the plane that has already been halved once.
                Plane h{qw, qh, 2 * d, halved.data()};
                for (int m = 2; m <= 8; m *= 2) {
                    SCOPED_TRACE(m);
                    const std::vector<Span> furtherSpans =
                        planeLight(light, m * d, (pw + m - 1) / m, (ph + m - 1) / m);
                    // At m = 2 the plane at hand is already the one wanted. Each later round
                    // halves it once more, to a factor of 4d and then 8d.
                    if (m > 2) {
                        std::vector<float> next(std::size_t(h.w) * h.h * 4, -1);
                        // Reads from the buffer of halved and writes into next, so halved may be
                        // replaced only after this call.
                        h = halvePlane(h, next.data(), 2, &furtherSpans);
                        halved = std::move(next);
                        h.v = halved.data();
                    }
                    std::vector<float> again(lit.size(), -1), further(halved.size(), -1);
                    // The size is left at 0 by 0 because shrinkImage fills it in; the caller
                    // supplies just the factor and a buffer that is large enough.
                    Plane f{0, 0, m * d, further.data()};
                    shrinkImage(picture, d, again.data(), 2, &spans, &f, &furtherSpans);
                    EXPECT_EQ(again, lit);
                    EXPECT_EQ(f.w, h.w);
                    EXPECT_EQ(f.h, h.h);
                    EXPECT_EQ(further, halved);
                }
            }
            // Blurring the samples as they are taken from the picture gives what blurring
            // the stored copy gives, whatever the plane held before.
            const std::array<int, 3> boxes = blurBoxRadii(6.0 / d);
            // blurPlane works in place, so it gets a copy and lit stays as it was. The radius is
            // divided by d because one sample of the plane spans d pixels: 6 pixels are 1.5
            // samples when shrunk by 4.
            std::vector<float> stored = lit, taken(lit.size(), 7.5f);
            blurPlane(Plane{pw, ph, d, stored.data()}, boxes, 2, &spans);
            blurPlane(Plane{pw, ph, d, taken.data()}, boxes, 2, &spans, &picture);
            EXPECT_EQ(stored, taken);
        }
    }
}

TEST(LightMask, GrownByReachLightsEveryTileWithinIt) {
    // Against the tiles within reach counted one by one, on a mask with lit tiles at its
    // edges and corners, a lone one and a cluster; reaches from none to past the mask.
    LightMask m;
    m.cols = 23;
    m.rows = 17;
    m.lit.assign(std::size_t(m.cols) * m.rows, 0);
    for (const auto& [x, y] : {std::pair{0, 0}, {22, 16}, {22, 0}, {11, 8}, {3, 12}, {4, 12}, {4, 13}, {17, 2}})
        m.lit[std::size_t(y) * m.cols + x] = 1;
    // The last reach is far larger than the mask, so the growth has to be cut off at the borders
    // instead of indexing past them.
    for (int reach : {0, 1, 2, 5, 16, 40, 1 << 20}) {
        SCOPED_TRACE(reach);
        const LightMask grown = dilated(m, reach);
        ASSERT_EQ(grown.lit.size(), m.lit.size());
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x) {
                bool near = false;
                // Reach counts along each axis on its own, so the lit area is a square, corners
                // included: the lone tile at (11, 8) with reach 2 lights columns 9 to 13 and rows
                // 6 to 10.
                for (int v = 0; v < m.rows; ++v)
                    for (int u = 0; u < m.cols; ++u)
                        near = near || (m.at(u, v) && std::abs(u - x) <= reach && std::abs(v - y) <= reach);
                EXPECT_EQ(grown.at(x, y), near) << x << ", " << y;
            }
    }
    LightMask empty = m;
    std::fill(empty.lit.begin(), empty.lit.end(), 0);
    EXPECT_EQ(dilated(empty, 3).lit, empty.lit);
}

TEST(Blur, AcceptsOtherFormats) {
    QImage rgb(40, 30, QImage::Format_RGB32);
    rgb.fill(Qt::red);
    const QImage out = blurred(rgb, 2);
    EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    // The pixel is at least 14 pixels from each edge, seven times the radius, so the transparent
    // outside does not dim it.
    EXPECT_EQ(out.pixel(20, 15), qRgba(255, 0, 0, 255));
}

// --- Compositing -----------------------------------------------------------------------

TEST(RenderScreen, IdenticalFramesGiveIdenticalPixels) {
    for (const auto& p : ScreenLook::presets()) {
        SCOPED_TRACE(std::string(p.name));
        EXPECT_EQ(render(p.look, 17), render(p.look, 17));
    }
    const ScreenLook phosphor = preset("Phosphor");
    EXPECT_EQ(render(phosphor, 5, 216, 216, Qt::black, -1, 1), render(phosphor, 5, 216, 216, Qt::black, -1, 8));
}

TEST(RenderScreen, GrainChangesWithTheFrameIndex) {
    const ScreenLook grain = lookWith([](ScreenLook& l) { l.grain = 1; });
    const QImage a = render(grain, 4, 216, 216, Qt::gray);
    EXPECT_NE(a, render(grain, 5, 216, 216, Qt::gray));
    EXPECT_EQ(render(grain, -1, 216, 216, Qt::gray), render(grain, 0, 216, 216, Qt::gray));
    EXPECT_EQ(render(grain, -99, 216, 216, Qt::gray), render(grain, 0, 216, 216, Qt::gray));

    // Grain covers the whole surface: plenty of pixels leave the background grey.
    const QRgb bg = QColor(Qt::gray).rgb();
    // Every third pixel each way is looked at, 72 * 72 = 5184 in all, and more than 2592 of them
    // must have changed. Some grain values may well leave the grey as it is.
    int changed = 0;
    for (int y = 0; y < 216; y += 3)
        for (int x = 0; x < 216; x += 3) changed += a.pixel(x, y) != bg;
    EXPECT_GT(changed, 72 * 72 / 2);
}

TEST(RenderScreen, GrainSizeBelowHalfActsAsHalf) {
    const ScreenLook small = lookWith([](ScreenLook& l) { l.grain = 0.8; l.grainSize = 0.1; });
    const ScreenLook half = lookWith([](ScreenLook& l) { l.grain = 0.8; l.grainSize = 0.5; });
    EXPECT_EQ(render(small, 3, 216, 216, Qt::gray), render(half, 3, 216, 216, Qt::gray));
}

TEST(RenderScreen, CleanLookDrawsTheLinesUnchanged) {
    const int w = 216;
    QImage direct(w, w, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::black);
    {
        QPainter p(&direct);
        // The line painter is given an antialiased painter by renderScreen, so the direct drawing
        // needs the same hint to match exactly. Only the main lines are drawn, as the clean look
        // has no core.
        p.setRenderHint(QPainter::Antialiasing);
        drawCross(p, ViewMap::forSurface(w, w), false);
    }
    EXPECT_EQ(render(ScreenLook::clean, 0, w, w), direct);
}

TEST(RenderScreen, GlowBrightensAndSpreadsLight) {
    const ScreenLook clean = ScreenLook::clean;
    const ScreenLook glow = lookWith([](ScreenLook& l) { l.glow = 1; });
    const QImage plain = render(clean, 0), glowing = render(glow, 0);
    EXPECT_GT(brightness(glowing), 1.3 * brightness(plain));
    // Next to the horizontal line (at y = 108, x from 48 to 168), where the plain
    // picture is black.
    EXPECT_EQ(plain.pixel(80, 100), qRgb(0, 0, 0));
    EXPECT_GT(qBlue(glowing.pixel(80, 100)), 5);
    // The line itself is at least as bright as before.
    EXPECT_GE(qBlue(glowing.pixel(80, 108)), qBlue(plain.pixel(80, 108)));
}

TEST(RenderScreen, CoreAddsWhiteAlongTheLines) {
    const QImage plain = render(ScreenLook::clean, 0);
    const QImage core = render(lookWith([](ScreenLook& l) { l.core = 1; }), 0);
    const QRgb a = plain.pixel(80, 108), b = core.pixel(80, 108);
    // The blue of the line is near its maximum already, so the added white is measured in red. The
    // second pixel lies off both lines and must not change.
    EXPECT_GT(qRed(b), qRed(a));
    EXPECT_EQ(core.pixel(80, 60), plain.pixel(80, 60));
}

// The callback may be costly to run, so a line picture has to be kept and reused by the effects
// that need it. The core picture is not asked for at all when the look has no core.
TEST(RenderScreen, DrawsTheLinePictureOncePerKind) {
    int plain = 0, core = 0;
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    renderScreen(p, Size{100, 100}, ViewMap::forSurface(100, 100), preset("Phosphor"), 1,
                 [&](QPainter&, bool c) { ++(c ? core : plain); });
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(core, 1);
    plain = core = 0;
    renderScreen(p, Size{100, 100}, ViewMap::forSurface(100, 100), preset("Film Grain"), 1,
                 [&](QPainter&, bool c) { ++(c ? core : plain); });
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(core, 0);
}

TEST(RenderScreen, FlickerDimsTheLinesButNotTheBackground) {
    const ScreenLook flicker = lookWith([](ScreenLook& l) { l.flicker = 1; });
    // At full strength the flicker lies between 0.72 and 1, so a frame at or below 0.85 turns up
    // after a few tries. Without the search, a frame with hardly any dimming could pass whether or
    // not the lines were dimmed.
    long long frame = 0;
    while (planScreen(flicker, 0.2, frame).flicker > 0.85) ++frame;
    const double F = planScreen(flicker, 0.2, frame).flicker;
    const QImage img = render(flicker, frame, 216, 216, QColor(0, 0, 30));
    const QImage plain = render(ScreenLook::clean, frame, 216, 216, QColor(0, 0, 30));
    EXPECT_EQ(img.pixel(5, 5), qRgb(0, 0, 30));
    // Green is measured because the background has none, so its value comes from the line alone.
    // The check ensures there is enough of it for the dimming to stand out from rounding.
    ASSERT_GT(qGreen(plain.pixel(80, 108)), 100);
    EXPECT_NEAR(qGreen(img.pixel(80, 108)), F * qGreen(plain.pixel(80, 108)), 2);
}

TEST(RenderScreen, ScanlinesDarkenEveryThirdRow) {
    // k = 1: a dark band 1.35 high every 3 rows.
    const ScreenLook look = lookWith([](ScreenLook& l) { l.scanlines = 1; });
    const QImage img = render(look, 0, 300, 60, Qt::white, 1.0, 0, false);
    // Row y is covered in full and goes to 102. The next row is covered by 0.35, which leaves
    // about 255 * (1 - 0.6 * 0.35) = 201, and the third is not touched.
    for (int y = 0; y + 2 < 60; y += 3) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(qRed(img.pixel(10, y)), 255 * 0.4, 2); // fully covered at opacity 0.6
        EXPECT_LT(qRed(img.pixel(10, y + 1)), 255);         // partly covered
        EXPECT_GT(qRed(img.pixel(10, y + 1)), qRed(img.pixel(10, y)));
        EXPECT_EQ(qRed(img.pixel(10, y + 2)), 255);         // between the lines
    }
}

TEST(RenderScreen, VignetteDarkensTheRim) {
    const ScreenLook look = lookWith([](ScreenLook& l) { l.vignette = 1; });
    const QImage img = render(look, 0, 300, 200, Qt::white, -1, 0, false);
    EXPECT_EQ(img.pixel(150, 100), qRgb(255, 255, 255));
    EXPECT_LT(qRed(img.pixel(0, 0)), 80);
    EXPECT_LT(qRed(img.pixel(299, 199)), 80);
    // Darkness grows with the distance from the centre: the corner is darker than the middle of
    // the left edge, and that is darker than a point halfway in.
    EXPECT_LT(qRed(img.pixel(0, 0)), qRed(img.pixel(0, 100)));
    EXPECT_LT(qRed(img.pixel(0, 100)), qRed(img.pixel(75, 100)));
}

TEST(RenderScreen, EmptyOrDegenerateSurfacesDrawNothing) {
    QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    const QImage before = img;
    QPainter p(&img);
    int calls = 0;
    // NaN is among the sizes because it passes a plain test for width <= 0.
    for (Size s : {Size{0, 20}, Size{20, -1}, Size{std::nan(""), 20}})
        renderScreen(p, s, ViewMap{1, 0, 0}, preset("Phosphor"), 0, [&](QPainter&, bool) { ++calls; });
    // A map scale of 0 or huge look values must not hang.
    ScreenLook wild = preset("Phosphor");
    wild.glowSize = 1e9;
    wild.grainSize = 1e12;
    renderScreen(p, Size{20, 20}, ViewMap{0, 10, 10}, wild, 0, [&](QPainter&, bool) { ++calls; });
    // A scale this small is not 0 and so slips past a test for exactly 0, yet steps made from it
    // would be just as useless without a lower limit.
    renderScreen(p, Size{20, 20}, ViewMap{1e-300, 10, 10}, wild, 0, [&](QPainter&, bool) { ++calls; });
    renderScreen(p, Size{20, 20}, ViewMap{1, 10, 10}, wild, 0, [&](QPainter&, bool) { ++calls; });
    p.end();
    EXPECT_EQ(calls, 6); // only the last three surfaces are drawn, lines and core each
}
