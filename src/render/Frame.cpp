#include "Frame.h"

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

} // namespace

FrameData FrameData::build(ProjectModel& project, double time, bool screen) {
    FrameData frame;
    frame.background = project.background();
    frame.art = project.artSize();
    frame.frameIndex = saturatingRound<long long>(time * std::max(project.fps(), 1));

    const Modulation mod = modulation(project, time);
    frame.look = lookWithOffsets(screen ? project.look() : ScreenLook::clean, mod.look);

    for (const LayerPtr& layer : project.layers()) {
        if (!layer->visible()) continue;
        LayerFrame lf;
        lf.state = layer->state(time);
        if (const auto it = mod.layers.find(layer->id()); it != mod.layers.end()) {
            it->forEach([&](Param p, double offset) {
                const double base = lf.state.v.find(p) ? *lf.state.v.find(p) : builtInDefault(p).value_or(0.0);
                const Range lim = paramLimit(p);
                lf.state.set(p, std::min(std::max(base + offset, lim.lo), lim.hi));
            });
        }
        const Curve& curve = layer->curve(lf.state);
        lf.pts = curve.pts;
        lf.sub = curve.sub;
        const int n = static_cast<int>(std::min<std::size_t>(curve.size(), INT32_MAX));
        const double head = layer->head(time);
        const double tail = layer->tail(time);
        lf.end = std::min(n, saturatingRound<int>(head * n));
        lf.start = std::min(lf.end, pointIndex(tail * n));

        if (layer->comet()) {
            const double c = lf.state[Param::cometLen];
            const double span = std::max(1e-6, layer->clipEnd() - layer->clipStart());
            const double h2 = layer->head(time - c / 100 * span);
            const int from = std::max(lf.start, pointIndex(h2 * n));
            lf.cometFrom = from;
            lf.cometFade = std::min(1.0, (lf.end - from) / std::max(1.0, c * n / 100));
        }
        if (!layer->penHead() || head <= 0)
            lf.headAlpha = 0;
        else if (head < 1)
            lf.headAlpha = 1;
        else
            lf.headAlpha = layer->comet() ? lf.cometFade : 0;

        lf.colorA = frame.look.tinted(lf.state.colorA);
        lf.colorB = frame.look.tinted(lf.state.colorB);
        lf.colorMode = layer->colorMode();
        lf.clipStart = layer->clipStart();
        lf.clipEnd = layer->clipEnd();
        lf.clipEase = layer->clipEase();
        lf.now = time;
        frame.layers.push_back(std::move(lf));
    }
    return frame;
}

} // namespace orvane
