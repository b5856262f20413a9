/*
 * Paints the marker lines and the playhead line by turning model times into x positions with
 * timeToX, shifted by zeroX_. A change of markers, scale or zero position repaints the whole
 * widget. A change of time goes through playheadStrip, which has to cover what paintEvent draws
 * for the playhead, or stale pixels stay behind.
 */
#include "TrackOverlay.h"

#include "timeline/rules/TimelineLayout.h"

#include "editor/Theme.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"

#include <QPaintEvent>
#include <QPainter>

namespace orvane {

TrackOverlay::TrackOverlay(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    shownTime_ = project_.time();
    watch(this, project_, {ProjectModel::Field::markers}, [this] { update(); });
    watchNow(this, project_, {ProjectModel::Field::time}, [this](ProjectModel::Field) {
        // The old strip is marked first, while shownTime_ still holds the time it was requested
        // for. toAlignedRect rounds outward, so a strip from 10.3 to 14.3 marks 10 to 15.
        update(playheadStrip(shownTime_).toAlignedRect());
        shownTime_ = project_.time();
        update(playheadStrip(shownTime_).toAlignedRect());
    });
}

void TrackOverlay::setPps(double pps) {
    if (pps == pps_) return;
    pps_ = pps;
    update();
}

void TrackOverlay::setZeroX(double x) {
    if (x == zeroX_) return;
    zeroX_ = x;
    update();
}

QRectF TrackOverlay::playheadStrip(double t) const {
    // A point of room either side for antialiasing.
    return QRectF(zeroX_ + timeToX(t, pps_) - tl::kPlayheadLineWidth / 2 - 1, 0, tl::kPlayheadLineWidth + 2, height());
}

void TrackOverlay::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRectF exposed = e->rect();
    const double h = height();
    QColor marker = theme::markerColor();
    marker.setAlphaF(0.45f);
    for (const Marker& m : project_.markers()) {
        const QRectF line(zeroX_ + timeToX(m.time, pps_) - tl::kMarkerLineWidth / 2, 0, tl::kMarkerLineWidth, h);
        if (line.intersects(exposed)) p.fillRect(line, marker);
    }
    // Filled after the markers, so the playhead stays on top where they meet.
    const QRectF head(zeroX_ + timeToX(project_.time(), pps_) - tl::kPlayheadLineWidth / 2, 0, tl::kPlayheadLineWidth, h);
    if (head.intersects(exposed)) {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(head, theme::playheadColor());
    }
}

} // namespace orvane
