// The screen look's costs at full HD: the blur at several radii (its cost should not grow
// with the radius) and whole look renders of a frame of dense lines.
#include "render/Look.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <cmath>
#include <cstdlib>

using namespace orvane;

namespace {

constexpr int kW = 1920, kH = 1080;

// A roulette-like tangle of 4000 segments, drawn as separate segments.
void drawTangle(QPainter& p, const ViewMap& map, bool core) {
    p.setPen(QPen(core ? QColor(Qt::white) : QColor(60, 200, 255), (core ? 1.0 : 3.0) * map.k, Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    QPointF prev;
    // 4000 segments need 4001 points: i = 0 only sets prev, and i = 4000 lands on t = 2π, back at
    // the start (450, 0), which closes the curve.
    for (int i = 0; i <= 4000; ++i) {
        const double t = i * 2 * M_PI / 4000;
        const double x = 300 * std::cos(7 * t) + 150 * std::cos(-19 * t);
        const double y = 300 * std::sin(7 * t) + 150 * std::sin(-19 * t);
        const Point s = map.apply({x, y});
        const QPointF q(s.x, s.y);
        if (i > 0) p.drawLine(prev, q);
        prev = q;
    }
}

QImage linePicture() {
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawTangle(p, ViewMap::forSurface(kW, kH), false);
    return img;
}

void BM_Blur(benchmark::State& state) {
    const QImage src = linePicture();
    const double radius = static_cast<double>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        // The source is drawn once, outside the loop, and stays unchanged, so every iteration
        // blurs the same picture.
        QImage out = blurred(src, radius, threads);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetLabel("1920x1080");
}
BENCHMARK(BM_Blur)
    ->ArgNames({"radius", "threads"})
    ->ArgsProduct({{2, 10, 31, 100, 400}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_RenderScreen(benchmark::State& state) {
    const auto presets = ScreenLook::presets();
    const LookPreset& preset = presets[static_cast<std::size_t>(state.range(0))];
    const ViewMap map = ViewMap::forSurface(kW, kH);
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    // Counts on across iterations, so each render gets a new frame number.
    long long frame = 0;
    for (auto _ : state) {
        img.fill(Qt::black);
        QPainter p(&img);
        // The callback must draw on the painter it is handed, lp, not on p.
        renderScreen(p, Size{kW, kH}, map, preset.look, frame++,
                     [&](QPainter& lp, bool core) { drawTangle(lp, map, core); });
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetLabel(std::string(preset.name));
}
// DenseRange includes both ends: seven runs, each using its argument as an unchecked index, so
// presets() must hold at least seven.
BENCHMARK(BM_RenderScreen)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
