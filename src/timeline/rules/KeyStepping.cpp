#include "KeyStepping.h"

#include "KeyDiamonds.h"

#include "model/ProjectModel.h"

#include <algorithm>
#include <cmath>

namespace orvane::keysteps {

std::optional<int> stepDirection(int key, Qt::KeyboardModifiers modifiers) {
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier) return std::nullopt;
    if (key == Qt::Key_Left) return -1;
    if (key == Qt::Key_Right) return 1;
    return std::nullopt;
}

std::optional<std::size_t> steppedKey(std::span<const Keyframe> keys, std::optional<std::size_t> picked,
                                      double playhead, int direction, const std::function<double(double)>& toFrame) {
    if (keys.empty() || direction == 0) return std::nullopt;
    const bool forward = direction > 0;
    const auto playheadAtPicked = [&] {
        if (!picked || *picked >= keys.size()) return false;
        const double t = keys[*picked].time;
        return std::fabs(t - playhead) <= LayerModel::kKeyTolerance ||
               (toFrame && std::fabs(toFrame(t) - playhead) <= LayerModel::kKeyTolerance);
    };
    if (playheadAtPicked()) {
        if (forward) return *picked + 1 < keys.size() ? std::optional<std::size_t>(*picked + 1) : std::nullopt;
        return *picked > 0 ? std::optional<std::size_t>(*picked - 1) : std::nullopt;
    }
    // The keys at the playhead lie in first..last (last excluded); those before and after
    // it around them.
    const auto first = static_cast<std::size_t>(
        std::partition_point(keys.begin(), keys.end(),
                             [&](const Keyframe& k) { return k.time < playhead && !keyAtPlayhead(k, playhead); }) -
        keys.begin());
    const auto last = static_cast<std::size_t>(
        std::partition_point(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end(),
                             [&](const Keyframe& k) { return keyAtPlayhead(k, playhead); }) -
        keys.begin());
    if (last > first) return forward ? first : last - 1;
    if (forward) return first < keys.size() ? std::optional<std::size_t>(first) : std::nullopt;
    return first > 0 ? std::optional<std::size_t>(first - 1) : std::nullopt;
}

std::optional<double> stepPick(ProjectModel& project, const QUuid& layerId, Param p, int direction) {
    const LayerModel* layer = project.layer(layerId);
    const KeyTrack* track = layer ? layer->track(p) : nullptr;
    if (!track) return std::nullopt;
    std::optional<std::size_t> picked;
    if (const auto& sel = project.selectedKey(); sel && sel->layer == layerId && sel->param == p)
        picked = keyIndexOf(*track, sel->key);
    const auto to =
        steppedKey(*track, picked, project.time(), direction, [&project](double t) { return project.snap(t); });
    if (!to) return std::nullopt;
    const Keyframe& k = (*track)[*to];
    const double time = k.time;
    pickKey(project, layerId, p, k.id);
    project.seek(time);
    return time;
}

} // namespace orvane::keysteps
