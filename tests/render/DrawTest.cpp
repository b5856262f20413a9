// Layer drawing: colours, joins, comets and pen heads, afterglow, rainbow chunks, curved
// glass, gradients, device pixels, workers, line and core in one walk, marks.
#include "DrawKit.h"

#include "render/LightMask.h"
#include "render/Parallel.h"

#include "model/ProjectModel.h"

#include <QPainter>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace orvane;
using namespace orvane::drawkit;

namespace {

// --- Layer drawing -----------------------------------------------------------------

TEST(DrawLayer, DrawsNothingWithoutTwoPointsOrOpacity) {
    struct Case {
        const char* name;
        int start, end;
        double opacity;
    };
    const Case cases[] = {
        {"one point", 0, 1, 100},     {"empty range", 5, 5, 100},       {"dissolved past end", 9, 10, 100},
        {"opacity 0", 0, 10, 0},      {"negative opacity", 0, 10, -20}, {"start beyond end", 8, 3, 100},
    };
    for (const Case& c : cases) {
        LayerFrame lf = layerOf(straight({-50, 0}, {50, 0}, 10));
        lf.start = c.start;
        lf.end = c.end;
        lf.state.set(Param::opacity, c.opacity);
        lf.headAlpha = 1;
        lf.cometFrom = 0;
        lf.cometFade = 1;
        for (bool core : {false, true}) EXPECT_EQ(alphaSum(Surface().draw(lf, ScreenLook::clean, core).img), 0) << c.name;
    }
}

TEST(DrawLayer, SolidLineHasItsColour) {
    const RGBA colour{0.2, 0.6, 1.0, 1};
    Surface s;
    s.draw(layerOf(straight({-60, 0}, {60, 0}, 30), colour));
    const Px mid = s.at({0, 0});
    EXPECT_EQ(mid.a, 255);
    EXPECT_EQ(mid.r, 51);
    EXPECT_EQ(mid.g, 153);
    EXPECT_EQ(mid.b, 255);
    EXPECT_EQ(s.at({0, 10}).a, 0); // beyond the half width of 3
    EXPECT_EQ(s.at({75, 0}).a, 0); // beyond the end
    // The opacity parameter scales the whole line.
    LayerFrame half = layerOf(straight({-60, 0}, {60, 0}, 30), colour);
    half.state.set(Param::opacity, 50);
    EXPECT_NEAR(Surface().draw(half).at({0, 0}).a, 128, 1);
}

TEST(DrawLayer, SelfCrossingLineIsNotDarkerWhereItCrosses) {
    // An hourglass crossing itself at the origin, with sharp turns at its corners.
    LayerFrame lf = layerOf({{-50, -50}, {50, 50}, {50, -50}, {-50, 50}}, {1, 1, 1, 1}, 8);
    lf.state.set(Param::opacity, 50);
    Surface s;
    s.draw(lf);
    const int elsewhere = s.at({25, 25}).a;
    EXPECT_NEAR(elsewhere, 128, 1);
    EXPECT_EQ(s.at({0, 0}).a, elsewhere);
    EXPECT_EQ(s.at({50, 0}).a, elsewhere); // along the vertical edge
    EXPECT_EQ(s.at({49, 49}).a, elsewhere); // at a corner, where two segments meet
    // Also when the layer is drawn into a translucent painter.
    Surface t;
    {
        QPainter p(&t.img);
        p.setOpacity(0.5);
        drawLayer(p, t.map, layerOf({{-50, -50}, {50, 50}, {50, -50}, {-50, 50}}, {1, 1, 1, 1}, 8),
                  ScreenLook::clean, Size{1080, 1080}, false);
    }
    EXPECT_EQ(t.at({0, 0}).a, t.at({25, 25}).a);
    EXPECT_NEAR(t.at({0, 0}).a, 128, 1);
}

TEST(DrawLayer, CometSkipsJoinsBetweenStampOutlines) {
    // Two square outlines of four points each, far apart; the line itself is invisible.
    LayerFrame lf = layerOf({{-80, -10}, {-60, -10}, {-60, 10}, {-80, 10}, {60, -10}, {80, -10}, {80, 10}, {60, 10}},
                            {1, 1, 1, 0}, 4);
    lf.sub = 4;
    lf.cometFrom = 0;
    lf.cometFade = 1;
    Surface s;
    s.draw(lf);
    EXPECT_EQ(s.at({-10, 0}).a, 0) << "no streak from the first outline to the second";
    EXPECT_GT(s.at({70, 10}).a, 170) << "the newest segment of the comet is bright";
    EXPECT_GT(s.at({-60, 0}).a, 0) << "the first outline's own segments are drawn";
    // Brighter towards the pen: the first segment is faint.
    EXPECT_LT(s.at({-70, -10}).a, s.at({80, 0}).a);
    EXPECT_LT(s.at({80, 0}).a, s.at({70, 10}).a);
    // Without stamps the same points are one line and the streak bridges them.
    lf.sub = 0;
    EXPECT_GT(Surface().draw(lf).at({-10, 0}).a, 0);
}

TEST(DrawLayer, PenHeadSitsOnTheNewestPointWithItsRadius) {
    LayerFrame lf = layerOf(straight({-80, 0}, {80, 0}, 81), {1, 1, 1, 0}, 2);
    lf.end = 61; // newest drawn point: index 60 at x = 40
    lf.headAlpha = 1;
    lf.state.set(Param::penSize, 20); // r = (0.6 + 0.4) * 1 * 20 / 2 = 10
    Surface s;
    s.draw(lf);
    const Px centre = s.at({40, 0});
    EXPECT_EQ(centre.a, 255);
    EXPECT_EQ(centre.r, 255);
    EXPECT_EQ(centre.g, 255);
    EXPECT_EQ(centre.b, 255);
    EXPECT_EQ(s.at({40, 8.5}).a, 255);
    EXPECT_EQ(s.at({40, -9}).a, 255);
    EXPECT_EQ(s.at({40, 11.5}).a, 0);
    EXPECT_EQ(s.at({52, 0}).a, 0);
    EXPECT_EQ(s.at({0, 0}).a, 0) << "no head at older points";
    // A fainter head is smaller and translucent: r = (0.3 + 0.4) * 10 = 7.
    lf.headAlpha = 0.5;
    Surface h;
    h.draw(lf);
    EXPECT_NEAR(h.at({40, 0}).a, 128, 1);
    EXPECT_NEAR(h.at({40, 5.5}).a, 128, 1);
    EXPECT_EQ(h.at({40, 8.5}).a, 0);
    // The core call draws no head, only the thin line.
    lf.headAlpha = 1;
    Surface core;
    core.draw(lf, ScreenLook::clean, true);
    EXPECT_EQ(core.at({40, 3}).a, 0);
    EXPECT_GT(core.at({0, 0}).a, 0);
}

TEST(DrawLayer, CoreDrawsThinWhiteLinesOnly) {
    LayerFrame lf = layerOf(straight({-60, 0}, {60, 0}, 30), {1, 0, 0, 1}, 10);
    lf.headAlpha = 1;
    Surface main, core;
    main.draw(lf);
    core.draw(lf, ScreenLook::clean, true);
    EXPECT_EQ(main.at({0, 4}).a, 255);
    EXPECT_EQ(core.at({0, 4}).a, 0) << "core width 3.6 ends before 4";
    const Px c = core.at({0, 0});
    EXPECT_EQ(c.a, 255);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 255) << "the core ignores the colour";
}

