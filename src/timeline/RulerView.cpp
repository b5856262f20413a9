/*
 * Draws the time ruler and its marker flags, and turns input into seeks and marker edits. A left
 * press either catches a flag, which a drag moves and a tap seeks to, or starts a scrub, where the
 * playhead follows the pointer until release. By keys the ruler acts on the marker that
 * markerAtPlayhead() finds, and the outline, Delete and the keyboard menu share that lookup. A
 * caught marker is held by id and looked up again at each event, since it can be removed
 * meanwhile.
 */
#include "RulerView.h"

#include "StepThroughKeys.h"
#include "timeline/rules/MarkerFlags.h"
#include "timeline/rules/RulerTicks.h"
#include "timeline/rules/TimelineLayout.h"
#include "timeline/rules/TimelineMenus.h"

#include "editor/ControlKeys.h"
#include "editor/MenuBuilder.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

namespace {

// Also serves as the test for whether a marker still exists: an empty result means the id is gone.
std::optional<double> markerTime(const ProjectModel& project, const QUuid& id) {
    for (const Marker& m : project.markers())
        if (m.id == id) return m.time;
    return std::nullopt;
}

bool isDelete(const QKeyEvent& e) {
    // The keypad flag is masked out so that the keypad's Delete counts too; with Shift, Ctrl or
    // Alt held the press does not match.
    return (e.key() == Qt::Key_Delete || e.key() == Qt::Key_Backspace) &&
           (e.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

RulerView::RulerView(ProjectModel& project, QWidget* parent) : TrackRow(project, tl::kRulerHeight, parent) {
    tabFocusOnly(this);
    // Delete on the ruler is the marker's, before the window's (the picked keyframe's).
    ownKeys(this, [](const QKeyEvent& e) { return isDelete(e); });
    watch(this, project_, {ProjectModel::Field::duration, ProjectModel::Field::fps, ProjectModel::Field::markers},
          [this] { update(); });
    // The outlined flag follows the playhead while the ruler has the focus.
    watch(this, project_, {ProjectModel::Field::time}, [this] {
        // The paint below reads the time only for the outline, which needs the focus, so without
        // it a moving playhead costs no repaint here.
        if (hasFocus()) update();
    });
}

std::optional<QUuid> RulerView::markerAtPlayhead() const {
    // The orvane:: is needed: inside the class the plain name finds this method, which hides the
    // free function.
    return orvane::markerAtPlayhead(project_.markers(), chosen_, project_.time(),
                                    [this](double t) { return project_.snap(t); });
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
    // The right end in track coordinates: a widget 500 wide with zeroX() at 12 ends at 488.
    // rulerLabelX() gets it along with the label's width to place the label.
    const double stripEnd = width() - zeroX();
    for (const RulerTick& t : marks.ticks) {
        p.setPen(t.major ? majorPen : minorPen);
        const double len = t.major ? ruler::kMajorLength : ruler::kMinorLength;
        p.drawLine(QPointF(t.x, h), QPointF(t.x, h - len));
        if (t.major) {
            p.setPen(theme::secondaryText());
            const double labelWidth = labelMetrics.horizontalAdvance(t.label);
            // The box is 12 high, so it starts 6 above the label's centre line.
            const QRectF box(rulerLabelX(t.x, labelWidth, stripEnd), ruler::kLabelCentreY - 6, labelWidth + 1, 12);
            p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, t.label);
        }
    }
    // The frame ticks share one pen, so they are gathered into one path and stroked in a single
    // call.
    if (!marks.frameTicks.empty()) {
        QPainterPath frames;
        for (double x : marks.frameTicks) {
            frames.moveTo(x, h);
            frames.lineTo(x, h - ruler::kFrameLength);
        }
        p.strokePath(frames, QPen(theme::white(0.18), 1));
    }

    // The flags: a downward triangle in the marker colour, its tip on the marker's time;
    // the one the keys stand on outlined in the focus colour while the ruler has the focus.
    p.setRenderHint(QPainter::Antialiasing);
    const std::optional<QUuid> standing = hasFocus() ? markerAtPlayhead() : std::nullopt;
    for (const Marker& m : project_.markers()) {
        const Rect r = markerFlagRect(m.time, pps_, h);
        // Flags outside the exposed stretch are skipped. The margin of 1 allows for the outline,
        // whose pen is 2 wide and so reaches 1 beyond the triangle.
        if (r.x > exposed.right() + 1 || r.x + r.width < exposed.left() - 1) continue;
        const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        const double half = flag::kSymbolSize / 2;
        // The height is 0.8 of the width: a symbol size of 10 centred at (50, 8) gives (45, 4),
        // (55, 4) and the tip (50, 12).
        const QPointF tri[3] = {{cx - half, cy - half * 0.8}, {cx + half, cy - half * 0.8}, {cx, cy + half * 0.8}};
        const bool outlined = standing && *standing == m.id;
        p.setPen(outlined ? QPen(theme::accent(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
        p.setBrush(theme::markerColor());
        p.drawPolygon(tri, 3);
    }
}

void RulerView::keyPressEvent(QKeyEvent* e) {
    // If a step leaves the time as it was, the time watch stays silent, so the repaint is asked
    // for here.
    if (stepThroughMarkers(e, project_, chosen_, this, [this](double t) { return zeroX_ + timeToX(t, pps_); })) {
        update();
        return;
    }
    if (isDelete(*e)) {
        // Accepted even when no marker is found, so a Delete meant for the ruler does not go on to
        // act elsewhere.
        e->accept();
        if (const auto id = markerAtPlayhead()) project_.removeMarker(*id);
        // Dropped because it may name the marker just removed.
        chosen_.reset();
        return;
    }
    TrackRow::keyPressEvent(e);
}

void RulerView::contextMenuEvent(QContextMenuEvent* e) {
    if (e->reason() != QContextMenuEvent::Keyboard) return TrackRow::contextMenuEvent(e);
    // By keys the menu is the flag's the ruler stands on, at the flag.
    const auto id = markerAtPlayhead();
    const auto t = id ? markerTime(project_, *id) : std::nullopt;
    // Off the markers the Menu key opens nothing. A set t also means that id is set, so *id below
    // is valid.
    if (!t) return;
    const Rect r = markerFlagRect(*t, pps_, height());
    popUpMenu(this, markerMenu(project_, *id),
              mapToGlobal(QPointF(zeroX_ + r.x + r.width / 2, r.y + r.height).toPoint()));
}

void RulerView::focusInEvent(QFocusEvent* e) {
    TrackRow::focusInEvent(e);
    // The outline is drawn only with the focus, so gaining it and losing it both need a repaint.
    update();
}

void RulerView::focusOutEvent(QFocusEvent* e) {
    TrackRow::focusOutEvent(e);
    update();
}

std::optional<QUuid> RulerView::flagAt(QPointF pos) const {
    return markerFlagAt(project_.markers(), {pos.x(), pos.y()}, pps_, height());
}

// Takes x in track coordinates, as trackPos() gives it, not the widget's.
void RulerView::scrubTo(double x) { project_.seek(xToTime(x, pps_)); }

void RulerView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const QPointF pos = trackPos(e->position());
    // Flags are tested before the inset check, because a flag at time 0 is centred on x = 0 and
    // half of it lies at negative x.
    if (const auto id = flagAt(pos)) {
        flag_ = id;
        flagOrigin_.reset();
        flagDrag_.press(localPoint(e), globalPoint(e));
        return;
    }
    if (pos.x() < 0) return;   // over the inset before the track
    scrubbing_ = true;
    // The press itself seeks, so a plain click on the ruler moves the playhead without a drag.
    scrubTo(pos.x());
}

void RulerView::mouseMoveEvent(QMouseEvent* e) {
    if (flag_) {
        const auto ev = flagDrag_.move(globalPoint(e));
        if (ev != DragThreshold::Event::began && ev != DragThreshold::Event::changed) return;
        if (!flagOrigin_) flagOrigin_ = markerTime(project_, *flag_);
        // The second lookup matters on later moves, when flagOrigin_ is already set but the marker
        // may have been removed since.
        if (!flagOrigin_ || !markerTime(project_, *flag_)) return;   // the marker is gone
        project_.setMarkerTime(*flag_, markerDragTime(project_, *flagOrigin_, flagDrag_.translation().x, pps_));
        return;
    }
    if (scrubbing_) scrubTo(trackPos(e->position()).x());
}

void RulerView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    if (flag_) {
        // A tap seeks to the marker's exact time, not to the time under the pointer, which can be
        // off by up to half a flag.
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
    // Either lookup may come back empty, and the tip is then an empty string.
    const auto t = id ? markerTime(project_, *id) : std::nullopt;
    return t ? markerFlagTip(*t, locale()) : QString();
}

} // namespace orvane
