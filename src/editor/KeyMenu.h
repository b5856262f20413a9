#pragma once
// The keyframe menu of a parameter and the "Move with Sound" menu of a link target, as
// context menus of a row. They are built from the model each time they open
// (PanelMenus.h), so they always show the keys, loop mode, clipboard and links of that
// moment; the timeline and the curves editor attach the same menus to their rows.

#include "model/AudioRecords.h"
#include "model/ProjectModel.h"

#include <QUuid>

class QMenu;
class QWidget;

namespace orvane {

namespace KeyMenu {
// Adds the keyframe menu's items to `menu`.
void fill(QMenu& menu, ProjectModel& project, const QUuid& layerId, Param p);
// Makes the menu the context menu of `row` (a right click anywhere on it, its fields too).
void attach(QWidget* row, ProjectModel& project, const QUuid& layerId, Param p);
} // namespace KeyMenu

namespace LinkMenu {
void fill(QMenu& menu, ProjectModel& project, const LinkTarget& target);
void attach(QWidget* row, ProjectModel& project, const LinkTarget& target);
} // namespace LinkMenu

} // namespace orvane
