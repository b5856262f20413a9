/*
 * Wires the panels into the main window through callbacks, so a panel is built only when its
 * callback runs with a project and a parent widget. The bottom panel's factory and the inspector's
 * callback hold a reference to `panels`, not a copy, so it must outlive both.
 */
#include "Shell.h"

#include "editor/CanvasPanel.h"
#include "editor/Inspector.h"
#include "model/ProjectModel.h"
#include "soundlinks/NodeEditor.h"
#include "timeline/AddAudio.h"
#include "timeline/GraphPanel.h"
#include "timeline/TimelinePanel.h"

namespace orvane {

BottomPanelFactory bottomPanelFactory(FilePanels& panels) {
    return [&panels](ProjectModel& project, QWidget* parent) -> QWidget* {
        const AddAudioCommand addAudio = addAudioCommand(panels);
        BottomEditors editors;
        editors.curves = &GraphPanel::make;
        // `addAudio` is captured by value: this callback moves into the timeline panel and may run
        // after the factory's local is gone.
        editors.nodes = [addAudio](ProjectModel& p, QWidget* editorParent) -> QWidget* {
            return new nodes::NodeEditor(p, addAudio, editorParent);
        };
        return new TimelinePanel(project, addAudio, std::move(editors), parent);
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
    return std::make_unique<MainWindow>(project, panels, bottomPanelFactory(panels), sidePanels(panels));
}

} // namespace orvane
