#pragma once
// The main window's content: the three columns (layers list, live canvas, side column)
// in a splitter above the resize handle and the bottom panel, which the shell hands in.
// The panel is "timelineHeight" tall, the height the user set; dragging the handle
// resizes it within 110…520 (or from what the panel's editor needs, when that is more
// than 110). An editor that needs more than that height is shown at its least height
// while it is shown, and the height set stays: going back to an editor that needs less
// shows it again.

#include "SideColumn.h"

#include <QWidget>

#include <functional>
#include <optional>

class QSplitter;

namespace orvane {

class CanvasColumn;
class FilePanels;
class LayersPanel;
class ProjectModel;

using BottomPanelFactory = std::function<QWidget*(ProjectModel&, QWidget* parent)>;

class ContentView : public QWidget {
    Q_OBJECT
public:
    ContentView(ProjectModel& project, const BottomPanelFactory& bottom, SidePanels side, QWidget* parent = nullptr);

    QSplitter* splitter() const { return splitter_; }
    LayersPanel* layersPanel() const { return layers_; }
    CanvasColumn* canvasColumn() const { return canvas_; }
    SideColumn* sideColumn() const { return side_; }
    QWidget* bottomPanel() const { return bottom_; }
    // The visible 1 pt line and the 9 pt area that takes the drag.
    QWidget* handleLine() const { return line_; }
    QWidget* handleGrip() const { return grip_; }
    // What the panels need at least: the columns' least widths side by side (or the
    // bottom panel's, if more), and the columns' least height above the line and the
    // bottom panel's editor at its least.
    QSize panelsLeast() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPanelHeight(double height);
    // What the bottom panel's editor needs (its least size), at most 520.
    double leastPanelHeight() const;
    void placeGrip();
    void placeStack();
    void requestPlace();

    ProjectModel& project_;
    QSplitter* splitter_;
    LayersPanel* layers_;
    CanvasColumn* canvas_;
    SideColumn* side_;
    QWidget* line_;
    QWidget* grip_;
    QWidget* bottom_;
    double wantedHeight_ = 0; // the stored height
    bool placePending_ = false;
    std::optional<double> dragStartHeight_;
    double pressY_ = 0;
    bool pressed_ = false;
};

} // namespace orvane
