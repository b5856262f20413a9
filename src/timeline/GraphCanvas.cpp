/*
 * Draws one parameter of one layer as a curve over time and lets the pointer edit it. Painting and
 * pointer handling share the value range chosen by plot(), so a key is found where it was drawn.
 * Mouse events go to gesture_ with a frame of the present layer, and an edit it returns goes
 * through apply() into the project; watches on the layer and the project repaint the widget. The
 * layer is held by id and looked up at each use, so the code has to cope with a null layer.
 */
#include "GraphCanvas.h"

#include "StepThroughKeys.h"

#include "timeline/rules/CurvePanel.h"
#include "editor/MenuBuilder.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/FrameClock.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace orvane {

using namespace curves;

GraphCanvas::GraphCanvas(ProjectModel& project, const QUuid& layerId, Param p, double pps, QWidget* parent)
    : QWidget(parent), project_(project), layerId_(layerId), param_(p), pps_(pps), clock_(monotonicSeconds) {
    tabFocusOnly(this);
    // With this policy Qt emits the signal connected below instead of calling contextMenuEvent.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &GraphCanvas::showContextMenu);
    watchLayer();
    // These fields feed the picture from outside the layer: duration enters the fitted range, time
    // places the playhead, and the selected key gets handles.
    watch(this, project_,
          {ProjectModel::Field::duration, ProjectModel::Field::time, ProjectModel::Field::markers,
           ProjectModel::Field::selectedKey},
          [this] { update(); });
}

void GraphCanvas::watchLayer() {
    // A watch is made for one layer id, so another layer needs a new one; the old one would go on
    // repainting for the former layer.
    delete layerWatch_;
    layerWatch_ = new LayerWatch(this, project_, layerId_,
                                 {LayerModel::Field::tracks, LayerModel::Field::base, LayerModel::Field::loopModes},
                                 [this] { update(); });
}

void GraphCanvas::setLayer(const QUuid& layerId) {
    if (layerId == layerId_) return;
    // Cancelled before the id changes, or a drag begun on the old layer would send its edits to
    // the new one. watchLayer reads layerId_, so it must follow the assignment.
    gesture_.cancel();
    layerId_ = layerId;
    watchLayer();
    update();
}

void GraphCanvas::setParam(Param p) {
    if (p == param_) return;
    // The drag belongs to a key of the old parameter's track. The layer watch stays, as it is not
    // tied to a parameter.
    gesture_.cancel();
    param_ = p;
    update();
}

void GraphCanvas::setPps(double pps) {
    if (pps == pps_) return;
    // The gesture is not cancelled here: each mouse event builds its own frame, so the next move
    // is read at the new scale.
    pps_ = pps;
    update();
}

void GraphCanvas::setPlotInsets(double left, double top) {
    if (left == plotLeft_ && top == plotTop_) return;
    // New insets move the plot under a resting pointer, so the press point would no longer match
    // what it was pressed on.
    gesture_.cancel();
    plotLeft_ = left;
    plotTop_ = top;
    update();
}

LayerModel* GraphCanvas::layer() const { return project_.layer(layerId_); }

CurvePlot GraphCanvas::plot() const {
    CurvePlot pl{pps_, static_cast<double>(height()), ValueRange{}, plotLeft_, plotTop_};
    // The frozen range comes first. If the range were refitted during a drag, raising a key could
    // stretch it, and the same pointer height would then mean another value. With neither a frozen
    // range nor a layer, the default range stays.
    if (const auto frozen = gesture_.frozenRange())
        pl.range = *frozen;
    else if (const LayerModel* l = layer())
        pl.range = fitRange(*l, param_, project_.duration());
    return pl;
}

CurveFrame GraphCanvas::frame(const LayerModel& l) const {
    return makeCurveFrame(project_, l, param_, pps_, height(), plot().range, plotLeft_, plotTop_);
}

void GraphCanvas::apply(const std::optional<CurveEdit>& edit) { apply(edit, param_); }

void GraphCanvas::apply(const std::optional<CurveEdit>& edit, Param p) {
    LayerModel* l = layer();
    // A missing layer or an empty edit is a normal case, so callers pass on the gesture's answer
    // unchecked.
    if (!l || !edit) return;
    applyCurveEdit(project_, *l, p, *edit);
    update();
}

