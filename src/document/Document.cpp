#include "document/Document.h"

#include "document/CanonicalWriter.h"

#include <utility>

namespace orvane {

namespace {

// --- Writing ------------------------------------------------------------------------

std::string utf8(const QString& s) { return s.toStdString(); }

JsonValue idJson(const QUuid& id) { return uuidToText(id); }

template <class E>
JsonValue enumJson(E e) {
    return std::string(toString(e));
}

JsonValue rgbaJson(const RGBA& c) {
    JsonValue v = JsonValue::object();
    v["r"] = c.r;
    v["g"] = c.g;
    v["b"] = c.b;
    v["a"] = c.a;
    return v;
}

JsonValue pointJson(const Point& p) { return JsonValue::array({p.x, p.y}); }

JsonValue keyJson(const Keyframe& k) {
    JsonValue v = JsonValue::object();
    v["id"] = idJson(k.id);
    v["time"] = k.time;
    v["value"] = k.value;
    v["ease"] = enumJson(k.ease);
    if (k.rgba) v["rgba"] = rgbaJson(*k.rgba);
    if (k.bez) {
        JsonValue list = JsonValue::array();
        for (double h : *k.bez) list.push_back(h);
        v["bez"] = std::move(list);
    }
    return v;
}

JsonValue markerJson(const Marker& m) {
    JsonValue v = JsonValue::object();
    v["id"] = idJson(m.id);
    v["time"] = m.time;
    return v;
}

JsonValue lookJson(const ScreenLook& l) {
    JsonValue v = JsonValue::object();
    v["on"] = l.on;
    v["glow"] = l.glow;
    v["glowSize"] = l.glowSize;
    v["core"] = l.core;
    v["afterglow"] = l.afterglow;
    v["fadeTo"] = l.fadeTo;
    v["grain"] = l.grain;
    v["grainSize"] = l.grainSize;
    v["scanlines"] = l.scanlines;
    v["vignette"] = l.vignette;
    v["curve"] = l.curve;
    v["flicker"] = l.flicker;
    v["tint"] = enumJson(l.tint);
    v["tintAmount"] = l.tintAmount;
    return v;
}

JsonValue bandJson(const AudioBand& b) {
    JsonValue v = JsonValue::object();
    v["id"] = idJson(b.id);
    v["name"] = utf8(b.name);
    v["low"] = b.low;
    v["high"] = b.high;
    v["gain"] = b.gain;
    v["floor"] = b.floor;
    v["attack"] = b.attack;
    v["release"] = b.release;
    return v;
}

JsonValue linkJson(const AudioLink& l) {
    JsonValue v = JsonValue::object();
    v["id"] = idJson(l.id);
    v["band"] = idJson(l.band);
    if (l.layer) v["layer"] = idJson(*l.layer);
    v["param"] = l.param;
    v["amount"] = l.amount;
    return v;
}

JsonValue layerJson(const LayerData& l) {
    JsonValue v = JsonValue::object();
    v["id"] = idJson(l.id);
    v["name"] = utf8(l.name);
    v["visible"] = l.visible;
    v["mode"] = enumJson(l.mode);
    v["stampShape"] = enumJson(l.stampShape);
    JsonValue base = JsonValue::object();
    for (const auto& [k, x] : l.base) base[k] = x;
    v["base"] = std::move(base);
    JsonValue colors = JsonValue::object();
    for (const auto& [k, c] : l.colors) colors[k] = rgbaJson(c);
    v["colors"] = std::move(colors);
    JsonValue tracks = JsonValue::object();
    for (const auto& [k, keys] : l.tracks) {
        JsonValue list = JsonValue::array();
        for (const Keyframe& key : keys) list.push_back(keyJson(key));
        tracks[k] = std::move(list);
    }
    v["tracks"] = std::move(tracks);
    JsonValue loops = JsonValue::object();
    for (const auto& [k, m] : l.loopModes) loops[k] = enumJson(m);
    v["loopModes"] = std::move(loops);
    v["guideType"] = enumJson(l.guideType);
    v["spin"] = l.spin;
    v["followTangent"] = l.followTangent;
    v["decayType"] = enumJson(l.decayType);
    JsonValue path = JsonValue::array();
    for (const auto& entry : l.path) {
        JsonValue e = JsonValue::array();
        for (double x : entry) e.push_back(x);
        path.push_back(std::move(e));
    }
    v["path"] = std::move(path);
    v["pathClosed"] = l.pathClosed;
    v["pathSmooth"] = l.pathSmooth;
    v["colorMode"] = enumJson(l.colorMode);
    v["penHead"] = l.penHead;
    v["comet"] = l.comet;
    v["clipStart"] = l.clipStart;
    v["clipEnd"] = l.clipEnd;
    v["clipEase"] = enumJson(l.clipEase);
    v["dissolve"] = l.dissolve;
    v["outStart"] = l.outStart;
    v["outEnd"] = l.outEnd;
    return v;
}

} // namespace

JsonValue projectToJson(const ProjectData& p) {
    JsonValue v = JsonValue::object();
    v["version"] = p.version;
    v["duration"] = p.duration;
    v["loop"] = p.loop;
    JsonValue markers = JsonValue::array();
    for (const Marker& m : p.markers) markers.push_back(markerJson(m));
    v["markers"] = std::move(markers);
    v["exportResolution"] = p.exportResolution;
    v["exportFPS"] = p.exportFPS;
    v["exportProRes"] = p.exportProRes;
    if (p.audioPath) v["audioPath"] = utf8(*p.audioPath);
    JsonValue layers = JsonValue::array();
    for (const LayerData& l : p.layers) layers.push_back(layerJson(l));
    v["layers"] = std::move(layers);
    if (p.canvasW) v["canvasW"] = *p.canvasW;
    if (p.canvasH) v["canvasH"] = *p.canvasH;
    if (p.background) v["background"] = rgbaJson(*p.background);
    if (p.look) v["look"] = lookJson(*p.look);
    if (p.exportScale) v["exportScale"] = *p.exportScale;
    if (p.exportCodec) v["exportCodec"] = enumJson(*p.exportCodec);
    if (p.bands) {
        JsonValue list = JsonValue::array();
        for (const AudioBand& b : *p.bands) list.push_back(bandJson(b));
        v["bands"] = std::move(list);
    }
    if (p.links) {
        JsonValue list = JsonValue::array();
        for (const AudioLink& l : *p.links) list.push_back(linkJson(l));
        v["links"] = std::move(list);
    }
    if (p.nodePositions) {
        JsonValue map = JsonValue::object();
        for (const auto& [k, pt] : *p.nodePositions) map[k] = pointJson(pt);
        v["nodePositions"] = std::move(map);
    }
    if (p.audioOffset) v["audioOffset"] = *p.audioOffset;
    return v;
}

JsonValue sessionToJson(const SessionData& s) {
    JsonValue v = JsonValue::object();
    v["project"] = projectToJson(s.project);
    if (s.filePath) v["filePath"] = utf8(*s.filePath);
    v["dirty"] = s.dirty;
    v["time"] = s.time;
    return v;
}

JsonEncoded encodeProjectChecked(const ProjectData& p) {
    // Projects change little between encodings: start with room for the last one.
    static thread_local std::size_t lastSize = 1 << 16;
    CanonicalWriter w(JsonStyle::pretty);
    w.out.reserve(lastSize + lastSize / 8);
    w.project(p);
    if (w.ok) {
        lastSize = w.out.size();
        return {std::move(w.out), {}};
    }
    // Rare: let the general writer say where the value is that cannot be written.
    JsonEncoded e = encodeJson(projectToJson(p), JsonStyle::pretty);
    if (e.ok()) e = {{}, "the project cannot be encoded"};
    return e;
}

std::string encodeProject(const ProjectData& p) { return encodeProjectChecked(p).text; }

JsonEncoded encodeSession(const SessionData& s) {
    CanonicalWriter w(JsonStyle::compact);
    w.session(s);
    if (w.ok) return {std::move(w.out), {}};
    JsonEncoded e = encodeJson(sessionToJson(s), JsonStyle::compact);
    if (e.ok()) e = {{}, "the session cannot be encoded"};
    return e;
}

} // namespace orvane
