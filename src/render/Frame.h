#pragma once
// The immutable snapshot of one frame that all drawing code takes: every visible layer
// evaluated at one time with its sound offsets applied and clamped, its curve, the range
// drawn so far, the comet and pen-head values and its colours as tinted by the look.

#include "model/Animation.h"
#include "model/Geometry.h"
#include "model/LayerState.h"
#include "model/ScreenLook.h"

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

struct FrameData {
    std::vector<LayerFrame> layers; // visible layers in drawing order
    RGBA background{0, 0, 0, 1};
    ScreenLook look;                // with sound offsets added and clamped
    Size art{1080, 1080};
    long long frameIndex = 0;       // seeds the per-frame noise of the look

    // The project at `time` (unsnapped). `screen` takes the project's look; otherwise the
    // clean look (sound offsets still apply to it).
    static FrameData build(ProjectModel& project, double time, bool screen);
};

} // namespace orvane
