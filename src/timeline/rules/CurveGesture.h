#pragma once
// The curves canvas's pointer rules as a state machine: a press hit-tests the picked
// key's handles and the keys, movements drag what was grabbed, a release on empty
// canvas is a click or the second click of a double click. Each step returns the model
// edit to make (or none); the canvas widget applies it and repaints.

#include "CurveGeometry.h"
#include "model/Animation.h"
#include "model/Param.h"

#include <QPointF>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <variant>

namespace orvane {
class LayerModel;
class ProjectModel;
} // namespace orvane

namespace orvane::curves {

// A press must travel strictly more than this before it moves anything.
inline constexpr double kMoveThreshold = 2;
// Two clicks on empty canvas make a double click when closer than these.
inline constexpr double kDoubleClickSeconds = 0.4;
inline constexpr double kDoubleClickDistance = 6;

// The model edits the curves editor makes, as data.
struct SelectKey { QUuid id; };               // selectedKey = (layer, param, id)
struct Deselect {};                           // selectedKey = none
struct SetKey { QUuid id; double time; double value; };
struct SetHandles { QUuid id; std::array<double, 4> handles; }; // makes the ease custom
struct AddKeyAt { double time; };             // adds a key (or finds one within 1/120 s) and picks it
struct SetEase { QUuid id; Ease ease; };
struct CopyKey { QUuid id; };
struct DeleteKey { QUuid id; };               // removed at the playhead time, then deselected
using CurveEdit = std::variant<SelectKey, Deselect, SetKey, SetHandles, AddKeyAt, SetEase, CopyKey, DeleteKey>;

// Applies an edit to parameter `p` of `layer` through the model's keyframe operations.
void applyCurveEdit(ProjectModel& project, LayerModel& layer, Param p, const CurveEdit& edit);

// The value step a Shift-drag of a key rounds to.
double shiftStep(Param p);

// What the press took hold of.
enum class GrabKind { key, handleOut, handleIn };
struct Grab {
    GrabKind kind = GrabKind::key;
    QUuid id; // the key, or the key that owns the handle's segment
    friend bool operator==(const Grab&, const Grab&) = default;
};

// What one step of a gesture sees of the model, made afresh for every event.
struct CurveFrame {
    std::span<const Keyframe> keys;     // the shown track, sorted by time
    std::optional<QUuid> picked;        // the picked key's id when it names this layer and param
    Param param = Param::posX;
    double pps = 100;
    double height = 60;                 // the canvas height
    ValueRange range;                   // the fitted range (used when a press freezes it)
    double left = 0;                    // where time 0 lies in the canvas
    double top = kPad;                  // the band kept above the range
    std::function<double(double)> snapNear;  // marker/playhead within 7 points, else frame grid
    std::function<double(double)> snapFrame; // frame grid only

    // The canvas's mapping with range `r`.
    CurvePlot plot(const ValueRange& r) const { return {pps, height, r, left, top}; }
};

// A frame for parameter `p` of `layer` as the project stands: picked key, snapping.
CurveFrame makeCurveFrame(const ProjectModel& project, const LayerModel& layer, Param p, double pps,
                          double height, const ValueRange& range, double left = 0, double top = kPad);

// The picked key's id when the project's selected key names this layer and parameter.
std::optional<QUuid> pickedKeyId(const ProjectModel& project, const LayerModel& layer, Param p);

// What a press at `at` would grab: the picked key's outgoing handle first, then its
// incoming one, then the nearest key (the earlier on a tie), each strictly within 9 points.
// Nothing is grabbed on a plot whose range is not finite (it draws no keys).
std::optional<Grab> hitTest(QPointF at, const CurveFrame& frame);

class CurveGesture {
public:
    // The press: hit-tests and freezes the range. A key grab picks the key.
    std::optional<CurveEdit> press(QPointF at, const CurveFrame& frame);
    // A movement of the pressed pointer; `shift` is the Shift state at this moment.
    std::optional<CurveEdit> move(QPointF at, bool shift, const CurveFrame& frame);
    // The release; `now` is a monotonic clock in seconds. On empty canvas: a click
    // deselects, a double click adds (or picks) a key at the frame-snapped time.
    std::optional<CurveEdit> release(QPointF at, double now, const CurveFrame& frame);
    // Drops a drag without a click (the press was taken away).
    void cancel() { drag_.reset(); }

    bool pressed() const { return drag_.has_value(); }
    bool moved() const { return drag_ && drag_->moved; }
    std::optional<Grab> grab() const { return drag_ ? drag_->grab : std::nullopt; }
    // The range frozen at the press while a drag runs.
    std::optional<ValueRange> frozenRange() const {
        return drag_ ? std::optional<ValueRange>(drag_->range) : std::nullopt;
    }

private:
    struct Drag {
        std::optional<Grab> grab;
        ValueRange range;
        std::optional<Keyframe> startKey;
        bool moved = false;
        QPointF start;
    };
    struct Tap {
        double time = 0;
        QPointF at;
    };
    std::optional<CurveEdit> moveHandle(const Grab& grab, QPointF at, const CurveFrame& frame) const;
    std::optional<CurveEdit> moveKey(const Grab& grab, QPointF at, bool shift, const CurveFrame& frame) const;

    std::optional<Drag> drag_;
    std::optional<Tap> lastTap_;
};

} // namespace orvane::curves
