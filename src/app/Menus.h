#pragma once
// The menu bar of the editor window: File, Edit, Timeline and Help. Every item calls an
// operation of the project, the file commands, the export commands or the shell.

#include <QString>
#include <QUrl>

#include <functional>

class QMainWindow;
class QMenu;

namespace orvane {

class FilePanels;
class ProjectModel;

// What the Help menu offers beyond the fixed items; each is optional.
struct HelpHooks {
    std::function<void()> openManual;   // shown only when set
    std::function<void()> showAIGuide;  // shown only when set
    std::function<void()> checkForUpdates;
    QString siteName;                   // "Orvane on " + siteName
    QUrl sitePage;
    std::function<void()> about;
};

void installMenus(QMainWindow& window, ProjectModel& project, FilePanels& panels, const HelpHooks& help);

// Titles of the Timeline menu's play item.
QString playItemTitle(bool playing);

} // namespace orvane