void GraphCanvas::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF exposed = event->rect();
    const double w = width();
    const double h = height();
    const CurvePlot pl = plot();
    // The plot starts at time 0; the margin left of it is only there for the keys at 0 s.
    const QRectF area(pl.left, 0, std::max(0.0, w - pl.left), h);
    p.fillRect(exposed.intersected(area), theme::white(0.025));

    const LayerModel* l = layer();

    // The value grid with its labels at the leading edge.
    QFont labelFont = theme::font(theme::TextStyle::caption);
    labelFont.setPixelSize(9);
    p.setFont(labelFont);
    const std::vector<GridLine> grid = gridLines(pl.range, locale());
    const std::vector<std::size_t> labelled = labelledGridLines(grid, pl);
    // The keys the labels keep clear of.
    const KeyTrack* shownKeys = l ? l->track(param_) : nullptr;
    const std::span<const Keyframe> labelKeys = shownKeys ? std::span<const Keyframe>(*shownKeys) : std::span<const Keyframe>();
    const auto labelPicked = l ? pickedKeyId(project_, *l, param_) : std::nullopt;
    const QFontMetricsF labelMetrics(labelFont);
    auto nextLabel = labelled.begin();
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const GridLine& g = grid[i];
        const bool hasLabel = nextLabel != labelled.end() && *nextLabel == i;
        if (hasLabel) ++nextLabel;
        const double y = pl.y(g.value);
        if (y < exposed.top() - 14 || y > exposed.bottom() + 2) continue;
        p.setPen(QPen(theme::white(g.zero ? 0.18 : 0.07), 1));
        p.drawLine(QPointF(area.left(), y), QPointF(w, y));
        if (!hasLabel) continue; // it would print over a label kept, or past the canvas
        p.setPen(theme::secondaryText());
        const double labelLeft = gridLabelLeft(g.value, labelMetrics.horizontalAdvance(g.label), labelKeys, pl, labelPicked);
        p.drawText(QRectF(labelLeft, y - kGridLabelRise - 8, std::max(0.0, w - labelLeft), 16),
                   Qt::AlignLeft | Qt::AlignVCenter, g.label);
    }

    // Without a finite range the curve, handles and keys are left out, while markers and playhead,
    // which need only time, are still drawn.
    if (l && pl.range.finite) {
        // The curve: the part after the last key dashed (what the loop mode does), then the keyed part.
        const CurvePaths paths = curveSamples(*l, param_, pl, w, exposed.left(), exposed.right());
        QColor faint = theme::accent();
        faint.setAlphaF(0.4f);
        p.setPen(theme::dashedPen(faint, 1.5, 5, 4));
        // A run is a half-open range of indexes into paths.after; a single point makes no line.
        for (const IndexRun& run : dashRuns(paths.after))
            if (run.end - run.begin >= 2)
                p.drawPolyline(paths.after.data() + run.begin, static_cast<int>(run.end - run.begin));
        QPen solid(theme::accent(), 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        solid.setMiterLimit(10);
        p.setPen(solid);
        if (paths.solid.size() >= 2) p.drawPolyline(paths.solid.data(), static_cast<int>(paths.solid.size()));

        const KeyTrack* track = l->track(param_);
        const std::span<const Keyframe> keys = track ? std::span<const Keyframe>(*track) : std::span<const Keyframe>();
        const auto picked = pickedKeyId(project_, *l, param_);
        const auto j = picked ? keyIndexOf(keys, *picked) : std::nullopt;

        // The picked key's handles: the outgoing one of its segment, the incoming one of the previous.
        if (j) {
            const QPointF k = pl.point(keys[*j].time, keys[*j].value);
            const auto handle = [&](const TimeValue& tv) {
                // The arm is drawn first so the knob covers its outer end; the key squares,
                // painted later, cover the inner one.
                const QPointF hp = pl.point(tv.time, tv.value);
                p.setPen(QPen(theme::white(0.6), 1));
                p.drawLine(k, hp);
                p.setPen(QPen(theme::accent(), 1.5));
                p.setBrush(Qt::white);
                p.drawEllipse(hp, kHandleDiameter / 2, kHandleDiameter / 2);
            };
            // Signed, so that the first key asks for segment -1 rather than a huge unsigned index.
            // For key 2, segment 2 gives the outgoing handle and segment 1 the incoming one; an
            // empty answer draws nothing.
            const auto jj = static_cast<std::ptrdiff_t>(*j);
            if (const auto hs = handlePoints(keys, jj)) handle(hs->out);
            if (const auto hs = handlePoints(keys, jj - 1)) handle(hs->in);
        }

        // The keys in the exposed strip (sorted by time, so found by bisection).
        const double margin = kPickedKeyHalfSide + 2;
        // A key centred just outside the strip can still reach into it, so both ends of the search
        // are widened by the picked key's half side plus 2. The loop stops at the first key past
        // the right end, which is why the time order matters.
        auto it = std::partition_point(keys.begin(), keys.end(), [&](const Keyframe& k) {
            return pl.x(k.time) < exposed.left() - margin;
        });
        for (; it != keys.end() && pl.x(it->time) <= exposed.right() + margin; ++it) {
            const bool isPicked = picked && it->id == *picked;
            const double half = isPicked ? kPickedKeyHalfSide : kKeyHalfSide;
            const QPointF c = pl.point(it->time, it->value);
            p.setPen(QPen(isPicked ? theme::accent() : theme::white(0.7), 1));
            p.setBrush(isPicked ? QColor(Qt::white) : theme::accent());
            p.drawRect(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half));
        }
    }

    // Marker lines and the playhead on top; they take no clicks (the canvas takes them all).
    p.setPen(Qt::NoPen);
    QColor marker = theme::markerColor();
    marker.setAlphaF(0.45f);
    // Each bar is centred on its time: at x = 100 a marker covers 99.5 to 100.5 and the playhead
    // 99.25 to 100.75. The playhead comes last, so it covers a marker at the same time.
    for (const Marker& m : project_.markers()) p.fillRect(QRectF(pl.x(m.time) - 0.5, 0, 1, h), marker);
    p.fillRect(QRectF(pl.x(project_.time()) - 0.75, 0, 1.5, h), theme::playheadColor());
}

void GraphCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const LayerModel* l = layer();
    if (!l) return;
    apply(gesture_.press(event->position(), frame(*l)));
    // apply repaints only when there is an edit; this covers a press that gave none.
    update();
}

void GraphCanvas::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the held buttons are tested. A held button without
    // a pressed gesture is passed on to the base class.
    if (!(event->buttons() & Qt::LeftButton) || !gesture_.pressed()) return QWidget::mouseMoveEvent(event);
    const LayerModel* l = layer();
    if (!l) return;
    // Shift is read at each move, so it can be pressed or let go in mid-drag.
    apply(gesture_.move(event->position(), event->modifiers().testFlag(Qt::ShiftModifier), frame(*l)));
}

void GraphCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const LayerModel* l = layer();
    if (!l) {
        // With the layer gone there is nothing to edit, but the press must still end here or later
        // moves would continue it.
        gesture_.cancel();
        return;
    }
    // The frame is built before release runs, so the last position is still read against the
    // frozen range.
    apply(gesture_.release(event->position(), clock_(), frame(*l)));
    update(); // the fitted range returns
}

void GraphCanvas::keyPressEvent(QKeyEvent* event) {
    // The base class gets the keys that stepThroughKeys does not take. The lambda asks plot()
    // afresh, so a time maps to x by the layout at the moment of the call.
    if (!stepThroughKeys(event, project_, layerId_, param_, this, [this](double t) { return plot().x(t); }))
        QWidget::keyPressEvent(event);
}

void GraphCanvas::fillContextMenu(QMenu& menu) {
    const LayerModel* l = layer();
    const KeyTrack* track = l ? l->track(param_) : nullptr;
    const std::span<const Keyframe> keys = track ? std::span<const Keyframe>(*track) : std::span<const Keyframe>();
    const auto picked = l ? pickedKeyId(project_, *l, param_) : std::nullopt;
    // The action looks the layer up again when chosen: it may have been replaced.
    fillMenu(menu, canvasMenu(keys, picked, [this, p = param_](const CurveEdit& edit) { apply(edit, p); }));
}

void GraphCanvas::showContextMenu(const QPoint& at) {
    // The signal gives a point within the widget, while the menu is placed in screen coordinates.
    execMenu(this, [this](QMenu& menu) { fillContextMenu(menu); }, mapToGlobal(at));
}

} // namespace orvane
