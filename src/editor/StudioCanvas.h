#pragma once
// The live canvas: the frame at the playhead, with its sound offsets and screen look, drawn
// by the renderer the exports use into an image at the widget's size in device pixels,
// off the window's thread (LiveFrames). Any number of changes in one turn of the event
// loop make one request; the canvas shows the newest finished frame (the background before
// the first), and paintEvent only draws it. While the project is in path-editing mode the
// path editor lies over it, drawn on the window's thread as the pointer moves.

#include <QColor>
#include <QImage>
#include <QPointer>
#include "PathEditor.h"
#include <QWidget>

#include <chrono>

namespace orvane {

class Coalescer;
class LiveFrames;
class PathEditor;
class ProjectModel;

class StudioCanvas : public QWidget {
    Q_OBJECT
public:
    explicit StudioCanvas(ProjectModel& project, QWidget* parent = nullptr);
    ~StudioCanvas() override;

    // Asks for the frame now if a change is pending (it is drawn beside the window).
    void flush();
    // Whether the frame of the project as it is now, at the widget's size and ratio, is
    // the one shown.
    bool showsCurrentFrame() const;
    // Runs the event loop until showsCurrentFrame() holds, at most `bound`; whether it
    // does (the snapshot before grabbing; tests that look at the canvas).
    bool waitForCurrentFrame(std::chrono::milliseconds bound = std::chrono::minutes(2));

    // The newest finished frame.
    const QImage& image() const;
    PathEditor* pathEditor() const { return editor_; }
    // Frames asked for (one per turn with changes), and frames shown.
    int requests() const;
    int framesShown() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // A change of what the picture shows; the playing clock's moves of the playhead are
    // not edits (see LiveFrames).
    void edited();
    void requestFrame();
    // Asks for the frame at once when a change is pending or the size or ratio moved on.
    void askNow();
    // The widget's size in device pixels, the size of the frame it shows.
    QSize pixelSize() const;
    void updateEditor();

    ProjectModel& project_;
    Coalescer* pending_;
    LiveFrames* frames_;
    bool edited_ = true;
    QSize askedSize_;        // of the newest frame asked for
    double askedRatio_ = 0;
    QColor background_;      // shown before the first frame
    QPointer<PathEditor> editor_;
};

} // namespace orvane
