// The screen look's own compositing: its blend modes against QPainter's, the one-sweep
// path into a plain image against the QPainter layers used for other painters, its
// independence of the worker count, and the buffers it keeps between frames.
#include "DrawKit.h"

#include "render/Look.h"
#include "render/ExportFrame.h"
#include "render/FrameRender.h"
#include "render/LayerDrawing.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace orvane;
using drawkit::preset;

namespace {

// Premultiplied pixels from a fixed stream: every alpha from transparent to opaque, with
// colours at or below it.
QImage noise(int w, int h, std::uint64_t seed) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    SplitMix64 rng(seed);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint64_t z = rng.next();
            int a = int(z & 0xff);
            if ((z >> 8) % 8 == 0) a = 0;
            if ((z >> 8) % 8 == 1) a = 255;
            const auto ch = [&](int shift) { return a == 0 ? 0u : std::uint32_t(((z >> shift) & 0xff) * a / 255); };
            row[x] = (std::uint32_t(a) << 24) | (ch(16) << 16) | (ch(24) << 8) | ch(32);
        }
    }
    return img;
}

// The largest difference of any channel of any pixel, and the mean difference.
struct Difference {
    int max = 0;
    double mean = 0;
};

Difference difference(const QImage& a, const QImage& b) {
    Difference d;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int s = 0; s < 32; s += 8) {
                const int v = std::abs(int((ra[x] >> s) & 0xff) - int((rb[x] >> s) & 0xff));
                d.max = std::max(d.max, v);
                sum += v;
            }
    }
    d.mean = sum / (4.0 * a.width() * a.height());
    return d;
}

// A white-blue cross and a diagonal, in art units around the centre.
void drawLines(QPainter& p, const ViewMap& map, bool core) {
    p.setPen(QPen(core ? QColor(Qt::white) : QColor(40, 160, 255), (core ? 1.0 : 4.0) * map.k));
    const auto line = [&](Point a, Point b) {
        const Point s = map.apply(a), e = map.apply(b);
        p.drawLine(QPointF(s.x, s.y), QPointF(e.x, e.y));
    };
    line({-400, 0}, {400, 0});
    line({0, -400}, {0, 400});
    line({-300, -250}, {350, 300});
}

// A frame through the look on a grey-blue background, straight into the image (one
// sweep) or, with `layered`, through a clip covering everything, which takes the
// QPainter layers.
QImage render(const ScreenLook& look, long long frame, int w, int h, bool layered, int threads = 0,
              bool lines = true) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(30, 40, 70));
    const ViewMap map = ViewMap::forSurface(w, h);
    QPainter p(&img);
    if (layered) p.setClipRect(QRect(0, 0, w, h));
    renderScreen(p, Size{double(w), double(h)}, map, look, frame,
                 [&](QPainter& lp, bool core) {
                     lp.setRenderHint(QPainter::Antialiasing);
                     if (lines) drawLines(lp, map, core);
                 },
                 threads);
    p.end();
    return img;
}

} // namespace

TEST(CompositeImage, MatchesQPainterCompositionModes) {
    const struct {
        Blend ours;
        QPainter::CompositionMode qt;
    } modes[] = {{Blend::over, QPainter::CompositionMode_SourceOver},
                 {Blend::plus, QPainter::CompositionMode_Plus},
                 {Blend::screen, QPainter::CompositionMode_Screen},
                 {Blend::overlay, QPainter::CompositionMode_Overlay}};
    const QImage dst = noise(97, 61, 1), src = noise(97, 61, 2);
    for (const auto& m : modes)
        for (double opacity : {1.0, 0.55, 0.16}) {
            SCOPED_TRACE(testing::Message() << int(m.ours) << " at " << opacity);
            QImage qt = dst.copy();
            {
                QPainter p(&qt);
                p.setCompositionMode(m.qt);
                p.setOpacity(opacity);
                p.drawImage(0, 0, src);
            }
            QImage ours = dst.copy();
            compositeImage(ours, src, m.ours, opacity);
            const Difference d = difference(ours, qt);
            EXPECT_LE(d.max, 2);
            EXPECT_LT(d.mean, 0.5);
        }
}

