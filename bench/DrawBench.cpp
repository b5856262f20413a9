// The layer drawing's costs: one dense self-crossing pen layer (20,000 points at full
// HD, 400,000 points at 1080 x 1080) in each colour mode, with afterglow, as a hot core,
// and whole frames through every look. For comparison, the same line stroked by QPainter
// as one path and as separate segments.
#include "render/ExportFrame.h"
#include "render/FrameRender.h"
#include "render/LayerDrawing.h"
#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

using namespace orvane;

namespace {

// A roulette of `count` points that winds 40 times round the centre, crossing itself
// everywhere; 420 art units across.
std::vector<Point> tangle(int count) {
    std::vector<Point> pts;
    pts.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = i * 40 * 2 * std::numbers::pi / count;
        pts.push_back({300 * std::cos(t) + 120 * std::cos(t * 7.31), 300 * std::sin(t) - 120 * std::sin(t * 7.31)});
    }
    return pts;
}

LayerFrame layer(int count, ColorMode mode) {
    LayerFrame lf;
    lf.pts = std::make_shared<const PointList>(tangle(count));
    lf.end = count;
    lf.colorMode = mode;
    lf.colorA = {0.3, 0.9, 1, 1};
    lf.colorB = {1, 0.3, 0.6, 1};
    lf.state.set(Param::strokeWidth, 2);
    lf.state.set(Param::opacity, 100);
    lf.cometFrom = count - count / 20;
    lf.cometFade = 1;
    lf.headAlpha = 1;
    lf.clipStart = 0;
    lf.clipEnd = 8;
    lf.now = 8;
    return lf;
}

enum Variant { solid, linear, rainbow, afterglow, core, translucent };
const char* const kVariantNames[] = {"solid", "linear", "rainbow", "afterglow", "core", "opacity 0.5"};

void BM_DrawLayer(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto variant = static_cast<Variant>(state.range(1));
    // 20,000 points at full HD; the largest layers at 1080 x 1080.
    const int w = count > 100000 ? 1080 : 1920, h = 1080;
    LayerFrame lf = layer(count, variant == linear ? ColorMode::linear
                                 : variant == rainbow ? ColorMode::rainbow
                                                      : ColorMode::solid);
    if (variant == translucent) lf.state.set(Param::opacity, 50);
    ScreenLook look = ScreenLook::clean;
    if (variant == afterglow) look.afterglow = 2;
    const ViewMap map = ViewMap::forSurface(w, h);
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawLayer(p, map, lf, look, Size{1080 * double(w) / h, 1080}, variant == core);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetLabel(std::to_string(count) + " points " + kVariantNames[variant] + " at " + std::to_string(w) + "x" +
                   std::to_string(h));
}
BENCHMARK(BM_DrawLayer)
    ->ArgNames({"points", "variant"})
    ->ArgsProduct({{20000}, {solid, linear, rainbow, afterglow, core, translucent}})
    ->ArgsProduct({{400000}, {solid, rainbow, afterglow}})
    ->Unit(benchmark::kMillisecond);

// The same 20,000-point line through QPainter's stroker: one path, and separate segments.
void BM_QPainterStroke(benchmark::State& state) {
    const bool onePath = state.range(0) == 0;
    const ViewMap map = ViewMap::forSurface(1920, 1080);
    std::vector<QPointF> pts;
    for (const Point& p : tangle(20000)) {
        const Point s = map.apply(p);
        pts.emplace_back(s.x, s.y);
    }
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
    std::vector<QLineF> lines;
    for (std::size_t i = 1; i < pts.size(); ++i) lines.emplace_back(pts[i - 1], pts[i]);
    QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(80, 230, 255), 2 * map.k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (onePath)
            p.drawPath(path);
        else
            p.drawLines(lines.data(), static_cast<int>(lines.size()));
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetLabel(onePath ? "one path" : "separate segments");
}
BENCHMARK(BM_QPainterStroke)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A whole frame: background, a 20,000-point solid layer with comet and pen head, a
// rainbow layer and a translucent gradient layer, through each look at 1400 x 1400;
// and a frame of one 400,000-point layer at 1080 x 1080.
void BM_RenderFrame(benchmark::State& state) {
    const auto presets = ScreenLook::presets();
    const LookPreset& preset = presets[static_cast<std::size_t>(state.range(0))];
    const bool huge = state.range(1) != 0;
    const int side = huge ? 1080 : 1400;
    FrameData frame;
    frame.background = {0.02, 0.02, 0.05, 1};
    frame.look = preset.look;
    frame.frameIndex = 42;
    frame.art = {1080, 1080};
    if (huge) {
        frame.layers.push_back(layer(400000, ColorMode::solid));
    } else {
        frame.layers.push_back(layer(20000, ColorMode::solid));
        LayerFrame b = layer(6000, ColorMode::rainbow);
        b.state.set(Param::scale, 70);
        b.state.set(Param::rotation, 20);
        frame.layers.push_back(b);
        LayerFrame c = layer(3000, ColorMode::radial);
        c.state.set(Param::scale, 120);
        c.state.set(Param::opacity, 60);
        frame.layers.push_back(c);
    }
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderFrame(p, Size{double(side), double(side)}, frame);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetLabel(std::string(preset.name) + (huge ? " 400000 points 1080x1080" : " 1400x1400"));
}
BENCHMARK(BM_RenderFrame)
    ->ArgNames({"look", "huge"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0}})
    ->ArgsProduct({{0, 1}, {1}})
    ->Unit(benchmark::kMillisecond);

// The demo project at its playhead, as the export frame renders it, at 1400 x 1400
// through each look.
void BM_DemoFrame(benchmark::State& state) {
    const auto presets = ScreenLook::presets();
    const LookPreset& preset = presets[static_cast<std::size_t>(state.range(0))];
    auto project = ProjectModel::demo();
    project->setCanvas(1400, 1400);
    project->setLook(preset.look);
    const FrameData frame = FrameData::build(*project, project->time(), true);
    std::size_t points = 0;
    for (const LayerFrame& lf : frame.layers) points += lf.pts->size();
    QImage img(1400, 1400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderFrame(p, Size{1400, 1400}, frame);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetLabel(std::string(preset.name) + " demo, " + std::to_string(points) + " points");
}
BENCHMARK(BM_DemoFrame)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
