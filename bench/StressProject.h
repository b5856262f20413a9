#pragma once
// The benchmarks' stress project: 50 layers, each with a path of 1,200 points (or as
// many as asked) and four keys on every animatable parameter.

#include "model/LayerModel.h"
#include "model/ProjectModel.h"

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

} // namespace orvane::bench
