#pragma once
// Puts the editor together: the main window with the real bottom panel and side panels.
// Used by the windowed run and the headless window snapshot.

#include "editor/MainWindow.h"

#include <memory>

namespace orvane {

class FilePanels;
class ProjectModel;

// The bottom panel the shell hands to the window: the timeline panel with the editors
// that exist, its "Add Audio…" asking `panels` for the sound.
BottomPanelFactory bottomPanelFactory(FilePanels& panels);
// The panels of the side column.
SidePanels sidePanels(FilePanels& panels);

std::unique_ptr<MainWindow> makeMainWindow(ProjectModel& project, FilePanels& panels);

} // namespace orvane
