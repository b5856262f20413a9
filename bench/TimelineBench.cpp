// The timeline's key rows with a track of 100,000 keys: which diamonds an exposed stretch
// needs, and one repaint of the row. Both must follow the row's width, not the key count.
#include "timeline/rules/KeyDiamonds.h"
#include "timeline/KeyTrackView.h"
#include "timeline/rules/TimelineLayout.h"

#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

using namespace orvane;

namespace {

constexpr std::size_t kKeys = 100000;
constexpr double kWidth = 1320;   // the panel
constexpr double kDuration = 10;

KeyTrack evenKeys(std::size_t n, double span) {
    KeyTrack keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys[i].id = QUuid::createUuid();
        keys[i].time = span * static_cast<double>(i) / static_cast<double>(n - 1);
    }
    return keys;
}

// The project with one layer holding 100,000 keys on its scale, that key picked.
struct KeyedProject {
    ProjectModel project;
    LayerModel& layer = *project.layers()[0];
    KeyedProject() {
        KeyTrack keys = evenKeys(kKeys, kDuration);
        const QUuid picked = keys[kKeys / 2].id;
        layer.setTrack(Param::scale, std::move(keys));
        project.setSelectedKey(KeyRef{layer.id(), Param::scale, picked});
        project.setTime(kDuration / 2);
    }
};

// Argument: the zoom. The exposed stretch is the track column's width, at the playhead.
void BM_KeyRowVisibleDiamonds(benchmark::State& state) {
    const KeyTrack keys = evenKeys(kKeys, kDuration);
    const double pps = timelinePPS(kWidth, kDuration, static_cast<double>(state.range(0)));
    const double x0 = pps * kDuration / 2 - 500, x1 = x0 + trackColumnWidth(kWidth);
    std::size_t drawn = 0;
    for (auto _ : state) {
        const auto v = visibleDiamonds(keys, x0, x1, pps, kKeys / 2);
        drawn = v.size();
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["diamonds"] = static_cast<double>(drawn);
}
BENCHMARK(BM_KeyRowVisibleDiamonds)->Arg(1)->Arg(4)->Arg(24)->Unit(benchmark::kMicrosecond);

// One repaint of the key row's exposed stretch into an image the row's size.
void BM_KeyRowRepaint(benchmark::State& state) {
    KeyedProject k;
    const double pps = timelinePPS(kWidth, kDuration, static_cast<double>(state.range(0)));
    const double columnWidth = trackColumnWidth(kWidth);
    const double x0 = pps * kDuration / 2 - 500;
    QImage img(static_cast<int>(columnWidth), static_cast<int>(tl::kKeyRowHeight),
               QImage::Format_ARGB32_Premultiplied);
    std::size_t drawn = 0;
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-x0, 0);
        drawn = paintKeyRow(p, k.project, k.layer, Param::scale, pps, x0, x0 + columnWidth, tl::kKeyRowHeight);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["diamonds"] = static_cast<double>(drawn);
}
BENCHMARK(BM_KeyRowRepaint)->Arg(1)->Arg(4)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
