#include "RulerView.h"

#include "timeline/rules/MarkerFlags.h"
#include "timeline/rules/RulerTicks.h"
#include "timeline/rules/TimelineLayout.h"

#include "editor/Theme.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

namespace {

std::optional<double> markerTime(const ProjectModel& project, const QUuid& id) {
    for (const Marker& m : project.markers())
        if (m.id == id) return m.time;
    return std::nullopt;
}

} // namespace

RulerView::RulerView(ProjectModel& project, QWidget* parent) : TrackRow(project, tl::kRulerHeight, parent) {
    watch(this, project_, {ProjectModel::Field::duration, ProjectModel::Field::fps, ProjectModel::Field::markers},
          [this] { update(); });
}

void RulerView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRectF exposed = beginTrackPaint(p, e);
    const double h = height();
    p.fillRect(onTrack(exposed), theme::white(0.06));

    const RulerMarks marks = rulerMarks(exposed.left(), exposed.right(), pps_, project_.duration(), project_.fps(), locale());
    QFont labelFont = theme::font(theme::TextStyle::caption);
    labelFont.setPixelSize(static_cast<int>(ruler::kLabelPointSize));
    p.setFont(labelFont);
    const QPen majorPen(theme::white(0.5), 1), minorPen(theme::white(0.22), 1);
    // Measured for this widget's screen, and drawn unclipped: a text a fraction wider than
    // measured (hinting at another scale) is never cut at its box.
    const QFontMetricsF labelMetrics(labelFont, this);
    const double stripEnd = width() - zeroX();
    for (const RulerTick& t : marks.ticks) {
        p.setPen(t.major ? majorPen : minorPen);
        const double len = t.major ? ruler::kMajorLength : ruler::kMinorLength;
        p.drawLine(QPointF(t.x, h), QPointF(t.x, h - len));
        if (t.major) {
            p.setPen(theme::secondaryText());
            const double labelWidth = labelMetrics.horizontalAdvance(t.label);
            const QRectF box(rulerLabelX(t.x, labelWidth, stripEnd), ruler::kLabelCentreY - 6, labelWidth + 1, 12);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, t.label);
        }
    }
    if (!marks.frameTicks.empty()) {
        QPainterPath frames;
        for (double x : marks.frameTicks) {
            frames.moveTo(x, h);
            frames.lineTo(x, h - ruler::kFrameLength);
        }
        p.strokePath(frames, QPen(theme::white(0.18), 1));
    }

    // The flags: a downward triangle in the marker colour, its tip on the marker's time.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::markerColor());
    for (const Marker& m : project_.markers()) {
        const Rect r = markerFlagRect(m.time, pps_, h);
        if (r.x > exposed.right() + 1 || r.x + r.width < exposed.left() - 1) continue;
        const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        const double half = flag::kSymbolSize / 2;
        const QPointF tri[3] = {{cx - half, cy - half * 0.8}, {cx + half, cy - half * 0.8}, {cx, cy + half * 0.8}};
        p.drawPolygon(tri, 3);
    }
}

std::optional<QUuid> RulerView::flagAt(QPointF pos) const {
    return markerFlagAt(project_.markers(), {pos.x(), pos.y()}, pps_, height());
}

void RulerView::scrubTo(double x) { project_.seek(xToTime(x, pps_)); }

void RulerView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPointF pos = trackPos(e->position());
    if (const auto id = flagAt(pos)) {
        flag_ = id;
        flagOrigin_.reset();
        flagDrag_.press(localPoint(e), globalPoint(e));
        return;
    }
    if (pos.x() < 0) return;   // over the inset before the track
    scrubbing_ = true;
    scrubTo(pos.x());
}

void RulerView::mouseMoveEvent(QMouseEvent* e) {
    if (flag_) {
        const auto ev = flagDrag_.move(globalPoint(e));
        if (ev != DragThreshold::Event::began && ev != DragThreshold::Event::changed) return;
        if (!flagOrigin_) flagOrigin_ = markerTime(project_, *flag_);
        if (!flagOrigin_ || !markerTime(project_, *flag_)) return;   // the marker is gone
        project_.setMarkerTime(*flag_, markerDragTime(project_, *flagOrigin_, flagDrag_.translation().x, pps_));
        return;
    }
    if (scrubbing_) scrubTo(trackPos(e->position()).x());
}

void RulerView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    if (flag_) {
        if (flagDrag_.release(globalPoint(e)) == DragThreshold::Event::tapped)
            if (const auto t = markerTime(project_, *flag_)) project_.seek(*t);
        flag_.reset();
        flagOrigin_.reset();
    }
    scrubbing_ = false;
}

MenuItems RulerView::menuAt(QPointF pos) {
    if (const auto id = flagAt(pos)) return markerMenu(project_, *id);
    return {};
}

QString RulerView::tipAt(QPointF pos) const {
    const auto id = flagAt(pos);
    const auto t = id ? markerTime(project_, *id) : std::nullopt;
    return t ? markerFlagTip(*t, locale()) : QString();
}

} // namespace orvane
