#pragma once
// The ruler strip over the timeline's tracks: ticks and labels for the exposed stretch,
// the marker flags on its lower edge, scrubbing by pressing or dragging, and the flags'
// tap (seek), drag (move the marker in whole frames) and menu ("Delete Marker").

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

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QString tipAt(QPointF pos) const override;

private:
    std::optional<QUuid> flagAt(QPointF pos) const;
    void scrubTo(double x);

    bool scrubbing_ = false;
    DragThreshold flagDrag_{drag::kMarkerFlag};
    std::optional<QUuid> flag_;
    std::optional<double> flagOrigin_;
};

} // namespace orvane