TEST(DrawLayer, RainbowIsDrawnInChunksOfFixedHue) {
    EXPECT_EQ(rainbowChunk(1400), 10);
    EXPECT_EQ(rainbowChunk(100), 1);
    EXPECT_EQ(rainbowChunk(139), 1);
    EXPECT_EQ(rainbowChunk(140), 1);
    EXPECT_EQ(rainbowChunk(280), 2);
    EXPECT_EQ(rainbowChunk(0), 1);

    // 1400 points one unit apart: chunks of 10 points, each in the hue of its first point.
    LayerFrame lf = layerOf(straight({-700, 0}, {699, 0}, 1400), {1, 1, 1, 1}, 4);
    lf.colorMode = ColorMode::rainbow;
    Surface s(1420, 20);
    s.draw(lf);
    const auto expect = [&](int point, int chunkStart) {
        const RGBA c = hsbColor(double(chunkStart) / 1400, 0.85, 0.95);
        const Px p = s.at({-700 + point + 0.0, 0});
        EXPECT_EQ(p.a, 255) << point;
        EXPECT_NEAR(p.r, c.r * 255, 1) << point;
        EXPECT_NEAR(p.g, c.g * 255, 1) << point;
        EXPECT_NEAR(p.b, c.b * 255, 1) << point;
    };
    expect(3, 0);
    expect(7, 0);
    expect(13, 10);
    expect(705, 700);
    expect(1396, 1390);
    // The hue follows a point's place on the whole curve, not the drawn part.
    lf.end = 700;
    Surface part(1420, 20);
    part.draw(lf);
    EXPECT_EQ(part.at({-700 + 305.0, 0}).g, s.at({-700 + 305.0, 0}).g);
    EXPECT_EQ(part.at({-700 + 705.0, 0}).a, 0);
}

