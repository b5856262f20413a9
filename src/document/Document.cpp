#include "document/Document.h"

#include "document/FileIO.h"

#include <charconv>
#include <cmath>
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

// The canonical text written straight from the records, without building a JSON value
// first: the housekeeping step encodes the whole project several times a second. It
// gives exactly the bytes of encodeJson(projectToJson(...)) (a test holds the two
// together): keys in byte order (each record's keys are listed here in that order),
// the same layout, numbers and escapes. It stops at the first value it cannot write;
// the caller then asks the general writer where that value is.
class RecordWriter {
public:
    explicit RecordWriter(JsonStyle style) : pretty_(style == JsonStyle::pretty) {}

    std::string out;
    bool ok = true;

    void project(const ProjectData& p) {
        begin('{');
        if (p.audioOffset) number(key("audioOffset"), *p.audioOffset);
        if (p.audioPath) text(key("audioPath"), p.audioPath->toStdString());
        if (p.background) rgba(key("background"), *p.background);
        if (p.bands) list(key("bands"), *p.bands, [this](const AudioBand& b) { band(b); });
        if (p.canvasH) integer(key("canvasH"), *p.canvasH);
        if (p.canvasW) integer(key("canvasW"), *p.canvasW);
        number(key("duration"), p.duration);
        if (p.exportCodec) name(key("exportCodec"), toString(*p.exportCodec));
        integer(key("exportFPS"), p.exportFPS);
        boolean(key("exportProRes"), p.exportProRes);
        integer(key("exportResolution"), p.exportResolution);
        if (p.exportScale) number(key("exportScale"), *p.exportScale);
        list(key("layers"), p.layers, [this](const LayerData& l) { layer(l); });
        if (p.links) list(key("links"), *p.links, [this](const AudioLink& l) { link(l); });
        if (p.look) look(key("look"), *p.look);
        boolean(key("loop"), p.loop);
        list(key("markers"), p.markers, [this](const Marker& m) {
            begin('{');
            identifier(key("id"), m.id);
            number(key("time"), m.time);
            end('}');
        });
        if (p.nodePositions) {
            key("nodePositions");
            map(*p.nodePositions, [this](const Point& pt) {
                out += '[';
                number(pt.x);
                out += pretty_ ? ", " : ",";
                number(pt.y);
                out += ']';
            });
        }
        integer(key("version"), p.version);
        end('}');
    }

    void session(const SessionData& s) {
        begin('{');
        boolean(key("dirty"), s.dirty);
        if (s.filePath) text(key("filePath"), s.filePath->toStdString());
        key("project");
        project(s.project);
        number(key("time"), s.time);
        end('}');
    }

private:
    // Open containers: whether each has had a member yet.
    std::vector<char> open_;
    bool pretty_;

