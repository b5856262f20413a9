#pragma once
// Stepping from key to key by keyboard in a view of one parameter's keys (the timeline's
// key row, the curves plot): which keys step, which key a step reaches, and the pick and
// playhead that follow it. The plain arrows step frames everywhere in the window, so the
// keys step with Ctrl held, as Ctrl moves a word at a time in a text.

#include "model/Animation.h"
#include "model/Param.h"

#include <QUuid>
#include <Qt>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

namespace orvane {

class ProjectModel;

namespace keysteps {

// The step a key press asks for: -1 for Ctrl+Left, +1 for Ctrl+Right (the keypad's arrows
// too); none for any other key or with other modifiers held.
std::optional<int> stepDirection(int key, Qt::KeyboardModifiers modifiers);

// The key a step in `direction` (+1 or -1) reaches in `keys` (sorted by time), with the
// playhead at `playhead` and `picked` the index of the picked key of this track, if any:
// - from the picked key while the playhead is at it (within 1/120 s of its time, or of
//   the frame `toFrame` puts that time on, where a step to it left the playhead), the key
//   after (before) it in the track, so keys at one time are reached one by one;
// - otherwise from the playhead: a key at the playhead first (the first of them going
//   forward, the last going back), else the nearest key after (before) it.
// None past either end, and in an empty track.
std::optional<std::size_t> steppedKey(std::span<const Keyframe> keys, std::optional<std::size_t> picked,
                                      double playhead, int direction,
                                      const std::function<double(double)>& toFrame = {});
// The same rule over any items placed at `times` (sorted ascending), `picked` the index of
// the one picked (the markers of the ruler step so too).
std::optional<std::size_t> steppedTime(std::span<const double> times, std::optional<std::size_t> picked,
                                       double playhead, int direction,
                                       const std::function<double(double)>& toFrame = {});
// Whether a time counts as at the playhead (within 1/120 s of it), or, with `toFrame`, the
// frame it lies on does.
bool atPlayhead(double time, double playhead, const std::function<double(double)>& toFrame = {});

// Steps in the keys of `layer`'s parameter `p`: the key reached is picked (the selected
// key, then the selected layer) and the playhead moves to it. Returns its time; none when
// no key lies that way, and then nothing changes.
std::optional<double> stepPick(ProjectModel& project, const QUuid& layer, Param p, int direction);

} // namespace keysteps
} // namespace orvane
