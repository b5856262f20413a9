/*
 * Paints one parameter's keys and turns mouse and keyboard input into key picks, seeks and moves.
 * A press records the id of the key under it; moves past the drag threshold shift that key from
 * its time at the drag's start, and a release without a drag picks the key and seeks to it. Moves
 * and releases look the key up again by id, because the track can change between events. Key
 * positions are in track coordinates, with zeroX_ added where a widget position is needed.
 */
#include "KeyTrackView.h"

#include "StepThroughKeys.h"

#include "timeline/rules/KeyDiamonds.h"
#include "timeline/rules/TimelineLayout.h"

#include "editor/MenuBuilder.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

namespace {

// The result points into the layer's own track, so use it only until that track changes. It is
// null when the track or the id is missing.
const Keyframe* findKey(const LayerModel& layer, Param p, const QUuid& id) {
    const KeyTrack* keys = layer.track(p);
    if (!keys) return nullptr;
    const auto i = keyIndexOf(*keys, id);
    return i ? &(*keys)[*i] : nullptr;
}

} // namespace

void paintDiamond(QPainter& p, double cx, double cy, const DiamondLook& look) {
    p.save();
    // Moving the origin to the centre first makes the 45 degree turn go about the diamond's own
    // centre. A rotated square of size 8 spans about 11.3 from tip to tip.
    p.translate(cx, cy);
    if (look.rotated) p.rotate(45);
    const double s = look.size;
    const QRectF r(-s / 2, -s / 2, s, s);
    const QColor fill = look.fill ? paintColor(*look.fill) : theme::accent();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, look.cornerRadius, look.cornerRadius);
    if (look.borderOpacity > 0) {
        // Stroked inside the outline, so the outer size stays the same.
        const double w = look.borderWidth;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::white(look.borderOpacity), w));
        // The inset border takes a smaller radius to stay parallel to the outline: 1.5 with a
        // width of 1 gives 1. A radius below half the width stops at 0.
        const double rad = std::max(look.cornerRadius - w / 2, 0.0);
        p.drawRoundedRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), rad, rad);
    }
    p.restore();
}

std::size_t paintKeyRow(QPainter& p, const ProjectModel& project, const LayerModel& layer, Param param, double pps,
                        double x0, double x1, double height) {
    const KeyTrack* keys = layer.track(param);
    if (!keys || keys->empty()) return 0;
    // Stays empty unless the selected key belongs to this layer and parameter and is still in the
    // track; `selected == i` is then false for each diamond.
    std::optional<std::size_t> selected;
    const auto& sel = project.selectedKey();
    if (sel && sel->layer == layer.id() && sel->param == param) selected = keyIndexOf(*keys, sel->key);
    const auto visible = visibleDiamonds(*keys, x0, x1, pps, selected);
    const bool color = isColor(param);
    for (std::size_t i : visible) {
        const Keyframe& k = (*keys)[i];
        paintDiamond(p, timeToX(k.time, pps), height / 2,
                     diamondLook(k, color, keyAtPlayhead(k, project.time()), selected == i));
    }
    return visible.size();
}

KeyTrackView::KeyTrackView(ProjectModel& project, const QUuid& layer, Param p, QWidget* parent)
    : TrackRow(project, tl::kKeyRowHeight, parent), layerId_(layer), param_(p) {
    tabFocusOnly(this);
    watch_ = new LayerWatch(this, project_, layerId_, {LayerModel::Field::tracks}, [this] { update(); });
    // A diamond's look depends on the playhead and the selection as well as on the key, so the
    // project is watched beside the layer's tracks.
    watch(this, project_, {ProjectModel::Field::time, ProjectModel::Field::selectedKey}, [this] { update(); });
}

LayerModel* KeyTrackView::layer() const { return watch_->layer(); }

void KeyTrackView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // From here on the painter works in track coordinates, so paintKeyRow() can use timeToX()
    // without adding zeroX_.
    const QRectF exposed = beginTrackPaint(p, e);
    p.fillRect(onTrack(exposed), theme::white(0.045));
    if (LayerModel* l = layer()) {
        p.setRenderHint(QPainter::Antialiasing);
        paintKeyRow(p, project_, *l, param_, pps_, exposed.left(), exposed.right(), height());
    }
}

