#pragma once
// The immutable snapshot of one frame that all drawing code takes: every visible layer
// evaluated at one time with its sound offsets applied and clamped, its curve, the range
// drawn so far, the comet and pen-head values and its colours as tinted by the look.

#include "model/Animation.h"
#include "model/Geometry.h"
#include "model/LayerState.h"
#include "model/ScreenLook.h"

#include <QUuid>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

class ProjectModel;

struct LayerFrame {
    LayerState state;            // after sound offsets
    SharedPoints pts = emptyPoints(); // curve space, shared with the layer's curve cache
    int sub = 0;                 // points per stamp outline; 0 for a pen line
    int start = 0;               // first point still drawn
    int end = 0;                 // one past the last point drawn
    std::optional<int> cometFrom; // where the comet streak begins; none without comet
    double cometFade = 1;        // strength of the comet streak
    double headAlpha = 0;        // opacity of the pen-head dot
    ColorMode colorMode = ColorMode::solid;
    RGBA colorA;                 // tinted by the frame's look
    RGBA colorB;
    double clipStart = 0;
    double clipEnd = 0;
    Ease clipEase = Ease::linear;
    double now = 0;              // the snapshot time
};

// A layer whose curve a snapshot left to be worked out later (see FrameData): what the
// drawn range needs besides the curve, and whose curve it is.
struct LeftCurve {
    std::size_t frameLayer = 0;  // its entry in FrameData::layers
    std::size_t projectLayer = 0; // its place in the project's layers
    QUuid id;
    std::int64_t signature = 0; // of its geometry (LayerModel's curve cache)
    double head = 0;            // LayerModel::head at the time
    double tail = 0;
    double cometHead = 0;       // head at the comet's start (with comet)
    bool comet = false;
    bool penHead = false;
    bool worked = false;        // completeCurves() has worked it out
};

struct FrameData {
    std::vector<LayerFrame> layers; // visible layers in drawing order
    RGBA background{0, 0, 0, 1};
    ScreenLook look;                // with sound offsets added and clamped
    Size art{1080, 1080};
    long long frameIndex = 0;       // seeds the per-frame noise of the look
    // Curves not yet worked out (only in a snapshot made by buildLeavingCurves), and once
    // completeCurves() has run, those it worked out.
    std::vector<LeftCurve> leftCurves;
    bool curvesComplete = true;

    // The project at `time` (unsnapped). `screen` takes the project's look; otherwise the
    // clean look (sound offsets still apply to it).
    static FrameData build(ProjectModel& project, double time, bool screen);

    // The same snapshot, but a curve the layer has not cached is left out, to be worked
    // out by completeCurves() on another thread: the window's thread only evaluates the
    // layers. Not to be drawn before completeCurves().
    static FrameData buildLeavingCurves(ProjectModel& project, double time, bool screen);
    // Works out the curves left out (on the render pool), and with them the drawn ranges,
    // comets and pen heads, exactly as build() does. Reads nothing but the snapshot: any
    // thread. Once `stop` (if given) is set, the curves not yet begun are left; false then.
    bool completeCurves(const std::atomic<bool>* stop = nullptr);
    // On the window's thread: the curves completeCurves() worked out go into the caches of
    // the layers they were made for (those still there), so the next frame finds them.
    void giveCurvesTo(ProjectModel& project) const;
};

} // namespace orvane
