#include "Shell.h"

#include "editor/MainWindowRules.h"
#include "model/ProjectModel.h"

namespace orvane {

BottomPanelFactory bottomPanelFactory() {
    // An empty panel of the stored height until the timeline is part of the program.
    return [](ProjectModel&, QWidget* parent) -> QWidget* {
        auto* panel = new QWidget(parent);
        panel->setAutoFillBackground(true);
        return panel;
    };
}

SidePanels sidePanels(FilePanels&) { return {}; }

std::unique_ptr<MainWindow> makeMainWindow(ProjectModel& project, FilePanels& panels) {
    return std::make_unique<MainWindow>(project, panels, bottomPanelFactory(), sidePanels(panels));
}

} // namespace orvane
