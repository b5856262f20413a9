#pragma once
// The ruler strip over the timeline's tracks: ticks and labels for the exposed stretch,
// the marker flags on its lower edge, scrubbing by pressing or dragging, and the flags'
// tap (seek), drag (move the marker in whole frames) and menu ("Delete Marker").

#include "DragThreshold.h"
#include "TimelineMenus.h"

#include <QUuid>
#include <QWidget>

#include <optional>

namespace orvane {

class ProjectModel;

class RulerView : public QWidget {
    Q_OBJECT
public:
    explicit RulerView(ProjectModel& project, QWidget* parent = nullptr);

    void setPps(double pps);
    double pps() const { return pps_; }
    QSize sizeHint() const override;

    // The menu a right-click at `pos` shows (empty off the flags).
    MenuEntries menuAt(QPointF pos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

private:
    std::optional<QUuid> flagAt(QPointF pos) const;
    void scrubTo(double x);

    ProjectModel& project_;
    double pps_ = 100;
    bool scrubbing_ = false;
    DragThreshold flagDrag_{drag::kMarkerFlag};
    std::optional<QUuid> flag_;
    std::optional<double> flagOrigin_;
};

} // namespace orvane
