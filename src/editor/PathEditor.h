#pragma once
// The guide-path editor over the live canvas: a dimmed overlay showing the selected
// layer's own path with its handles, where a click adds a point, a drag sketches points
// or moves the point under the press, and a small bar undoes a point, clears the path
// or leaves the mode. Every edit is a plain write of the layer's path points; the
// housekeeping makes a whole drag one undo step.

#include "editor/rules/PathEditGeometry.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

class LayerModel;
class ProjectModel;

class PathEditor : public QWidget {
    Q_OBJECT
public:
    // The control bar lies in `barHost` (the canvas column), so a narrow canvas view
    // does not cut it; without one, in the editor itself.
    PathEditor(ProjectModel& project, const QUuid& layerId, QWidget* parent = nullptr, QWidget* barHost = nullptr);
    ~PathEditor() override;
    const QUuid& layerId() const { return layerId_; }

    // The mapping of the layer at the playhead onto this view.
    PathView view() const;
    QWidget* controlBar() const { return bar_; }
    QLabel* caption() const { return caption_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* doneButton() const { return done_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LayerModel* layer() const;
    void apply(const PathGesture::Edit& edit);
    void refreshBar();
    // Places the bar in its host and narrows or drops the caption to fit.
    void placeBar();
    static QString captionText();

    ProjectModel& project_;
    QUuid layerId_;
    PathGesture gesture_;
    bool pressed_ = false;
    Point press_;
    QWidget* host_;
    QPointer<QWidget> bar_;
    QLabel* caption_;
    QPushButton* undo_;
    QPushButton* clear_;
    QPushButton* done_;
};

} // namespace orvane
