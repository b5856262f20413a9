#pragma once
// What the rows of the track column share: the scale they are drawn at, a width that
// follows the timeline's content, pointer positions as plain points, and a tip and a
// menu found by position (each row says what lies where; this class shows them).

#include "timeline/rules/TimelineMenus.h"

#include "model/Geometry.h"

#include <QWidget>

class QMenu;
class QMouseEvent;
class QPaintEvent;
class QPainter;

namespace orvane {

class ProjectModel;
struct RGBA;

class TrackRow : public QWidget {
    Q_OBJECT
public:
    TrackRow(ProjectModel& project, double rowHeight, QWidget* parent = nullptr);

    void setPps(double pps);
    double pps() const { return pps_; }
    // Where time 0 lies across the widget, 0 at first. The timeline places its rows over
    // its leading inset with time 0 at the inset's end, so a diamond, flag or line at
    // time 0 shows whole. Positions handed to menuAt and tipAt, and the points rows work with,
    // are track positions: time 0 at x 0.
    void setZeroX(double x);
    double zeroX() const { return zeroX_; }
    // zeroX and the track content's width (duration x pps + slack) by the row's height.
    QSize sizeHint() const override;

    // The menu a right-click at track position `pos` shows; empty where the row has none
    // of its own.
    virtual MenuItems menuAt(QPointF pos);

protected:
    // The help tip at track position `pos`; empty for none.
    virtual QString tipAt(QPointF pos) const;
    // Fills the menu where menuAt has nothing (a row's own menu handed in from outside).
    virtual void fillOtherMenu(QMenu& menu);

    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

    // A widget position as a track position.
    QPointF trackPos(QPointF widgetPos) const { return {widgetPos.x() - zeroX_, widgetPos.y()}; }
    // The pointer's track position, and its global position.
    Point localPoint(const QMouseEvent* e) const;
    static Point globalPoint(const QMouseEvent* e);
    // Moves the painter to track positions; returns the exposed stretch as track positions.
    QRectF beginTrackPaint(QPainter& p, const QPaintEvent* e) const;
    // The part of `r` (track positions) on the track itself, not over the inset before it.
    QRectF onTrack(const QRectF& r) const;

    ProjectModel& project_;
    double pps_ = 100;
    double zeroX_ = 0;

private:
    double rowHeight_;
};

// A model colour for painting (channels held within 0...1).
QColor paintColor(const RGBA& c);

} // namespace orvane
