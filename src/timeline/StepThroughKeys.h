#pragma once
// The keys of a focused view of one parameter's keys (the timeline's key row, the curves
// plot): Ctrl+Left and Ctrl+Right step the pick and the playhead to the previous or the
// next key (keysteps::stepPick), and the scroll areas around the view bring the key into
// sight, as Tab brings a control (scrollIntoView). The ruler steps through the markers so.

#include "model/Param.h"

#include <QUuid>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace orvane {

class ProjectModel;

// Handles `event` on `view`, which shows the keys of `layer`'s parameter `p`; `xOf` gives
// the view's own x of a time. Returns whether the key was a step (taken also where no key
// lies that way, so the scroll area around does not take it).
bool stepThroughKeys(QKeyEvent* event, ProjectModel& project, const QUuid& layer, Param p, QWidget* view,
                     const std::function<double(double)>& xOf);

// The same steps through the markers, on the ruler `view`: the playhead moves to the marker
// a step reaches (steppedMarker in MarkerFlags.h), which becomes `chosen`.
bool stepThroughMarkers(QKeyEvent* event, ProjectModel& project, std::optional<QUuid>& chosen, QWidget* view,
                        const std::function<double(double)>& xOf);

} // namespace orvane
