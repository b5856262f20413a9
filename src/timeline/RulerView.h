#pragma once
// The ruler strip over the timeline's tracks: ticks and labels for the exposed stretch,
// the marker flags on its lower edge, scrubbing by pressing or dragging, and the flags'
// tap (seek), drag (move the marker in whole frames) and menu ("Delete Marker").
//
// By keys the ruler is a stop, which stands on the marker at the playhead (its flag
// outlined while the ruler has the focus): Ctrl+Left and Ctrl+Right move the playhead to
// the previous or the next marker (markers at one time one by one), the plain arrows still
// step frames, Delete or Backspace removes the marker the ruler stands on (before the
// window's Delete, which removes the picked keyframe), and the Menu key opens its flag's
// menu.

#include "timeline/rules/DragThreshold.h"
#include "TrackRow.h"

#include <QUuid>

#include <optional>

namespace orvane {

class ProjectModel;

class RulerView : public TrackRow {
    Q_OBJECT
public:
    explicit RulerView(ProjectModel& project, QWidget* parent = nullptr);

    // The flag's menu at `pos` (empty off the flags).
    MenuItems menuAt(QPointF pos) override;
    // The mouse is held down on the ruler, scrubbing the playhead.
    bool scrubbing() const { return scrubbing_; }
    // The marker the keys stand on: the one at the playhead (see MarkerFlags.h).
    std::optional<QUuid> markerAtPlayhead() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QString tipAt(QPointF pos) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    std::optional<QUuid> flagAt(QPointF pos) const;
    void scrubTo(double x);

    bool scrubbing_ = false;
    DragThreshold flagDrag_{drag::kMarkerFlag};
    std::optional<QUuid> flag_;
    std::optional<double> flagOrigin_;
    // The marker a step reached, while the playhead stays at it.
    std::optional<QUuid> chosen_;
};

} // namespace orvane
