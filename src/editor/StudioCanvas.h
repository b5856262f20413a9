#pragma once
// The live canvas: the frame at the playhead, with its sound offsets and screen look,
// rendered into an image by the same renderer the exports use. Any number of changes in
// one turn of the event loop make one render; paintEvent only draws the image. While the
// project is in path-editing mode the path editor lies over it.

#include <QImage>
#include <QPointer>
#include "PathEditor.h"
#include <QWidget>

namespace orvane {

class Coalescer;
class PathEditor;
class ProjectModel;

class StudioCanvas : public QWidget {
    Q_OBJECT
public:
    explicit StudioCanvas(ProjectModel& project, QWidget* parent = nullptr);

    // Renders now if a render is pending (tests; the snapshot before grabbing).
    void flush();
    const QImage& image() const { return image_; }
    PathEditor* pathEditor() const { return editor_; }
    int renders() const { return renders_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void render();
    // The widget's size in device pixels, the size of the frame it shows.
    QSize pixelSize() const;
    void updateEditor();

    ProjectModel& project_;
    Coalescer* pending_;
    QImage image_;
    QPointer<PathEditor> editor_;
    int renders_ = 0;
};

} // namespace orvane