TEST(CompositeImage, ZeroOpacityAndTransparentSourceLeaveTheDestination) {
    const QImage dst = noise(40, 30, 3);
    QImage clear(40, 30, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    for (Blend mode : {Blend::over, Blend::plus, Blend::screen, Blend::overlay}) {
        QImage a = dst.copy();
        compositeImage(a, noise(40, 30, 4), mode, 0);
        EXPECT_EQ(a, dst);
        if (mode == Blend::overlay) continue; // overlay lightens or darkens even through clear
        QImage b = dst.copy();
        compositeImage(b, clear, mode, 1);
        EXPECT_EQ(b, dst);
    }
}

TEST(RenderScreenSweep, AgreesWithTheQPainterLayers) {
    // Odd sizes, so that the sweep's last pixel of a row goes alone.
    for (const auto& p : ScreenLook::presets()) {
        SCOPED_TRACE(std::string(p.name));
        const QImage swept = render(p.look, 7, 301, 203, false);
        const QImage layered = render(p.look, 7, 301, 203, true);
        const Difference d = difference(swept, layered);
        // Rounding between passes and the grain's smoothing differ by a few levels at
        // most; the pictures are the same.
        EXPECT_LE(d.max, 6);
        EXPECT_LT(d.mean, 1.0);
    }
}

TEST(RenderScreenSweep, GlowReachesFarIntoDarkTilesAsTheLayersDo) {
    // One short stroke near a corner of a large frame: most tiles hold nothing drawn, and
    // the sweep skips them except where a glow reaches. Its picture must still be the
    // layered one, glow tails included, and the wide glow must show well away from it.
    ScreenLook look = preset("Neon");
    look.glowSize = 1.5; // a wide glow, shrunk by the most
    look.glow = 5;       // at full opacity, so that a cut-off tail would show
    const int w = 640, h = 400;
    const auto renderOne = [&](bool layered) {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(10, 12, 20));
        const ViewMap map = ViewMap::forSurface(w, h);
        QPainter p(&img);
        if (layered) p.setClipRect(QRect(0, 0, w, h));
        renderScreen(p, Size{double(w), double(h)}, map, look, 5, [&](QPainter& lp, bool core) {
            lp.setRenderHint(QPainter::Antialiasing);
            lp.setPen(QPen(core ? QColor(Qt::white) : QColor(255, 120, 40), core ? 2.0 : 20.0));
            lp.drawLine(QPointF(60, 50), QPointF(160, 90));
        });
        p.end();
        return img;
    };
    const QImage swept = renderOne(false), layered = renderOne(true);
    const Difference d = difference(swept, layered);
    // Without grain only the layers' rounding between passes differs (a level a pass): a
    // glow tail cut short where the sweep stops looking shows as more.
    EXPECT_LE(d.max, 3);
    EXPECT_LT(d.mean, 0.2);
    // 40 pixels below the stroke, tiles away from it: lit by the glow, unlike a pixel as
    // far from the centre (the same vignette) but far from the stroke.
    EXPECT_GT(qRed(swept.pixel(110, 110)), qRed(swept.pixel(110, 290)) + 4);
}

TEST(RenderScreenSweep, SamePixelsForAnyNumberOfWorkers) {
    for (const auto& p : ScreenLook::presets()) {
        SCOPED_TRACE(std::string(p.name));
        const QImage one = render(p.look, 11, 263, 177, false, 1);
        for (int threads : {2, 3, 8, 0}) EXPECT_EQ(render(p.look, 11, 263, 177, false, threads), one) << threads;
    }
}

namespace {

// The frame's layers drawn as renderFrame draws them for a look; `marked` false reports
// the drawing unmarked, so that the look finds the light by looking at the pictures.
DrawLinesAndCores layerDrawing(const FrameData& frame, const ScreenLook& look, const ViewMap& map, bool marked) {
    return [&frame, look, map, marked](QPainter& lines, QPainter* cores, LightMarks& marks) {
        for (const LayerFrame& lf : frame.layers) {
            if (cores)
                drawLayerWithCore(lines, *cores, map, lf, look, frame.art, 0, &marks);
            else
                drawLayer(lines, map, lf, look, frame.art, false, 0, &marks);
        }
        if (!marked) marks.complete = false;
    };
}

} // namespace

TEST(RenderScreenSweep, MarkedLightGivesTheScannedPixels) {
    // The demo drawn by the layer drawing, which marks the tiles it reaches, and drawn the
    // same way but reported unmarked, so that the pictures are looked at instead.
    auto project = ProjectModel::demo();
    project->setCanvas(301, 233);
    const FrameData frame = FrameData::build(*project, 4.4, true);
    for (const auto& preset : ScreenLook::presets()) {
        if (!preset.look.active()) continue;
        SCOPED_TRACE(std::string(preset.name));
        const auto draw = [&](bool marked) {
            QImage img(301, 233, QImage::Format_ARGB32_Premultiplied);
            img.fill(QColor(12, 10, 30));
            const ViewMap map = ViewMap::forSurface(301, 233);
            QPainter p(&img);
            renderScreen(p, Size{301, 233}, map, preset.look, 7, {}, 0, layerDrawing(frame, preset.look, map, marked));
            p.end();
            return img;
        };
        const QImage scanned = draw(false);
        // Only the blur's reach may differ, by less than a level before rounding.
        EXPECT_LE(difference(scanned, draw(true)).max, 1);
    }
}

