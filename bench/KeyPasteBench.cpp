// Pasting a clipboard of many keys: a track of 100,000 keys copied whole and pasted back at
// a playhead in its middle, so that half the pasted keys land on keys of the track. The
// window waits for it, so it must grow with the keys, not with their square.
#include "model/LayerModel.h"

#include <benchmark/benchmark.h>

using namespace orvane;

namespace {

void BM_PasteKeys(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    KeyTrack track(n);
    for (std::size_t i = 0; i < n; ++i) {
        track[i].id = QUuid::createUuid();
        track[i].time = 0.05 * static_cast<double>(i);
        track[i].value = static_cast<double>(i % 100);
    }
    LayerModel layer;
    for (auto _ : state) {
        state.PauseTiming();
        layer.setTrack(Param::R0, track);
        state.ResumeTiming();
        layer.pasteKeys(Param::R0, track, 0.025 * static_cast<double>(n));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

} // namespace

BENCHMARK(BM_PasteKeys)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
