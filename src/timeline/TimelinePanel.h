#pragma once
// The bottom panel of the main window: the transport bar on top, a divider, and below it
// the editor the project's panel mode asks for: the timeline, the curves editor or the
// sound-links editor. The two other editors are handed in by whoever puts the program
// together; until one is given, its mode shows an empty page. Switching the mode builds
// the editor afresh, so each starts from its initial view state.

#include "AddAudio.h"

#include "model/ProjectModel.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvane {

class TimelineView;
class TransportBar;

// Builds one of the bottom panel's editors.
using EditorFactory = std::function<QWidget*(ProjectModel&, QWidget* parent)>;

struct BottomEditors {
    EditorFactory curves;   // the curves editor
    EditorFactory nodes;    // the sound-links (node) editor
};

class TimelinePanel : public QWidget {
    Q_OBJECT
public:
    TimelinePanel(ProjectModel& project, AddAudioCommand addAudio, BottomEditors editors = {},
                  QWidget* parent = nullptr);

    TransportBar* transportBar() const { return bar_; }
    // The editor under the bar now, and the mode it was built for.
    QWidget* editor() const { return editor_; }
    PanelMode shownMode() const { return shown_; }
    // The timeline, while the panel shows it; null otherwise.
    TimelineView* timeline() const;

    // Builds the editor for the current mode now when it is not shown yet (tests).
    void flush();

private:
    void showMode();

    ProjectModel& project_;
    BottomEditors editors_;
    QVBoxLayout* column_;
    TransportBar* bar_;
    QWidget* editor_ = nullptr;
    PanelMode shown_ = PanelMode::timeline;
    class Coalescer* modeWatch_;
};

} // namespace orvane
