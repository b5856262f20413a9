/*
 * Turns pointer steps on the curves canvas into CurveEdit values and carries such values out on
 * the model. A caller builds a CurveFrame for each event, passes it to press, move and release,
 * and hands any returned edit to applyCurveEdit. Between events the gesture keeps the running
 * drag, with the range and the key as they stood at the press, and the last click on empty canvas.
 * Moves measure from those frozen values, so edits made during a drag do not shift the scale under
 * the pointer.
 */
#include "CurveGesture.h"

#include "editor/rules/PanelRules.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <cmath>

namespace orvane::curves {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Merges the lambdas into one visitor. There is no catch-all, so a new CurveEdit alternative does
// not compile until it is handled below.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

} // namespace

void applyCurveEdit(ProjectModel& project, LayerModel& layer, Param p, const CurveEdit& edit) {
    const auto select = [&](const QUuid& id) { project.setSelectedKey(KeyRef{layer.id(), p, id}); };
    std::visit(Overloaded{
                   [&](const SelectKey& e) { select(e.id); },
                   [&](const Deselect&) { project.setSelectedKey(std::nullopt); },
                   [&](const SetKey& e) { layer.setKey(p, e.id, e.time, e.value); },
                   [&](const SetHandles& e) { layer.setHandles(p, e.id, e.handles); },
                   [&](const AddKeyAt& e) {
                       const QUuid id = layer.addKey(p, e.time);
                       // A null id means there is no key to pick, so the selection stays as it
                       // was.
                       if (!id.isNull()) select(id);
                   },
                   [&](const SetEase& e) { layer.setEase(p, e.id, e.ease); },
                   [&](const CopyKey& e) { project.copyKeys(layer, p, e.id); },
                   [&](const DeleteKey& e) {
                       layer.removeKey(p, e.id, project.time());
                       // Clears the selection whichever key was deleted, even when e.id was not
                       // the selected one.
                       project.setSelectedKey(std::nullopt);
                   },
               },
               edit);
}

double shiftStep(Param p) {
    // The same step as the parameter's slider in the inspector.
    return panel::sliderStep(p);
}

std::optional<QUuid> pickedKeyId(const ProjectModel& project, const LayerModel& layer, Param p) {
    const auto& sel = project.selectedKey();
    if (!sel || sel->layer != layer.id() || sel->param != p) return std::nullopt;
    return sel->key;
}

CurveFrame makeCurveFrame(const ProjectModel& project, const LayerModel& layer, Param p, double pps,
                          double height, const ValueRange& range, double left, double top) {
    CurveFrame f;
    // The span views the layer's own track, so a frame must not be kept across an edit of that
    // track. Without a track it stays empty.
    if (const KeyTrack* track = layer.track(p)) f.keys = *track;
    f.picked = pickedKeyId(project, layer, p);
    f.param = p;
    f.pps = pps;
    f.height = height;
    f.range = range;
    f.left = left;
    f.top = top;
    f.snapNear = [&project, pps](double t) { return project.snap(t, pps); };
    f.snapFrame = [&project](double t) { return project.snap(t); };
    return f;
}

std::optional<Grab> hitTest(QPointF at, const CurveFrame& frame) {
    if (!frame.range.finite || frame.keys.empty()) return std::nullopt;
    const CurvePlot plot = frame.plot(frame.range);
    const auto near = [&](const TimeValue& tv) { return distance(at, plot.point(tv.time, tv.value)) < kHitRadius; };

    // Handles are tried before keys, so one that lies over a key can still be grabbed.
    if (frame.picked)
        if (const auto j = keyIndexOf(frame.keys, *frame.picked)) {
            const auto jj = static_cast<std::ptrdiff_t>(*j);
            if (const auto h = handlePoints(frame.keys, jj); h && near(h->out))
                return Grab{GrabKind::handleOut, *frame.picked};
            // The incoming handle belongs to the segment before, so with key 3 picked the grab
            // names key 2. For key 0 the index is -1, for which handlePoints gives none.
            if (const auto h = handlePoints(frame.keys, jj - 1); h && near(h->in))
                return Grab{GrabKind::handleIn, frame.keys[*j - 1].id};
        }

    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < frame.keys.size(); ++i) {
        const double d = distance(at, plot.point(frame.keys[i].time, frame.keys[i].value));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (bestDistance < kHitRadius) return Grab{GrabKind::key, frame.keys[best].id};
    return std::nullopt;
}