// Gives the id rather than the index, as an index could name another key once keys are added,
// removed or reordered.
std::optional<QUuid> KeyTrackView::keyAt(QPointF pos) const {
    LayerModel* l = layer();
    const KeyTrack* keys = l ? l->track(param_) : nullptr;
    if (!keys) return std::nullopt;
    const auto i = diamondAt(*keys, {pos.x(), pos.y()}, pps_, height());
    if (!i) return std::nullopt;
    return (*keys)[*i].id;
}

void KeyTrackView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    grabbed_ = keyAt(trackPos(e->position()));
    // Left empty until the drag passes the threshold, which is how mouseMoveEvent() knows a drag's
    // first step.
    origin_.reset();
    if (grabbed_) drag_.press(localPoint(e), globalPoint(e));
}

void KeyTrackView::mouseMoveEvent(QMouseEvent* e) {
    if (!grabbed_) return;
    const auto ev = drag_.move(globalPoint(e));
    if (ev != DragThreshold::Event::began && ev != DragThreshold::Event::changed) return;
    LayerModel* l = layer();
    const Keyframe* k = l ? findKey(*l, param_, *grabbed_) : nullptr;
    if (!k) return;   // the key or its layer is gone
    if (!origin_) {
        // The starting time has to be read before the first moveKey() changes it. The pick is made
        // here too, so it happens once per drag.
        origin_ = k->time;
        pickKey(project_, layerId_, param_, *grabbed_);
    }
    // The target counts from the starting time and the whole translation, so snapping does not add
    // up from move to move. A key at 2.0 dragged by 0.5 aims at 2.5 before snapping, however many
    // moves it took.
    const double target = project_.snap(*origin_ + xToTime(drag_.translation().x, pps_), pps_);
    l->moveKey(param_, *grabbed_, target);
}

void KeyTrackView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    if (grabbed_ && drag_.release(globalPoint(e)) == DragThreshold::Event::tapped) {
        LayerModel* l = layer();
        if (const Keyframe* k = l ? findKey(*l, param_, *grabbed_) : nullptr) {
            // Copied out first, so that the seek does not depend on k staying valid through
            // pickKey().
            const double t = k->time;
            pickKey(project_, layerId_, param_, *grabbed_);
            project_.seek(t);
        }
    }
    // Cleared even if the key has vanished, so moves after the release find nothing grabbed.
    grabbed_.reset();
    origin_.reset();
}

void KeyTrackView::keyPressEvent(QKeyEvent* e) {
    // The lambda turns a time into an x within the widget, hence the zeroX_. Presses the step does
    // not take go on to the base row.
    if (!stepThroughKeys(e, project_, layerId_, param_, this,
                         [this](double t) { return zeroX_ + timeToX(t, pps_); }))
        TrackRow::keyPressEvent(e);
}

void KeyTrackView::contextMenuEvent(QContextMenuEvent* e) {
    if (e->reason() != QContextMenuEvent::Keyboard) return TrackRow::contextMenuEvent(e);
    // By keys the menu is the picked key's, at its diamond; the row's own without one.
    LayerModel* l = layer();
    const auto& sel = project_.selectedKey();
    const Keyframe* k = l && sel && sel->layer == layerId_ && sel->param == param_ ? findKey(*l, param_, sel->key)
                                                                                    : nullptr;
    // The diamond's place is worked out in widget coordinates and then mapped to the screen;
    // without a picked key the event's own position serves.
    const QPoint at = k ? mapToGlobal(QPointF(zeroX_ + timeToX(k->time, pps_), height() / 2.0).toPoint()) : e->globalPos();
    execMenu(this, [&](QMenu& menu) {
        if (k)
            fillMenu(menu, diamondMenu(project_, layerId_, param_, k->id));
        else
            fillOtherMenu(menu);
    }, at);
}

MenuItems KeyTrackView::menuAt(QPointF pos) {
    if (const auto id = keyAt(pos)) return diamondMenu(project_, layerId_, param_, *id);
    return {};
}

void KeyTrackView::fillOtherMenu(QMenu& menu) {
    if (rowMenu_) rowMenu_(menu);
}

QString KeyTrackView::tipAt(QPointF pos) const {
    LayerModel* l = layer();
    const auto id = keyAt(pos);
    const Keyframe* k = l && id ? findKey(*l, param_, *id) : nullptr;
    return k ? diamondTip(*l, param_, *k, locale()) : QString();
}

} // namespace orvane