TEST(DrawLayer, AfterglowDimsOlderParts) {
    ScreenLook look = ScreenLook::clean;
    look.afterglow = 0.5;
    look.fadeTo = 0;
    LayerFrame lf = layerOf(straight({-90, 0}, {90, 0}, 181), {1, 1, 1, 1}, 4);
    lf.clipStart = 0;
    lf.clipEnd = 2;
    lf.now = 2; // the first point is 2 s old, the last just drawn
    const int oldest = afterglowLevel(lf, look, 0);
    const int newest = afterglowLevel(lf, look, 180);
    EXPECT_EQ(oldest, 3); // age 1.9945 s: 40 * 2^(-3.989) = 2.52
    EXPECT_EQ(newest, 40);
    Surface s;
    s.draw(lf, look);
    EXPECT_LT(s.at({-85, 0}).a, s.at({0, 0}).a);
    EXPECT_LT(s.at({0, 0}).a, s.at({85, 0}).a);
    EXPECT_EQ(s.at({89, 0}).a, 255);
    // The core dims by the square of the brightness.
    Surface core;
    core.draw(lf, look, true);
    EXPECT_LT(core.at({0, 0}).a, s.at({0, 0}).a);
    // Off or without afterglow: full brightness everywhere.
    look.on = false;
    EXPECT_EQ(afterglowLevel(lf, look, 0), 40);
    EXPECT_EQ(Surface().draw(lf, look).at({-85, 0}).a, 255);
}

TEST(DrawLayer, AfterglowSegmentsShareBoundaries) {
    ScreenLook look = ScreenLook::clean;
    look.afterglow = 1;
    look.fadeTo = 0.3;
    LayerFrame lf = layerOf(straight({-90, 0}, {90, 0}, 1000));
    lf.clipStart = 0;
    lf.clipEnd = 4;
    lf.now = 4;
    const auto segs = afterglowSegments(lf, look, 0, 1000);
    ASSERT_GT(segs.size(), 2u);
    EXPECT_EQ(segs.front().s, 0);
    EXPECT_EQ(segs.back().e, 1000);
    for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
        EXPECT_EQ(segs[i].e - 1, segs[i + 1].s) << i;
        EXPECT_LT(segs[i].f, segs[i + 1].f) << "older parts are dimmer";
    }
    // Every sampled point lies in a segment at its own level (samples every 1000 / 400 = 2).
    for (int i = 0; i < 1000; i += 2) {
        const double f = afterglowLevel(lf, look, i) / 40.0;
        bool found = false;
        for (const auto& g : segs) found = found || (g.s <= i && i < g.e && g.f == f);
        EXPECT_TRUE(found) << i;
    }
    // Points at one level share one segment.
    lf.now = 0;
    EXPECT_EQ(afterglowSegments(lf, look, 0, 1000), (std::vector<GlowSegment>{{0, 1000, 1.0}}));
    look.afterglow = 0;
    lf.now = 4;
    EXPECT_EQ(afterglowSegments(lf, look, 10, 20), (std::vector<GlowSegment>{{10, 20, 1.0}}));
}