TEST(RenderScreenSweep, BackgroundLaidByTheSweepIsTheFilledOne) {
    // A frame whose background the sweep lays under its passes against the same frame on
    // a background filled first; with every preset, and a glow alone, whose dark tiles
    // no pass covers.
    auto project = ProjectModel::demo();
    project->setCanvas(301, 233);
    FrameData frame = FrameData::build(*project, 4.4, true);
    frame.background = {0.1, 0.05, 0.2, 1};
    std::vector<ScreenLook> looks;
    for (const auto& preset : ScreenLook::presets())
        if (preset.look.active()) looks.push_back(preset.look);
    ScreenLook glowOnly;
    glowOnly.glow = 0.8;
    looks.push_back(glowOnly);
    const QColor background = QColor::fromRgbF(0.1f, 0.05f, 0.2f, 1);
    for (const ScreenLook& look : looks) {
        SCOPED_TRACE(testing::Message() << look.glow << " " << look.grain << " " << look.vignette);
        frame.look = look;
        QImage laid(301, 233, QImage::Format_ARGB32_Premultiplied), filled = laid;
        laid.fill(Qt::transparent);
        {
            QPainter p(&laid);
            p.setRenderHint(QPainter::Antialiasing);
            renderFrame(p, Size{301, 233}, frame);
        }
        filled.fill(background);
        {
            QPainter p(&filled);
            p.setRenderHint(QPainter::Antialiasing);
            const ViewMap map = ViewMap::forSurface(301, 233);
            renderScreen(p, Size{301, 233}, map, look, frame.frameIndex, {}, 0, layerDrawing(frame, look, map, true));
        }
        EXPECT_EQ(laid, filled);
    }
}

TEST(RenderScreenSweep, KeptLineLayersNeverShowAnEarlierFrame) {
    // The line layers are kept between frames and cleared by the sweep that reads them:
    // a frame without lines after one with lines, at the same size, shows no lines.
    const ScreenLook look = preset("Phosphor");
    const QImage empty = render(look, 3, 240, 160, false, 0, false);
    (void)render(look, 3, 240, 160, false, 0, true);
    EXPECT_EQ(render(look, 3, 240, 160, false, 0, false), empty);
    // Also after a different size came in between.
    (void)render(look, 3, 120, 80, false, 0, true);
    EXPECT_EQ(render(look, 3, 240, 160, false, 0, false), empty);
}

TEST(ExportFrame, ReusedBufferNeverChangesAHeldFrame) {
    auto project = ProjectModel::demo();
    project->setCanvas(320, 240);
    project->setBackground(RGBA{0.1, 0.2, 0.3, 0.5}); // translucent: nothing may show through
    project->setLook(preset("Phosphor"));
    const QImage first = renderExportFrame(*project, 2.0);
    const QImage firstCopy = first.copy();
    const QImage second = renderExportFrame(*project, 8.0); // `first` is still held
    EXPECT_EQ(first, firstCopy);
    EXPECT_NE(second, first);
    // Once released, the buffer is drawn into again: the same time gives the same frame.
    const QImage secondCopy = second.copy();
    {
        const QImage drop = std::move(second);
    }
    EXPECT_EQ(renderExportFrame(*project, 2.0), firstCopy);
    EXPECT_EQ(renderExportFrame(*project, 8.0), secondCopy);
}

TEST(RenderFrame, OpaqueBackgroundFilledOnWorkersMatchesQPainter) {
    // A plain image gets the background written by rows; a clipped painter has QPainter
    // fill it. Both give the same bytes, at a pixel density of 1 and of 2.
    for (const double density : {1.0, 2.0}) {
        SCOPED_TRACE(density);
        FrameData frame;
        frame.background = {0.13, 0.52, 0.91, 1};
        const int w = int(173 * density), h = int(91 * density);
        const auto renderInto = [&](bool clipped) {
            QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(density);
            img.fill(Qt::red);
            QPainter p(&img);
            if (clipped) p.setClipRect(QRectF(0, 0, 173, 91));
            renderFrame(p, Size{173, 91}, frame);
            p.end();
            return img;
        };
        const QImage fast = renderInto(false), painted = renderInto(true);
        EXPECT_EQ(fast, painted);
        EXPECT_EQ(qAlpha(fast.pixel(w - 1, h - 1)), 255);
    }
}
