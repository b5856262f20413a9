#pragma once
// What the rows of the track column share: the scale they are drawn at, a width that
// follows the timeline's content, pointer positions as plain points, and a tip and a
// menu found by position (each row says what lies where; this class shows them).

#include "TimelineMenus.h"

#include "model/Geometry.h"

#include <QWidget>

class QMenu;
class QMouseEvent;

namespace orvane {

class ProjectModel;
struct RGBA;

class TrackRow : public QWidget {
    Q_OBJECT
public:
    TrackRow(ProjectModel& project, double rowHeight, QWidget* parent = nullptr);

    void setPps(double pps);
    double pps() const { return pps_; }
    // The track content's width (duration x pps + slack) by the row's height.
    QSize sizeHint() const override;

    // The menu a right-click at `pos` shows; empty where the row has none of its own.
    virtual MenuEntries menuAt(QPointF pos);

protected:
    // The help tip at `pos`; empty for none.
    virtual QString tipAt(QPointF pos) const;
    // Fills the menu where menuAt has nothing (a row's own menu handed in from outside).
    virtual void fillOtherMenu(QMenu& menu);

    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

    static Point localPoint(const QMouseEvent* e);
    static Point globalPoint(const QMouseEvent* e);

    ProjectModel& project_;
    double pps_ = 100;

private:
    double rowHeight_;
};

// A model colour for painting (channels held within 0...1).
QColor paintColor(const RGBA& c);

} // namespace orvane