TEST(DrawLayer, CurvedGlassMovesOuterPointsInward) {
    ScreenLook look = ScreenLook::clean;
    look.curve = 1;
    LayerFrame lf = layerOf(straight({400, -20}, {400, 20}, 20), {1, 1, 1, 1}, 4);
    const ViewMap map{1, 540, 540};
    const Size art{1080, 1080};
    const Point curved = placePoint(lf, map, look, art, {400, 0});
    const double expected = 400 / (1 + 0.16 * (400.0 / 540) * (400.0 / 540));
    EXPECT_DOUBLE_EQ(curved.x, 540 + expected);
    EXPECT_DOUBLE_EQ(curved.y, 540);
    EXPECT_EQ(placePoint(lf, map, look, art, {0, 0}).x, 540) << "the centre stays";
    look.on = false;
    EXPECT_EQ(placePoint(lf, map, look, art, {400, 0}).x, 940);

    look.on = true;
    Surface s(1080, 1080);
    s.draw(lf, look);
    EXPECT_EQ(s.at({expected, 0}).a, 255);
    EXPECT_EQ(s.at({400, 0}).a, 0);
    EXPECT_EQ(Surface(1080, 1080).draw(lf).at({400, 0}).a, 255);
}

TEST(DrawLayer, GradientEndsHaveColoursAAndB) {
    const RGBA a{1, 0, 0, 1}, b{0, 0, 1, 1};
    LayerFrame lf = layerOf(straight({-80, -80}, {80, 80}, 50), a, 6);
    lf.colorB = b;
    lf.colorMode = ColorMode::linear;
    Surface s;
    s.draw(lf);
    const Px first = s.at({-81, -81}), last = s.at({81, 81}), mid = s.at({0, 0});
    EXPECT_EQ(first.r, 255);
    EXPECT_EQ(first.b, 0);
    EXPECT_EQ(last.r, 0);
    EXPECT_EQ(last.b, 255);
    EXPECT_NEAR(mid.r, 128, 2);
    EXPECT_NEAR(mid.b, 128, 2);

    // Radial: colour A at the centre of the bounds, B from 0.6 x the larger side out.
    lf.pts = std::make_shared<const PointList>(straight({-90, 0}, {90, 0}, 50));
    lf.colorMode = ColorMode::radial;
    Surface r;
    r.draw(lf);
    EXPECT_NEAR(r.at({0, 0}).r, 255, 2);
    EXPECT_NEAR(r.at({54, 0}).r, 128, 2); // radius 180 * 0.6 = 108
    EXPECT_NEAR(r.at({54, 0}).b, 128, 2);
}

TEST(DrawLayer, DrawsInDevicePixelsOfAScaledSurface) {
    // A surface with two pixels per unit: the same picture at twice the size.
    LayerFrame lf = layerOf(straight({-40, 0}, {40, 0}, 9), {1, 1, 1, 1}, 4);
    QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(2);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        drawLayer(p, ViewMap{1, 100, 100}, lf, ScreenLook::clean, Size{1080, 1080}, false);
    }
    EXPECT_EQ(px(img, 200, 200).a, 255);
    EXPECT_EQ(px(img, 200, 203).a, 255); // 1.5 units below the line
    EXPECT_EQ(px(img, 200, 206).a, 0);   // 3 units below
    EXPECT_EQ(px(img, 260, 200).a, 255); // 30 units along
}


