/*
 * Turns project and session records into their encoded text by two routes. The encode functions
 * first run a CanonicalWriter straight over the record and return its text when it succeeds. When
 * the writer stops at a value it cannot write, the same record is built as a JsonValue tree by
 * projectToJson or sessionToJson and handed to encodeJson, whose error is returned. The small
 * helpers each build the tree for one kind of record, and layers go through the field list of
 * LayerFields.h. Both routes must agree on keys and on which optional fields are left out.
 */
#include "document/Document.h"

#include "document/CanonicalWriter.h"
#include "document/LayerFields.h"

#include <type_traits>
#include <utility>

namespace orvane {

namespace {

// --- Writing ------------------------------------------------------------------------

std::string utf8(const QString& s) { return s.toStdString(); }

JsonValue idJson(const QUuid& id) { return uuidToText(id); }

// Stores the text from toString, not the enumerator's number.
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

// x comes first: a point at 3, 4 becomes the array [3, 4].
JsonValue pointJson(const Point& p) { return JsonValue::array({p.x, p.y}); }

JsonValue keyJson(const Keyframe& k) {
    JsonValue v = JsonValue::object();
    v["id"] = idJson(k.id);
    v["time"] = k.time;
    v["value"] = k.value;
    v["ease"] = enumJson(k.ease);
    // A key without a colour or handles has no such member at all, rather than a null one.
    if (k.rgba) v["rgba"] = rgbaJson(*k.rgba);
    if (k.bez) {
        JsonValue list = JsonValue::array();
        // The handles are written in their order and however many there are.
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
    // Left out when the link names no layer.
    if (l.layer) v["layer"] = idJson(*l.layer);
    v["param"] = l.param;
    v["amount"] = l.amount;
    return v;
}

// One value of a layer's field or of an entry of its maps, by its type.
template <class T>
JsonValue valueJson(const T& x) {
    // The type must match exactly. Whatever matches no branch ends in enumJson, so a new field
    // type needs its own branch here unless toString accepts it.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>) return x;
    else if constexpr (std::is_same_v<T, QString>) return utf8(x);
    else if constexpr (std::is_same_v<T, QUuid>) return idJson(x);
    else if constexpr (std::is_same_v<T, RGBA>) return rgbaJson(x);
    else if constexpr (std::is_same_v<T, KeyTrack>) {
        JsonValue list = JsonValue::array();
        for (const Keyframe& key : x) list.push_back(keyJson(key));
        return list;
    } else if constexpr (std::is_same_v<T, std::vector<double>>) {
        JsonValue list = JsonValue::array();
        for (double n : x) list.push_back(n);
        return list;
    } else {
        return enumJson(x);
    }
}

JsonValue layerJson(const LayerData& l) {
    JsonValue v = JsonValue::object();
    // The lambda is compiled once per field type, so the field's kind picks its branch at compile
    // time. A field added to the list is written here without a change, as long as valueJson can
    // take its type.
    forEachLayerField([&](const auto& f) {
        using Field = std::remove_cvref_t<decltype(f)>;
        const auto& x = f.of(l);
        if constexpr (Field::kind == LayerFieldKind::paramMap) {
            JsonValue map = JsonValue::object();
            // Keys are copied as they stand, and an empty map still gives an empty object under
            // the field's key.
            for (const auto& [k, entry] : x) map[k] = valueJson(entry);
            v[std::string(f.key)] = std::move(map);
        } else if constexpr (Field::kind == LayerFieldKind::path) {
            JsonValue list = JsonValue::array();
            // Each entry is itself a list of numbers, so a path of two points becomes [[0, 0], [5,
            // 8]].
            for (const auto& entry : x) list.push_back(valueJson(entry));
            v[std::string(f.key)] = std::move(list);
        } else {
            v[std::string(f.key)] = valueJson(x);
        }
    });
    return v;
}

} // namespace

// The order of assignment here is not the order of the text, which has its keys in byte order. A
// member added here must also be added to CanonicalWriter, or the two texts differ.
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
    // Absent and empty differ: no value leaves the key out, while an empty list is written as [],
    // so the distinction survives in the text.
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
    // The project is nested whole, by the same mapping as a project file.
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
    // An eighth more than the last size leaves room for growth: the first call on a thread
    // reserves 65536 + 8192 = 73728 bytes.
    w.out.reserve(lastSize + lastSize / 8);
    w.project(p);
    if (w.ok) {
        // The size is taken before the text is moved out, and only after a success, so a text cut
        // short never lowers the next reservation.
        lastSize = w.out.size();
        return {std::move(w.out), {}};
    }
    // Rare: let the general writer say where the value is that cannot be written.
    JsonEncoded e = encodeJson(projectToJson(p), JsonStyle::pretty);
    // Should the general writer succeed where the first one failed, its text is dropped for a
    // plain error, so a failed write is never reported as a success.
    if (e.ok()) e = {{}, "the project cannot be encoded"};
    return e;
}

// Drops the error message; a caller that needs the reason uses encodeProjectChecked.
std::string encodeProject(const ProjectData& p) { return encodeProjectChecked(p).text; }

JsonEncoded encodeSession(const SessionData& s) {
    CanonicalWriter w(JsonStyle::compact);
    w.session(s);
    // The text counts only while ok holds, since the writer stops partway at a bad value. The
    // fallback below then runs in the same compact style.
    if (w.ok) return {std::move(w.out), {}};
    JsonEncoded e = encodeJson(sessionToJson(s), JsonStyle::compact);
    if (e.ok()) e = {{}, "the session cannot be encoded"};
    return e;
}

} // namespace orvane