    void newline() {
        if (!pretty_) return;
        // A newline and the indentation of up to 31 levels in one append.
        static const std::string lines = "\n" + std::string(62, ' ');
        const std::size_t indent = open_.size() * 2;
        if (indent < lines.size()) {
            out.append(lines.data(), indent + 1);
        } else {
            out += '\n';
            out.append(indent, ' ');
        }
    }
    void begin(char c) {
        out += c;
        open_.push_back(false);
    }
    void end(char c) {
        const bool any = open_.back();
        open_.pop_back();
        if (any) newline();
        out += c;
    }
    // Starts the next member or element of the innermost container.
    void item() {
        if (open_.back()) out += ',';
        open_.back() = true;
        newline();
    }
    int key(std::string_view k) {
        item();
        out += '"';
        out += k;
        out += pretty_ ? "\" : " : "\":";
        return 0;
    }
    void quotedKey(const std::string& k) {
        item();
        if (!appendString(k)) return;
        out += pretty_ ? " : " : ":";
    }
    bool appendString(const std::string& s) {
        bool plain = true;
        for (const char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
                plain = false;
                break;
            }
        }
        if (plain) {
            out += '"';
            out += s;
            out += '"';
            return true;
        }
        // Escapes and the UTF-8 check are the general writer's.
        const JsonEncoded e = encodeJson(JsonValue(s), JsonStyle::compact);
        if (!e.ok()) {
            ok = false;
            return false;
        }
        out += e.text;
        return true;
    }
    void number(double x) {
        if (!std::isfinite(x)) {
            ok = false;
            out += '0';
            return;
        }
        if (x == 0) x = 0.0;
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, x);
        out.append(buf, r.ptr);
    }
    void number(int, double x) { number(x); }
    void integer(int, std::int64_t x) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, x);
        out.append(buf, r.ptr);
    }
    void boolean(int, bool b) { out += b ? "true" : "false"; }
    void name(int, std::string_view s) {
        out += '"';
        out += s;
        out += '"';
    }
    void text(int, const std::string& s) { appendString(s); }
    // The same text as uuidToText, without going through QString.
    void identifier(int, const QUuid& id) {
        static constexpr char hex[] = "0123456789ABCDEF";
        char buf[38];
        char* p = buf;
        *p++ = '"';
        const auto put = [&p](std::uint64_t v, int digits) {
            for (int i = digits - 1; i >= 0; --i) *p++ = hex[(v >> (4 * i)) & 0xF];
        };
        put(id.data1, 8);
        *p++ = '-';
        put(id.data2, 4);
        *p++ = '-';
        put(id.data3, 4);
        *p++ = '-';
        put((std::uint64_t{id.data4[0]} << 8) | id.data4[1], 4);
        *p++ = '-';
        for (int i = 2; i < 8; ++i) put(id.data4[i], 2);
        *p++ = '"';
        out.append(buf, p);
    }
    void rgba(int, const RGBA& c) {
        begin('{');
        number(key("a"), c.a);
        number(key("b"), c.b);
        number(key("g"), c.g);
        number(key("r"), c.r);
        end('}');
    }
    template <class T, class F>
    void list(int, const std::vector<T>& items, F&& f) {
        begin('[');
        for (const T& x : items) {
            item();
            f(x);
        }
        end(']');
    }
    template <class T, class F>
    void map(const std::map<std::string, T>& entries, F&& f) {
        begin('{');
        for (const auto& [k, v] : entries) {
            quotedKey(k);
            f(v);
        }
        end('}');
    }
    // On one line, as the general writer lays out a list of numbers.
    void numbers(const std::vector<double>& xs) {
        out += '[';
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (i != 0) out += pretty_ ? ", " : ",";
            number(xs[i]);
        }
        out += ']';
    }
    void look(int, const ScreenLook& l) {
        begin('{');
        number(key("afterglow"), l.afterglow);
        number(key("core"), l.core);
        number(key("curve"), l.curve);
        number(key("fadeTo"), l.fadeTo);
        number(key("flicker"), l.flicker);
        number(key("glow"), l.glow);
        number(key("glowSize"), l.glowSize);
        number(key("grain"), l.grain);
        number(key("grainSize"), l.grainSize);
        boolean(key("on"), l.on);
        number(key("scanlines"), l.scanlines);
        name(key("tint"), toString(l.tint));
        number(key("tintAmount"), l.tintAmount);
        number(key("vignette"), l.vignette);
        end('}');
    }
    void band(const AudioBand& b) {
        begin('{');
        number(key("attack"), b.attack);
        number(key("floor"), b.floor);
        number(key("gain"), b.gain);
        number(key("high"), b.high);
        identifier(key("id"), b.id);
        number(key("low"), b.low);
        text(key("name"), b.name.toStdString());
        number(key("release"), b.release);
        end('}');
    }
    void link(const AudioLink& l) {
        begin('{');
        number(key("amount"), l.amount);
        identifier(key("band"), l.band);
        identifier(key("id"), l.id);
        if (l.layer) identifier(key("layer"), *l.layer);
        text(key("param"), l.param);
        end('}');
    }
    void keyframe(const Keyframe& k) {
        begin('{');
        if (k.bez) {
            key("bez");
            numbers(*k.bez);
        }
        name(key("ease"), toString(k.ease));
        identifier(key("id"), k.id);
        if (k.rgba) rgba(key("rgba"), *k.rgba);
        number(key("time"), k.time);
        number(key("value"), k.value);
        end('}');
    }
    void layer(const LayerData& l) {
        begin('{');
        key("base");
        map(l.base, [this](double x) { number(x); });
        name(key("clipEase"), toString(l.clipEase));
        number(key("clipEnd"), l.clipEnd);
        number(key("clipStart"), l.clipStart);
        name(key("colorMode"), toString(l.colorMode));
        key("colors");
        map(l.colors, [this](const RGBA& c) { rgba(0, c); });
        boolean(key("comet"), l.comet);
        name(key("decayType"), toString(l.decayType));
        boolean(key("dissolve"), l.dissolve);
        boolean(key("followTangent"), l.followTangent);
        name(key("guideType"), toString(l.guideType));
        identifier(key("id"), l.id);
        key("loopModes");
        map(l.loopModes, [this](LoopMode m) { name(0, toString(m)); });
        name(key("mode"), toString(l.mode));
        text(key("name"), l.name.toStdString());
        number(key("outEnd"), l.outEnd);
        number(key("outStart"), l.outStart);
        list(key("path"), l.path, [this](const std::vector<double>& e) { numbers(e); });
        boolean(key("pathClosed"), l.pathClosed);
        boolean(key("pathSmooth"), l.pathSmooth);
        boolean(key("penHead"), l.penHead);
        number(key("spin"), l.spin);
        name(key("stampShape"), toString(l.stampShape));
        key("tracks");
        map(l.tracks, [this](const KeyTrack& keys) {
            list(0, keys, [this](const Keyframe& k) { keyframe(k); });
        });
        boolean(key("visible"), l.visible);
        end('}');
    }
};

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
    RecordWriter w(JsonStyle::pretty);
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
    RecordWriter w(JsonStyle::compact);
    w.session(s);
    if (w.ok) return {std::move(w.out), {}};
    JsonEncoded e = encodeJson(sessionToJson(s), JsonStyle::compact);
    if (e.ok()) e = {{}, "the session cannot be encoded"};
    return e;
}

} // namespace orvane