TEST(DrawLayer, SamePixelsForAnyNumberOfWorkers) {
    for (ColorMode mode : {ColorMode::solid, ColorMode::linear, ColorMode::rainbow}) {
        const LayerFrame lf = tangleLayer(mode);
        const auto render = [&](int threads) {
            Surface s(480, 480);
            QPainter p(&s.img);
            drawLayer(p, s.map, lf, ScreenLook::clean, Size{1080, 1080}, false, threads);
            p.end();
            return s.img;
        };
        const QImage one = render(1);
        EXPECT_GT(alphaSum(one), 0);
        for (int threads : {2, 3, 8, 0}) EXPECT_EQ(one, render(threads)) << threads;
    }
}

TEST(DrawLayer, PainterWithClipOrBlendModeGetsTheSamePicture) {
    // A clip sends the strokes through a scratch image drawn with the painter's
    // settings; within the clip the picture matches the in-place one up to rounding.
    const LayerFrame lf = tangleLayer(ColorMode::linear);
    Surface plain(480, 480), clipped(480, 480);
    plain.img.fill(QColor(20, 40, 60));
    clipped.img.fill(QColor(20, 40, 60));
    plain.draw(lf);
    {
        QPainter p(&clipped.img);
        p.setClipRect(QRect(0, 0, 240, 480));
        drawLayer(p, clipped.map, lf, ScreenLook::clean, Size{1080, 1080}, false);
    }
    int worst = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 240; ++x) {
            const Px a = px(plain.img, x, y), b = px(clipped.img, x, y);
            worst = std::max({worst, std::abs(a.a - b.a), std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, 3);
    EXPECT_EQ(px(clipped.img, 390, 240).g, 40) << "nothing outside the clip";
    EXPECT_NE(px(plain.img, 390, 240).g, 40);
}

TEST(DrawLayer, LineAndCoreInOneWalkMatchTheTwoCalls) {
    // Drawn together, the line is the line of drawLayer to the byte; the core's coverage
    // is measured from another pixel start and may round a level apart. Every colour
    // mode, with and without afterglow, on one worker and on several.
    ScreenLook glowing = preset("Phosphor");
    for (ColorMode mode : {ColorMode::solid, ColorMode::linear, ColorMode::rainbow})
        for (const ScreenLook& look : {ScreenLook::clean, glowing})
            for (int threads : {1, 0}) {
                SCOPED_TRACE(testing::Message() << int(mode) << " afterglow " << look.afterglow << " threads "
                                                << threads);
                LayerFrame lf = tangleLayer(mode);
                lf.now = 0.6; // part of the line dimmed by the afterglow
                const auto separate = [&](bool core) {
                    Surface s(480, 480);
                    QPainter p(&s.img);
                    drawLayer(p, s.map, lf, look, Size{1080, 1080}, core, threads);
                    p.end();
                    return s.img;
                };
                Surface line(480, 480);
                CoreSurface core(480, 480);
                {
                    QPainter pl(&line.img), pc(&core.img);
                    drawLayerWithCore(pl, pc, line.map, lf, look, Size{1080, 1080}, threads);
                }
                EXPECT_EQ(line.img, separate(false));
                // The core is white: its one byte stands for every channel.
                const QImage alone = separate(true);
                int worst = 0;
                long long sumTogether = 0, sumAlone = 0;
                for (int y = 0; y < 480; ++y)
                    for (int x = 0; x < 480; ++x) {
                        const int a = core.at(x, y);
                        const Px b = px(alone, x, y);
                        worst = std::max({worst, std::abs(a - b.a), std::abs(a - b.r), std::abs(a - b.g), std::abs(a - b.b)});
                        sumTogether += a;
                        sumAlone += b.a;
                    }
                EXPECT_LE(worst, 1);
                EXPECT_GT(sumAlone, 0);
                EXPECT_NEAR(double(sumTogether), double(sumAlone), 1e-3 * double(sumAlone));
            }
}

TEST(DrawLayer, MarksTheTilesItDrawsInto) {
    // The marks stand in for looking at the pictures: every tile with a drawn pixel must be
    // marked, and marks may reach no further than a tile beyond the drawn pixels. They
    // decide where the glow is blurred, so they must not depend on how the rows were
    // shared out among the workers either.
    ScreenLook glowing = preset("Phosphor");
    for (ColorMode mode : {ColorMode::solid, ColorMode::radial, ColorMode::rainbow, ColorMode::linear}) {
        std::vector<std::uint8_t> oneWorker;
        for (int threads : {1, 2, 3, 8, 0}) {
            SCOPED_TRACE(testing::Message() << int(mode) << " threads " << threads);
            LayerFrame lf = tangleLayer(mode);
            if (mode == ColorMode::linear) {
                // Chords a few tiles long at every slope, many crossing the edges of the
                // workers' bands of rows.
                std::vector<Point> pts;
                for (int i = 0; i < 2500; ++i) pts.push_back({200 * std::cos(i * 0.6), 200 * std::sin(i * 0.6)});
                lf = layerOf(pts, {0.3, 0.9, 1, 1}, 2);
            }
            lf.now = 0.6;
            Surface line(480, 480);
            CoreSurface core(480, 480);
            LightMarks marks(480, 480);
            {
                QPainter pl(&line.img), pc(&core.img);
                drawLayerWithCore(pl, pc, line.map, lf, glowing, Size{1080, 1080}, threads, &marks);
            }
            EXPECT_TRUE(marks.complete);
            const LightMask seen = scanLight(line.img.constBits(), line.img.bytesPerLine(), core.img.constBits(),
                                             core.img.bytesPerLine(), 480, 480, threads);
            const LightMask near = dilated(seen, 1);
            int lit = 0;
            for (int ty = 0; ty < seen.rows; ++ty)
                for (int tx = 0; tx < seen.cols; ++tx) {
                    if (seen.at(tx, ty)) ++lit;
                    ASSERT_TRUE(!seen.at(tx, ty) || marks.mask.at(tx, ty)) << tx << ", " << ty;
                    ASSERT_TRUE(!marks.mask.at(tx, ty) || near.at(tx, ty)) << tx << ", " << ty;
                }
            EXPECT_GT(lit, 20);
            if (threads == 1)
                oneWorker = marks.mask.lit;
            else
                EXPECT_EQ(marks.mask.lit, oneWorker);
        }
    }
    // A painter the strokes cannot blend into directly cannot mark.
    Surface clipped(480, 480);
    LightMarks marks(480, 480);
    QPainter p(&clipped.img);
    p.setClipRect(QRect(0, 0, 240, 480));
    drawLayer(p, clipped.map, tangleLayer(ColorMode::solid), ScreenLook::clean, Size{1080, 1080}, false, 0, &marks);
    EXPECT_FALSE(marks.complete);
}

TEST(DrawLayer, LineAndCoreOnUnlikePaintersAreTheTwoCalls) {
    // A clipped core painter, or a core picture of four bytes a pixel, cannot share the
    // walk: both are drawn as drawLayer draws them.
    const LayerFrame lf = tangleLayer(ColorMode::solid);
    for (bool clip : {true, false}) {
        SCOPED_TRACE(clip ? "clipped" : "four bytes a pixel");
        Surface line(480, 480), core(480, 480), lineAlone(480, 480), coreAlone(480, 480);
        {
            QPainter pl(&line.img), pc(&core.img);
            if (clip) pc.setClipRect(QRect(0, 0, 240, 480));
            drawLayerWithCore(pl, pc, line.map, lf, ScreenLook::clean, Size{1080, 1080});
        }
        lineAlone.draw(lf);
        {
            QPainter p(&coreAlone.img);
            if (clip) p.setClipRect(QRect(0, 0, 240, 480));
            drawLayer(p, coreAlone.map, lf, ScreenLook::clean, Size{1080, 1080}, true);
        }
        EXPECT_EQ(line.img, lineAlone.img);
        EXPECT_EQ(core.img, coreAlone.img);
        EXPECT_GT(alphaSum(core.img), 0);
    }
}

} // namespace
