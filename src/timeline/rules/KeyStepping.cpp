/*
 * Maps Ctrl+arrow presses to a direction, finds the item one step away among sorted times, and
 * applies the step to the project. steppedTime holds the rule, and steppedKey feeds it a track's
 * key times. stepPick looks up the picked key, asks for the next one, then selects it and moves
 * the playhead.
 */
#include "KeyStepping.h"

#include "KeyDiamonds.h"

#include "model/ProjectModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::keysteps {

std::optional<int> stepDirection(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad flag is masked out before an exact comparison, so Ctrl+Shift+Left is refused
    // while Ctrl with a keypad arrow passes.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier) return std::nullopt;
    if (key == Qt::Key_Left) return -1;
    if (key == Qt::Key_Right) return 1;
    return std::nullopt;
}

bool atPlayhead(double time, double playhead, const std::function<double(double)>& toFrame) {
    // The second test covers a playhead that was snapped to a frame. If toFrame puts 1.01 on 1.00,
    // a playhead at 1.00 is over 1/120 s from the key, yet still counts as at it.
    return std::fabs(time - playhead) <= LayerModel::kKeyTolerance ||
           (toFrame && std::fabs(toFrame(time) - playhead) <= LayerModel::kKeyTolerance);
}

std::optional<std::size_t> steppedTime(std::span<const double> times, std::optional<std::size_t> picked,
                                       double playhead, int direction, const std::function<double(double)>& toFrame) {
    if (times.empty() || direction == 0) return std::nullopt;
    const bool forward = direction > 0;
    // Once the playhead has left the picked item, or the index is out of range, the pick is
    // ignored and the step starts from the playhead.
    if (picked && *picked < times.size() && atPlayhead(times[*picked], playhead, toFrame)) {
        if (forward) return *picked + 1 < times.size() ? std::optional<std::size_t>(*picked + 1) : std::nullopt;
        return *picked > 0 ? std::optional<std::size_t>(*picked - 1) : std::nullopt;
    }
    // The items at the playhead lie in first..last (last excluded); those before and after
    // it around them.
    const auto here = [&](double t) { return atPlayhead(t, playhead); };
    // With times {1, 2, 2, 3} and the playhead at 2, first is 1 and last is 3, so forward gives 1
    // and back gives 2. At 2.5 both are 3, an empty group, so forward gives 3 and back gives 2.
    const auto first = static_cast<std::size_t>(
        std::partition_point(times.begin(), times.end(), [&](double t) { return t < playhead && !here(t); }) -
        times.begin());
    const auto last = static_cast<std::size_t>(
        std::partition_point(times.begin() + static_cast<std::ptrdiff_t>(first), times.end(), here) - times.begin());
    if (last > first) return forward ? first : last - 1;
    if (forward) return first < times.size() ? std::optional<std::size_t>(first) : std::nullopt;
    return first > 0 ? std::optional<std::size_t>(first - 1) : std::nullopt;
}

std::optional<std::size_t> steppedKey(std::span<const Keyframe> keys, std::optional<std::size_t> picked,
                                      double playhead, int direction, const std::function<double(double)>& toFrame) {
    std::vector<double> times;
    times.reserve(keys.size());
    for (const Keyframe& k : keys) times.push_back(k.time);
    return steppedTime(times, picked, playhead, direction, toFrame);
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
    // Copied before the project changes, so seeking and returning don't rely on k still being
    // valid.
    const double time = k.time;
    pickKey(project, layerId, p, k.id);
    project.seek(time);
    return time;
}

} // namespace orvane::keysteps
