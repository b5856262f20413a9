/*
 * Paints a layer's key ticks and clip bars and edits the bars' spans by dragging. A press records
 * the bar and part it caught, the first move past the threshold stores that bar's span, and
 * apply() works out each step from the stored span and the whole translation before writing it to
 * the layer. A press on the track beside the bars selects the layer on release instead. A left
 * release clears this press state, so nothing carries over to the next press.
 */
#include "LayerTrackView.h"

#include "timeline/rules/KeyDiamonds.h"
#include "timeline/rules/TimelineLayout.h"

#include "editor/Theme.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"

#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace orvane {

namespace {

// The "off" bar's grey, the platform's system grey.
const QColor kOffGrey(142, 142, 147);

} // namespace

void paintClipBar(QPainter& p, const Rect& bar, const QColor& color, const QString& title) {
    const QRectF r(bar.x, bar.y, bar.width, bar.height);
    QColor fill = color, border = color;
    // setAlphaF() replaces the colour's own alpha, so a half-transparent colour still gives a fill
    // of 0.45 and a border of 0.95.
    fill.setAlphaF(0.45f);
    border.setAlphaF(0.95f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, clip::kCornerRadius, clip::kCornerRadius);
    // The border lies inside the outline: half a point in from each edge.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, 1));
    // The radius shrinks by the same 0.5 as the rectangle, which keeps the border's corners
    // parallel to the fill's.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), clip::kCornerRadius - 0.5, clip::kCornerRadius - 0.5);

    QFont f = theme::font(theme::TextStyle::caption, QFont::Medium);
    f.setPixelSize(static_cast<int>(clip::kTitlePointSize));
    p.setFont(f);
    p.setPen(theme::white(0.85));
    // Measured in the font it is drawn in, as clipTitleShows() weighs this width against the bar's
    // to show the title or leave it out. The box below is 1 wider to allow for rounding.
    const double titleWidth = QFontMetricsF(f).horizontalAdvance(title);
    if (clipTitleShows(r.width(), titleWidth))
        p.drawText(QRectF(r.left() + clip::kTitleInset, r.top(), titleWidth + 1, r.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, title);

    p.setPen(Qt::NoPen);
    p.setBrush(theme::white(0.55));
    const double gy = r.center().y() - clip::kGripHeight / 2;
    // Each grip is centred half a handle in from its end: with a handle width of 10, a bar from
    // 100 to 200 has its grips at 105 and 195.
    for (double hx : {r.left() + clip::kHandleWidth / 2, r.right() - clip::kHandleWidth / 2})
        p.drawRect(QRectF(hx - clip::kGripWidth / 2, gy, clip::kGripWidth, clip::kGripHeight));
}

LayerTrackView::LayerTrackView(ProjectModel& project, const QUuid& layer, QWidget* parent)
    : TrackRow(project, tl::kLayerRowHeight, parent), layerId_(layer) {
    using F = LayerModel::Field;
    watch_ = new LayerWatch(this, project_, layerId_,
                            {F::tracks, F::dissolve, F::clipStart, F::clipEnd, F::outStart, F::outEnd, F::baseColors},
                            [this] { update(); });
    watch(this, project_, {ProjectModel::Field::selectedID}, [this] { update(); });
}

LayerModel* LayerTrackView::layer() const { return watch_->layer(); }

void LayerTrackView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRectF exposed = beginTrackPaint(p, e);
    const bool selected = project_.selectedID() == layerId_;
    p.fillRect(onTrack(exposed), theme::white(selected ? 0.07 : 0.025));
    LayerModel* l = layer();
    if (l) {
        const double h = height();
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent());
        // The ticks come before the bars, so a bar covers the ticks it overlaps.
        for (double x : layerKeyTicks(*l, exposed.left(), exposed.right(), pps_))
            p.drawRect(QRectF(x - clip::kTickWidth / 2, h - 4, clip::kTickWidth, clip::kTickHeight));
        p.setRenderHint(QPainter::Antialiasing);
        paintClipBar(p, clipBarRect(clipSpan(*l, ClipKind::draw), pps_, h), paintColor(l->colorA()),
                     clipTitle(ClipKind::draw));
        // Painted second, so the "off" bar lies on top where the two spans overlap.
        if (l->dissolve())
            paintClipBar(p, clipBarRect(clipSpan(*l, ClipKind::off), pps_, h), kOffGrey, clipTitle(ClipKind::off));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.fillRect(onTrack(QRectF(exposed.left(), height() - 1, exposed.width(), 1)), theme::black(0.35));
}

void LayerTrackView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    LayerModel* l = layer();
    if (!l) return;
    grabbed_ = clipHitAt(*l, pps_, height(), localPoint(e));
    origin_.reset();
    // A negative x is the inset before the track, where a press that misses the bars does nothing.
    backgroundPress_ = !grabbed_ && localPoint(e).x >= 0;
    if (grabbed_) drag_.press(localPoint(e), globalPoint(e));
}

void LayerTrackView::apply(LayerModel& l, double dx) {
    const double dt = xToTime(dx, pps_);
    const SnapFn snap = projectSnap(project_, pps_);
    const ClipKind kind = grabbed_->kind;
    switch (grabbed_->part) {
    case ClipPart::body: {
        // Both ends come from one span worked out from the stored origin, so writing the start
        // cannot disturb the end.
        const Span s = moveSpan(*origin_, dt, project_.duration(), snap);
        writeClipStart(l, kind, s.start);
        writeClipEnd(l, kind, s.end);
        break;
    }
    case ClipPart::startHandle: writeClipStart(l, kind, trimStart(*origin_, dt, snap)); break;
    case ClipPart::endHandle: writeClipEnd(l, kind, trimEnd(*origin_, dt, project_.duration(), snap)); break;
    case ClipPart::none: break;
    }
}

void LayerTrackView::mouseMoveEvent(QMouseEvent* e) {
    if (!grabbed_) return;
    const auto ev = drag_.move(globalPoint(e));
    if (ev != DragThreshold::Event::began && ev != DragThreshold::Event::changed) return;
    LayerModel* l = layer();
    if (!l) return;   // the layer went away under the drag (undo, open)
    // The span is stored before apply() writes anything, or later steps would start from an
    // already moved bar. Selecting here does it once per drag.
    if (!origin_) {
        origin_ = clipSpan(*l, grabbed_->kind);
        project_.setSelectedID(layerId_);
    }
    apply(*l, drag_.translation().x);
}

void LayerTrackView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    if (grabbed_) drag_.release(globalPoint(e));
    // rect() is shifted to track coordinates to match trackPos(): with zeroX_ at 12, a widget 500
    // wide runs from -12 to 488. Releasing outside the row cancels the selection.
    if (backgroundPress_ && onTrack(QRectF(rect()).translated(-zeroX_, 0)).contains(trackPos(e->position())) && layer())
        project_.setSelectedID(layerId_);
    grabbed_.reset();
    origin_.reset();
    backgroundPress_ = false;
}

QString LayerTrackView::tipAt(QPointF pos) const {
    LayerModel* l = layer();
    return l && clipHitAt(*l, pps_, height(), {pos.x(), pos.y()}) ? clipBarTip() : QString();
}

} // namespace orvane
