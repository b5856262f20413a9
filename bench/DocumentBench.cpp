// Encoding the whole stress project (StressProject.h) and decoding and applying it.
#include "StressProject.h"

#include "document/Document.h"
#include "document/Snapshot.h"
#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane;
using orvane::bench::stressProject;

// The project is built once, outside the timing; each pass takes a new snapshot as well as
// encoding it, so the time covers both.
void BM_EncodeStressProject(benchmark::State& state) {
    const auto p = stressProject();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = encodeProject(snapshotProject(*p));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeStressProject)->Unit(benchmark::kMillisecond);

void BM_DecodeAndApplyStressProject(benchmark::State& state) {
    const std::string text = encodeProject(snapshotProject(*stressProject()));
    for (auto _ : state) {
        // A new target each pass, so no apply meets the layers left by the one before; making and
        // destroying it is timed too.
        ProjectModel target;
        const auto decoded = decodeProject(text);
        if (!decoded.ok()) {
            // SkipWithError only marks the run as failed; the return is what keeps the empty
            // result from being dereferenced below.
            state.SkipWithError(decoded.error.c_str());
            return;
        }
        applyProject(target, *decoded.value);
        benchmark::DoNotOptimize(target.layers().size());
    }
}
BENCHMARK(BM_DecodeAndApplyStressProject)->Unit(benchmark::kMillisecond);

} // namespace
