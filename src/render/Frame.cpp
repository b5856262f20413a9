/*
 * Turns the project at one moment into a FrameData: for each visible layer its modulated state,
 * tinted colours and the span of curve points to draw. Curves come from the layers directly, or
 * those not cached are left as LeftCurve records carrying the numbers their placement needs.
 * completeCurves works these out from the frame alone, without the project, and giveCurvesTo then
 * offers them back to the layers. Both routes place points through placeOnCurve, so they share one
 * set of rounding rules.
 */
#include "Frame.h"

#include "Parallel.h"
#include "model/Engine.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

ScreenLook lookWithOffsets(ScreenLook look, const std::map<LookParam, double>& offsets) {
    for (const auto& [v, offset] : offsets) {
        const Range lim = lookParamLimit(v);
        look[v] = std::min(std::max(look[v] + offset, lim.lo), lim.hi);
    }
    return look;
}

int pointIndex(double x) { return saturatingTrunc<int>(x); }

// The drawn range, the comet and the pen head of a layer whose curve has `n` points.
void placeOnCurve(LayerFrame& lf, int n, const LeftCurve& at) {
    // The pen head shows fully while the curve is being drawn; once head reaches 1 it vanishes,
    // except on a comet, where it fades with the tail.
    const bool comet = at.comet;
    lf.end = std::min(n, saturatingRound<int>(at.head * n));
    // Capped at end, so a tail that has passed the head gives an empty range, not a reversed one.
    lf.start = std::min(lf.end, pointIndex(at.tail * n));
    if (comet) {
        const double c = lf.state[Param::cometLen];
        // With n = 200, cometLen 20, head 1 and cometHead 0.9, from is 180 and the fade is 20 / 40
        // = 0.5.
        const int from = std::max(lf.start, pointIndex(at.cometHead * n));
        lf.cometFrom = from;
        lf.cometFade = std::min(1.0, (lf.end - from) / std::max(1.0, c * n / 100));
    }
    if (!at.penHead || at.head <= 0)
        lf.headAlpha = 0;
    else if (at.head < 1)
        lf.headAlpha = 1;
    else
        lf.headAlpha = comet ? lf.cometFade : 0;
}

int pointCount(const Curve& curve) { return static_cast<int>(std::min<std::size_t>(curve.size(), INT32_MAX)); }

FrameData snapshot(ProjectModel& project, double time, bool screen, bool leaveCurves) {
    FrameData frame;
    frame.background = project.background();
    frame.art = project.artSize();
    frame.frameIndex = saturatingRound<long long>(time * std::max(project.fps(), 1));

    const Modulation mod = modulation(project, time);
    // Without `screen` the look starts from clean, yet modulation offsets still apply to it.
    frame.look = lookWithOffsets(screen ? project.look() : ScreenLook::clean, mod.look);

    const std::vector<LayerPtr>& layers = project.layers();
    // Made in place: a layer's entry is large, and copying each again as the list grows
    // cost more than evaluating it.
    frame.layers.reserve(layers.size());
    for (std::size_t index = 0; index < layers.size(); ++index) {
        LayerModel* layer = layers[index].get();
        if (!layer->visible()) continue;
        LeftCurve at;
        // Hidden layers get no entry, so positions in the frame and in the project can differ:
        // with the first layer hidden, project layer 1 is frame layer 0. The record keeps both.
        at.frameLayer = frame.layers.size();
        LayerFrame& lf = frame.layers.emplace_back();
        lf.state = layer->state(time);
        if (const auto it = mod.layers.find(layer->id()); it != mod.layers.end()) {
            it->forEach([&](Param p, double offset) {
                // A parameter the state does not hold is offset from its built-in default, or from
                // 0 without one. This precedes the colours and the curve, which read the modulated
                // state.
                const double base = lf.state.v.find(p) ? *lf.state.v.find(p) : builtInDefault(p).value_or(0.0);
                const Range lim = paramLimit(p);
                lf.state.set(p, std::min(std::max(base + offset, lim.lo), lim.hi));
            });
        }
        at.projectLayer = index;
        at.id = layer->id();
        at.head = layer->head(time);
        at.tail = layer->tail(time);
        at.comet = layer->comet();
        at.penHead = layer->penHead();
        if (layer->comet()) {
            const double c = lf.state[Param::cometLen];
            // cometLen is a percentage of the clip's length: for a clip from 2 to 6 and cometLen
            // 25, the comet starts where the head was 1 earlier. The floor keeps the span positive
            // for an empty clip.
            const double span = std::max(1e-6, layer->clipEnd() - layer->clipStart());
            at.cometHead = layer->head(time - c / 100 * span);
        }
        lf.colorA = frame.look.tinted(lf.state.colorA);
        lf.colorB = frame.look.tinted(lf.state.colorB);
        lf.colorMode = layer->colorMode();
        lf.clipStart = layer->clipStart();
        lf.clipEnd = layer->clipEnd();
        lf.clipEase = layer->clipEase();
        lf.now = time;
        const Curve* curve = nullptr;
        if (leaveCurves) {
            at.signature = geometrySignature(lf.state);
            curve = layer->cachedCurve(at.signature);
        } else {
            curve = &layer->curve(lf.state);
        }
        if (curve) {
            lf.pts = curve->pts;
            lf.sub = curve->sub;
            placeOnCurve(lf, pointCount(*curve), at);
        } else {
            frame.leftCurves.push_back(at);
            frame.curvesComplete = false;
        }
    }
    return frame;
}

} // namespace

FrameData FrameData::build(ProjectModel& project, double time, bool screen) {
    return snapshot(project, time, screen, false);
}

FrameData FrameData::buildLeavingCurves(ProjectModel& project, double time, bool screen) {
    return snapshot(project, time, screen, true);
}

// Returns false when `stop` left some curve undone. Each record names a different frame layer, so
// the parallel writes need no lock.
bool FrameData::completeCurves(const std::atomic<bool>* stop) {
    if (curvesComplete) return true;
    // Each layer's curve on its own: which thread works out which does not matter.
    parallelFor(static_cast<int>(std::min<std::size_t>(leftCurves.size(), INT32_MAX)), 0, [&](int i) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        LeftCurve& at = leftCurves[static_cast<std::size_t>(i)];
        LayerFrame& lf = layers[at.frameLayer];
        const Curve curve = computeCurve(lf.state);
        lf.pts = curve.pts;
        lf.sub = curve.sub;
        placeOnCurve(lf, pointCount(curve), at);
        at.worked = true;
    });
    curvesComplete = std::all_of(leftCurves.begin(), leftCurves.end(), [](const LeftCurve& at) { return at.worked; });
    return curvesComplete;
}

void FrameData::giveCurvesTo(ProjectModel& project) const {
    const std::vector<LayerPtr>& layers = project.layers();
    for (const LeftCurve& at : leftCurves) {
        // The project may have changed since the snapshot: a curve is dropped when its layer's
        // position is gone or now holds another id.
        if (!at.worked || at.projectLayer >= layers.size() || layers[at.projectLayer]->id() != at.id) continue;
        const LayerFrame& lf = this->layers[at.frameLayer];
        layers[at.projectLayer]->adoptCurve(at.signature, Curve{lf.pts, lf.sub});
    }
}

} // namespace orvane
