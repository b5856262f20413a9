#pragma once
// The benchmarks' stress project: 50 layers, each with a path of 1,200 points (or as
// many as asked) and four keys on every animatable parameter; and a project of many
// plain pen layers under the "Phosphor" look, the window's documented limit.

#include "model/LayerModel.h"
#include "model/ProjectModel.h"
#include "model/ScreenLook.h"

#include <cmath>
#include <memory>

namespace orvane::bench {

inline std::unique_ptr<ProjectModel> stressProject(int pathPoints = 1200) {
    auto p = std::make_unique<ProjectModel>();
    std::vector<LayerPtr> layers;
    for (int i = 0; i < 50; ++i) {
        auto l = std::make_shared<LayerModel>(QUuid::createUuid());
        PointList pts;
        pts.reserve(static_cast<std::size_t>(pathPoints));
        for (int k = 0; k < pathPoints; ++k) pts.push_back({std::cos(k * 0.01) * 0.731, std::sin(k * 0.013) * 0.917});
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
    p->setSelectedID(layers.front()->id());
    return p;
}

// `count` pen layers with the default guide, each turned a little further than the last,
// all drawn whole at the playhead (5 s), the first selected, under the "Phosphor" look.
inline std::unique_ptr<ProjectModel> penLayersProject(int count) {
    auto p = std::make_unique<ProjectModel>();
    std::vector<LayerPtr> layers;
    layers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto l = std::make_shared<LayerModel>(QUuid::createUuid());
        l->setName(QStringLiteral("Layer %1").arg(i + 1));
        l->setBaseValue(Param::rotation, 360.0 * i / count);
        layers.push_back(std::move(l));
    }
    p->setLayers(std::move(layers));
    p->setSelectedID(p->layers().front()->id());
    for (const LookPreset& preset : ScreenLook::presets())
        if (preset.name == "Phosphor") p->setLook(preset.look);
    p->setTime(5);
    return p;
}

} // namespace orvane::bench