std::optional<CurveEdit> CurveGesture::press(QPointF at, const CurveFrame& frame) {
    Drag d;
    d.range = frame.range;
    d.start = at;
    d.grab = hitTest(at, frame);
    std::optional<CurveEdit> edit;
    if (d.grab && d.grab->kind == GrabKind::key) {
        if (const auto i = keyIndexOf(frame.keys, d.grab->id)) d.startKey = frame.keys[*i];
        edit = SelectKey{d.grab->id};
    }
    // Stored even when nothing was hit: release needs a drag without a grab to recognise a click
    // on empty canvas.
    drag_ = std::move(d);
    return edit;
}

std::optional<CurveEdit> CurveGesture::move(QPointF at, bool shift, const CurveFrame& frame) {
    if (!drag_ || !drag_->grab) return std::nullopt;
    if (!drag_->moved) {
        // Exactly 2 points is not yet a move. Once `moved` is set, coming back near the start
        // still edits.
        if (!(distance(at, drag_->start) > kMoveThreshold)) return std::nullopt;
        drag_->moved = true;
    }
    const Grab grab = *drag_->grab;
    if (grab.kind == GrabKind::key) return moveKey(grab, at, shift, frame);
    return moveHandle(grab, at, frame);
}

std::optional<CurveEdit> CurveGesture::moveHandle(const Grab& grab, QPointF at, const CurveFrame& frame) const {
    const auto i = keyIndexOf(frame.keys, grab.id);
    if (!i || *i + 1 >= frame.keys.size()) return std::nullopt;
    const Keyframe& a = frame.keys[*i];
    const Keyframe& b = frame.keys[*i + 1];
    const CurvePlot plot = frame.plot(drag_->range);
    // The floor keeps the division below defined when two keys share a time.
    const double dt = std::max(1e-9, b.time - a.time);
    const double dv = b.value - a.value;
    // With keys at 1 s and 3 s, a pointer at 2.5 s gives 0.75. Clamping keeps the handle's time
    // inside its segment.
    const double u = clamp01((plot.time(at.x()) - a.time) / dt);
    // Not clamped: a handle may overshoot above or below the segment's values.
    const double w = std::fabs(dv) <= 1e-9 ? 0.0 : (plot.value(at.y()) - a.value) / dv;
    auto h = a.handles();
    const std::size_t first = grab.kind == GrabKind::handleOut ? 0 : 2;
    h[first] = u;
    h[first + 1] = w;
    return SetHandles{a.id, h};
}

std::optional<CurveEdit> CurveGesture::moveKey(const Grab& grab, QPointF at, bool shift,
                                               const CurveFrame& frame) const {
    if (!drag_->startKey) return std::nullopt;
    const Keyframe& k0 = *drag_->startKey;
    const CurvePlot plot = frame.plot(drag_->range);
    double dx = at.x() - drag_->start.x();
    double dy = at.y() - drag_->start.y();
    bool timeLocked = false;
    if (shift) {
        // Shift keeps only the larger direction; a tie goes to the value.
        if (std::fabs(dx) > std::fabs(dy))
            dy = 0;
        else
            timeLocked = true;
    }
    double t = k0.time;
    // Without sideways travel the time is left unsnapped, so a key lying off the frame grid keeps
    // its exact time.
    if (dx != 0 && !timeLocked) {
        // Measured from the press, not from the last event, so snapping errors do not add up. At
        // 100 points per second, 50 points right of a key at 1 s gives 1.5 s.
        const double raw = k0.time + dx / (frame.pps > 1e-9 ? frame.pps : 1e-9);
        t = frame.snapNear ? frame.snapNear(raw) : raw;
    }
    double v = k0.value;
    if (dy != 0) {
        v = plot.value(plot.y(k0.value) + dy);
        if (shift) {
            const double step = shiftStep(frame.param);
            // Rounds the value itself, not the distance dragged: with a step of 0.5, 1.3 becomes
            // 1.5.
            v = roundHalfAway(v / step) * step;
        }
    }
    return SetKey{grab.id, t, v};
}

std::optional<CurveEdit> CurveGesture::release(QPointF at, double now, const CurveFrame& frame) {
    if (!drag_) return std::nullopt;
    const bool grabbed = drag_->grab.has_value();
    drag_.reset();
    // The moves already returned their edits, so ending a grab has nothing left to change.
    if (grabbed) return std::nullopt;

    if (lastTap_ && now - lastTap_->time < kDoubleClickSeconds && distance(lastTap_->at, at) < kDoubleClickDistance) {
        // Forgetting the first click makes a third one start a new count instead of adding another
        // key.
        lastTap_.reset();
        const double raw = frame.plot(frame.range).time(at.x());
        return AddKeyAt{frame.snapFrame ? frame.snapFrame(raw) : raw};
    }
    lastTap_ = Tap{now, at};
    return Deselect{};
}

} // namespace orvane::curves
