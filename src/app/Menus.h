#pragma once
// The menu bar of the editor window: File, Edit, Timeline and Help, as menu data filled by
// the one filler. Every item calls an operation of the project, the file commands, the
// export commands or the shell.

#include "HelpMenu.h"
#include "editor/rules/MenuItems.h"

#include <QString>

#include <functional>
#include <vector>

class QMainWindow;
class QMenu;

namespace orvane {

class FilePanels;
class ProjectModel;

class Updater;

// The Help menu's document items follow the Docs folder each time it opens.
void installMenus(QMainWindow& window, ProjectModel& project, FilePanels& panels, Updater& updater);

// The menus as data, read from the project now.
MenuItems fileMenuItems(ProjectModel& project, FilePanels& panels, std::function<void()> quit);
MenuItems editMenuItems(ProjectModel& project);
MenuItems timelineMenuItems(ProjectModel& project);
// The Help menu from the help entries found now, then a divider and "About Orvane".
MenuItems helpMenuItems(const std::vector<HelpEntry>& entries, Updater& updater, std::function<void()> about);

// Titles of the Timeline menu's play item.
QString playItemTitle(bool playing);

} // namespace orvane
