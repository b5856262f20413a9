#include "document/LayerContent.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// -0 becomes 0; every other value is unchanged.
double z(double x) { return x + 0.0; }
bool negativeZero(double x) { return x == 0 && std::signbit(x); }

RGBA z(const RGBA& c) { return {z(c.r), z(c.g), z(c.b), z(c.a)}; }

Keyframe z(Keyframe k) {
    k.time = z(k.time);
    k.value = z(k.value);
    if (k.rgba) k.rgba = z(*k.rgba);
    if (k.bez)
        for (double& h : *k.bez) h = z(h);
    return k;
}

template <class T, class F>
ParamMap<T> mapped(const ParamMap<T>& in, F&& f) {
    ParamMap<T> out;
    in.forEach([&](Param p, const T& v) { out.set(p, f(v)); });
    return out;
}

SharedPoints withoutNegativeZeros(const SharedPoints& points) {
    const auto has = std::any_of(points->begin(), points->end(),
                                 [](const Point& p) { return negativeZero(p.x) || negativeZero(p.y); });
    if (!has) return points;
    PointList copy = *points;
    for (Point& p : copy) p = Point{z(p.x), z(p.y)};
    return std::make_shared<const PointList>(std::move(copy));
}

template <class T, class F>
void byParamName(const std::map<std::string, T>& in, F&& f) {
    for (const auto& [key, v] : in)
        if (const auto p = enumFromString<Param>(key)) f(*p, v);
}

bool samePoints(const SharedPoints& a, const SharedPoints& b) { return a == b || *a == *b; }

} // namespace

LayerContent LayerContent::of(const LayerModel& layer) {
    LayerContent c;
    c.id = layer.id();
    c.name = layer.name();
    c.visible = layer.visible();
    c.mode = layer.mode();
    c.stampShape = layer.stampShape();
    c.base = mapped(layer.base(), [](double v) { return z(v); });
    c.colors = mapped(layer.baseColors(), [](const RGBA& v) { return z(v); });
    c.tracks = mapped(layer.tracks(), [](const KeyTrack& keys) {
        KeyTrack out;
        out.reserve(keys.size());
        for (const Keyframe& k : keys) out.push_back(z(k));
        return out;
    });
    c.loopModes = layer.loopModes();
    c.guideType = layer.guideType();
    c.spin = z(layer.spin());
    c.followTangent = layer.followTangent();
    c.decayType = layer.decayType();
    c.path = withoutNegativeZeros(layer.pathPoints());
    c.pathClosed = layer.pathClosed();
    c.pathSmooth = layer.pathSmooth();
    c.colorMode = layer.colorMode();
    c.penHead = layer.penHead();
    c.comet = layer.comet();
    c.clipStart = z(layer.clipStart());
    c.clipEnd = z(layer.clipEnd());
    c.clipEase = layer.clipEase();
    c.dissolve = layer.dissolve();
    c.outStart = z(layer.outStart());
    c.outEnd = z(layer.outEnd());
    return c;
}

LayerContent LayerContent::of(const LayerData& d) {
    LayerContent c;
    c.id = d.id;
    c.name = d.name;
    c.visible = d.visible;
    c.mode = d.mode;
    c.stampShape = d.stampShape;
    byParamName(d.base, [&](Param p, double v) { c.base.set(p, v); });
    byParamName(d.colors, [&](Param p, const RGBA& v) { c.colors.set(p, v); });
    byParamName(d.tracks, [&](Param p, const KeyTrack& v) { c.tracks.set(p, v); });
    byParamName(d.loopModes, [&](Param p, LoopMode v) { c.loopModes.set(p, v); });
    c.guideType = d.guideType;
    c.spin = d.spin;
    c.followTangent = d.followTangent;
    c.decayType = d.decayType;
    PointList path;
    path.reserve(d.path.size());
    for (const auto& entry : d.path)
        if (entry.size() == 2) path.push_back(Point{entry[0], entry[1]});
    c.path = std::make_shared<const PointList>(std::move(path));
    c.pathClosed = d.pathClosed;
    c.pathSmooth = d.pathSmooth;
    c.colorMode = d.colorMode;
    c.penHead = d.penHead;
    c.comet = d.comet;
    c.clipStart = d.clipStart;
    c.clipEnd = d.clipEnd;
    c.clipEase = d.clipEase;
    c.dissolve = d.dissolve;
    c.outStart = d.outStart;
    c.outEnd = d.outEnd;
    return c;
}

bool LayerContent::matches(const LayerModel& l) const {
    return id == l.id() && name == l.name() && visible == l.visible() && mode == l.mode() &&
           stampShape == l.stampShape() && base == l.base() && colors == l.baseColors() && tracks == l.tracks() &&
           loopModes == l.loopModes() && guideType == l.guideType() && spin == l.spin() &&
           followTangent == l.followTangent() && decayType == l.decayType() && samePoints(path, l.pathPoints()) &&
           pathClosed == l.pathClosed() && pathSmooth == l.pathSmooth() && colorMode == l.colorMode() &&
           penHead == l.penHead() && comet == l.comet() && clipStart == l.clipStart() && clipEnd == l.clipEnd() &&
           clipEase == l.clipEase() && dissolve == l.dissolve() && outStart == l.outStart() && outEnd == l.outEnd();
}

std::shared_ptr<LayerModel> makeLayer(const LayerContent& c) {
    auto layer = std::make_shared<LayerModel>(c.id);
    layer->setName(c.name);
    layer->setVisible(c.visible);
    layer->setMode(c.mode);
    layer->setStampShape(c.stampShape);

    // Colours come from `colors` alone.
    ParamMap<double> base = layer->base();
    c.base.forEach([&](Param p, double v) {
        if (!isColor(p)) base.set(p, v);
    });
    layer->setBase(base);

    ParamMap<RGBA> colors = layer->baseColors();
    c.colors.forEach([&](Param p, const RGBA& v) { colors.set(p, v); });
    layer->setBaseColors(colors);

    // An empty track means "not animated".
    ParamMap<KeyTrack> tracks;
    c.tracks.forEach([&](Param p, const KeyTrack& keys) {
        if (!keys.empty()) tracks.set(p, keys);
    });
    layer->setTracks(tracks);
    layer->setLoopModes(c.loopModes);

    layer->setGuideType(c.guideType);
    layer->setSpin(c.spin);
    layer->setFollowTangent(c.followTangent);
    layer->setDecayType(c.decayType);
    layer->setSharedPathPoints(c.path);
    layer->setPathClosed(c.pathClosed);
    layer->setPathSmooth(c.pathSmooth);
    layer->setColorMode(c.colorMode);
    layer->setPenHead(c.penHead);
    layer->setComet(c.comet);
    layer->setClipStart(c.clipStart);
    layer->setClipEnd(c.clipEnd);
    layer->setClipEase(c.clipEase);
    layer->setDissolve(c.dissolve);
    layer->setOutStart(c.outStart);
    layer->setOutEnd(c.outEnd);
    return layer;
}

} // namespace orvane
