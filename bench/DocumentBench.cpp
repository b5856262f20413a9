// The project encoding that housekeeping runs every 0.3 s, and opening a file, on a
// stress project: 50 layers, 1,200 path points each, keys on every animatable parameter.
#include "document/Document.h"
#include "document/Snapshot.h"
#include "model/ProjectModel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace orvane;

std::unique_ptr<ProjectModel> stressProject() {
    auto p = std::make_unique<ProjectModel>();
    std::vector<LayerPtr> layers;
    for (int i = 0; i < 50; ++i) {
        auto l = std::make_shared<LayerModel>(QUuid::createUuid());
        PointList pts;
        for (int k = 0; k < 1200; ++k) pts.push_back({std::cos(k * 0.01) * 0.731, std::sin(k * 0.013) * 0.917});
        l->setPathPoints(pts);
        for (Param prm : allCases<Param>()) {
            if (!isAnimatable(prm)) continue;
            KeyTrack keys;
            for (int k = 0; k < 4; ++k) {
                Keyframe kf{QUuid::createUuid(), k * 1.37, k * 3.1415 + i, Ease::easeInOut, std::nullopt, std::nullopt};
                if (isColor(prm)) kf.rgba = RGBA{0.1 * k, 0.3, 0.77, 1};
                keys.push_back(kf);
            }
            l->setTrack(prm, keys);
        }
        layers.push_back(l);
    }
    p->setLayers(layers);
    return p;
}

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
        ProjectModel target;
        const auto decoded = decodeProject(text);
        if (!decoded.ok()) {
            state.SkipWithError(decoded.error.c_str());
            return;
        }
        applyProject(target, *decoded.value);
        benchmark::DoNotOptimize(target.layers().size());
    }
}
BENCHMARK(BM_DecodeAndApplyStressProject)->Unit(benchmark::kMillisecond);

} // namespace
