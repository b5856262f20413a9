#pragma once
// The timeline's menus as data (editor/MenuItems.h): the items with their texts, enabled
// and checked states read from the model when the menu is built, and their actions. The
// one filler turns a list into a QMenu; tests read the lists and run the actions without
// opening a menu. Every
// action looks its layer, key or marker up by id when it runs and does nothing when it
// is gone (undo and open replace every layer object).

#include "editor/rules/MenuItems.h"
#include "model/Param.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <vector>

namespace orvane {

class ProjectModel;


// The frame-rate menu: "6 fps" ... "60 fps", the current rate checked; each sets it.
MenuItems fpsMenu(ProjectModel& project);

// A key diamond's menu: the preset eases (the key's own checked), "Custom Curve" as a
// checked label for a custom key, "Shape in Curves" on number rows, "Copy This
// Keyframe", "Paste at Playhead" (disabled without keys of this row's kind on the
// clipboard) and "Delete Keyframe". Empty when the key is gone.
MenuItems diamondMenu(ProjectModel& project, const QUuid& layer, Param p, const QUuid& key);

// The sound's menu: "Start Sound at Playhead", "Start Sound at 0" (disabled at 0),
// "Make the Timeline End with the Sound" while there is a sound (disabled when it
// already does or would end at 0), and "Remove Sound"; for a sound the project cannot
// play, "Remove Sound" alone.
MenuItems soundMenu(ProjectModel& project);
// Where "Make the Timeline End with the Sound" puts the end: the sound's end rounded up
// to a tenth of a second, at most 600 s; none without a sound.
std::optional<double> soundEndTarget(const ProjectModel& project);

// A marker flag's menu: "Delete Marker".
MenuItems markerMenu(ProjectModel& project, const QUuid& marker);

} // namespace orvane
