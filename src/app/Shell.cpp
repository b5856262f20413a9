#include "Shell.h"

#include "editor/CanvasPanel.h"
#include "editor/Inspector.h"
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

SidePanels sidePanels(FilePanels& panels) {
    SidePanels side;
    side.inspector = [&panels](ProjectModel& project, const QUuid& id, QWidget* parent) -> QWidget* {
        return new Inspector(project, id, panels, parent);
    };
    side.canvasPanel = [](ProjectModel& project, QWidget* parent) -> QWidget* { return new CanvasPanel(project, parent); };
    return side;
}

std::unique_ptr<MainWindow> makeMainWindow(ProjectModel& project, FilePanels& panels) {
    return std::make_unique<MainWindow>(project, panels, bottomPanelFactory(), sidePanels(panels));
}

} // namespace orvane
