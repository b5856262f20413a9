#pragma once
// The menu bar of the editor window: File, Edit, Timeline and Help. Every item calls an
// operation of the project, the file commands, the export commands or the shell.

#include <QString>

class QMainWindow;
class QMenu;

namespace orvane {

class FilePanels;
class ProjectModel;

class Updater;

// The Help menu's document items follow the Docs folder each time it opens.
void installMenus(QMainWindow& window, ProjectModel& project, FilePanels& panels, Updater& updater);

// Titles of the Timeline menu's play item.
QString playItemTitle(bool playing);

} // namespace orvane
