/*
 * Gives timeline rows their common geometry, menus and tips. Widget positions lose zeroX_ before
 * they reach menuAt, tipAt or localPoint, and beginTrackPaint moves the painter by the same
 * amount, so hit tests and drawing agree. A new scale or zero position changes the size hint as
 * well as the picture, so both setters tell the layout and then repaint.
 */
#include "TrackRow.h"

#include "editor/MenuBuilder.h"
#include "editor/WindowTabbing.h"
#include "timeline/rules/TimelineLayout.h"

#include "model/Animation.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace orvane {

TrackRow::TrackRow(ProjectModel& project, double rowHeight, QWidget* parent)
    : QWidget(parent), project_(project), rowHeight_(rowHeight) {
    setFixedHeight(static_cast<int>(rowHeight));
    // A row dragged on is kept while its view scrolls it far away (TimelineView).
    followPresses(this);
}

void TrackRow::setPps(double pps) {
    if (pps == pps_) return;
    pps_ = pps;
    updateGeometry();
    update();
}

void TrackRow::setZeroX(double x) {
    if (x == zeroX_) return;
    zeroX_ = x;
    updateGeometry();
    update();
}

QSize TrackRow::sizeHint() const {
    return {widgetLength(zeroX_ + contentWidth(project_.duration(), pps_)), static_cast<int>(rowHeight_)};
}

MenuItems TrackRow::menuAt(QPointF) { return {}; }
QString TrackRow::tipAt(QPointF) const { return {}; }
void TrackRow::fillOtherMenu(QMenu&) {}

void TrackRow::contextMenuEvent(QContextMenuEvent* e) {
    // The row's own entries win; fillOtherMenu is asked when there are none, and the base versions
    // of both offer nothing.
    const MenuItems entries = menuAt(trackPos(e->pos()));
    execMenu(this, [&](QMenu& menu) {
        if (!entries.empty())
            fillMenu(menu, entries);
        else
            fillOtherMenu(menu);
    }, e->globalPos());
}

bool TrackRow::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = tipAt(trackPos(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Handled even without a tip, so the request does not go on to the parent widget and show
        // its tip here.
        return true;
    }
    return QWidget::event(e);
}

Point TrackRow::localPoint(const QMouseEvent* e) const {
    const QPointF p = trackPos(e->position());
    return {p.x(), p.y()};
}
Point TrackRow::globalPoint(const QMouseEvent* e) { return {e->globalPosition().x(), e->globalPosition().y()}; }

QRectF TrackRow::beginTrackPaint(QPainter& p, const QPaintEvent* e) const {
    p.translate(zeroX_, 0);
    return QRectF(e->rect()).translated(-zeroX_, 0);
}

QRectF TrackRow::onTrack(const QRectF& r) const {
    // The width is held at 0 when the widget is narrower than the inset, giving an empty result
    // instead of a rectangle of negative width.
    return r.intersected(QRectF(0, 0, std::max(width() - zeroX_, 0.0), height()));
}

QColor paintColor(const RGBA& c) {
    return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)), float(clamp01(c.a)));
}

} // namespace orvane
