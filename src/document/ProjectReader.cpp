// Decoding of project and session texts in one pass (JsonReader): the text is checked as
// it is read straight into the records. So the memory a file takes is that of its
// records, not that of a tree of its text, whatever it holds. A fault of the text is
// worded by validateJson, and wins over a fault of form, as if the text had been checked
// first.
#include "document/Document.h"

#include "document/CanonicalWriter.h"
#include "document/FileIO.h"
#include "document/JsonReader.h"
#include "document/LayerContent.h"
#include "document/LayerFields.h"
#include "document/ProjectText.h"

#include <array>
#include <bitset>
#include <type_traits>
#include <utility>

namespace orvane {

namespace {

// The keys of one record in the record's order, and which must be present. Presence is
// checked when the object ends, in this order, so the first missing key is named.
template <std::size_t N>
struct Keys {
    std::array<std::string_view, N> names;
    std::bitset<N> required;

    std::size_t find(std::string_view key) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == key) return i;
        return N;
    }
};

// Reads one record's object: `read(index)` reads the value of a known key that is not
// null. Unknown keys are skipped; null reads as absent (the caller's `clear(index)`
// resets an optional field to no value), and is refused for a required key. Neither is
// what the writer writes. Returns where the object stands in the text.
template <std::size_t N, class Read, class Clear>
std::pair<std::size_t, std::size_t> record(JsonReader& in, const Keys<N>& keys, Read&& read, Clear&& clear) {
    std::bitset<N> seen;
    const auto span = in.object([&](std::string_view key) {
        const std::size_t i = keys.find(key);
        if (i == N) {
            in.skip();
            return;
        }
        if (in.atNull()) {
            if (keys.required[i]) in.fail("required key is null");
            seen.reset(i);
            clear(i);
            return;
        }
        read(i);
        seen.set(i);
    });
    for (std::size_t i = 0; i < N; ++i)
        if (keys.required[i] && !seen[i]) throw JsonDecodeError(in.childPath(keys.names[i]), "required key is missing");
    return span;
}

template <std::size_t N, class Read>
std::pair<std::size_t, std::size_t> record(JsonReader& in, const Keys<N>& keys, Read&& read) {
    return record(in, keys, std::forward<Read>(read), [](std::size_t) {});
}

template <std::size_t N>
constexpr std::bitset<N> all() {
    return std::bitset<N>().set();
}

RGBA rgbaFrom(JsonReader& in) {
    static const Keys<4> keys{{"r", "g", "b", "a"}, all<4>()};
    RGBA c;
    record(in, keys, [&](std::size_t i) {
        const double v = in.number();
        switch (i) {
        case 0: c.r = v; break;
        case 1: c.g = v; break;
        case 2: c.b = v; break;
        default: c.a = v; break;
        }
    });
    return c;
}

std::vector<double> numbersFrom(JsonReader& in, std::size_t maxCount) {
    std::vector<double> out;
    in.list(maxCount, [&](std::size_t) { out.push_back(in.number()); });
    return out;
}

Keyframe keyFrom(JsonReader& in) {
    static const Keys<6> keys{{"id", "time", "value", "ease", "rgba", "bez"}, std::bitset<6>("001111")};
    Keyframe k;
    record(
        in, keys,
        [&](std::size_t i) {
            switch (i) {
            case 0: k.id = in.identifier(); break;
            case 1: k.time = in.number(); break;
            case 2: k.value = in.number(); break;
            case 3: k.ease = in.enumeration<Ease>(); break;
            case 4: k.rgba = rgbaFrom(in); break;
            default: k.bez = numbersFrom(in, kMaxFileHandles); break;
            }
        },
        [&](std::size_t i) {
            if (i == 4) k.rgba.reset();
            if (i == 5) k.bez.reset();
        });
    return k;
}

Marker markerFrom(JsonReader& in) {
    static const Keys<2> keys{{"id", "time"}, all<2>()};
    Marker m;
    record(in, keys, [&](std::size_t i) {
        if (i == 0) m.id = in.identifier();
        else m.time = in.number();
    });
    return m;
}

ScreenLook lookFrom(JsonReader& in) {
    static const Keys<14> keys{{"on", "glow", "glowSize", "core", "afterglow", "fadeTo", "grain", "grainSize",
                                "scanlines", "vignette", "curve", "flicker", "tint", "tintAmount"},
                               all<14>()};
    ScreenLook l;
    double* const numbers[] = {&l.glow,  &l.glowSize,  &l.core,     &l.afterglow, &l.fadeTo, &l.grain,
                               &l.grainSize, &l.scanlines, &l.vignette, &l.curve,     &l.flicker};
    record(in, keys, [&](std::size_t i) {
        if (i == 0) l.on = in.boolean();
        else if (i == 12) l.tint = in.enumeration<PhosphorTint>();
        else if (i == 13) l.tintAmount = in.number();
        else *numbers[i - 1] = in.number();
    });
    return l;
}

AudioBand bandFrom(JsonReader& in) {
    static const Keys<8> keys{{"id", "name", "low", "high", "gain", "floor", "attack", "release"}, all<8>()};
    AudioBand b;
    double* const numbers[] = {&b.low, &b.high, &b.gain, &b.floor, &b.attack, &b.release};
    record(in, keys, [&](std::size_t i) {
        if (i == 0) b.id = in.identifier();
        else if (i == 1) b.name = in.text();
        else *numbers[i - 2] = in.number();
    });
    return b;
}

AudioLink linkFrom(JsonReader& in) {
    static const Keys<5> keys{{"id", "band", "layer", "param", "amount"}, std::bitset<5>("11011")};
    AudioLink l;
    record(
        in, keys,
        [&](std::size_t i) {
            switch (i) {
            case 0: l.id = in.identifier(); break;
            case 1: l.band = in.identifier(); break;
            case 2: l.layer = in.identifier(); break;
            case 3: l.param = in.string(); break;
            default: l.amount = in.number(); break;
            }
        },
        [&](std::size_t i) {
            if (i == 2) l.layer.reset();
        });
    return l;
}

// A map's values may not be null: `f` reads each one, after `nullProblem` is ruled out.
template <class T, class F>
std::map<std::string, T> mapFrom(JsonReader& in, std::size_t maxCount, const char* nullProblem, F&& f) {
    std::map<std::string, T> out;
    in.object(
        [&](std::string_view key) {
            if (in.atNull()) in.fail(nullProblem);
            T value = f();
            out.insert_or_assign(std::string(key), std::move(value));
        },
        maxCount);
    return out;
}

// A list's elements may not be null either.
template <class T, class F>
std::vector<T> listFrom(JsonReader& in, std::size_t maxCount, const char* nullProblem, F&& f) {
    std::vector<T> out;
    in.list(maxCount, [&](std::size_t) {
        if (in.atNull()) in.fail(nullProblem);
        out.push_back(f());
    });
    return out;
}

template <class T>
std::vector<T> recordsFrom(JsonReader& in, std::size_t maxCount, T (*f)(JsonReader&)) {
    return listFrom<T>(in, maxCount, "expected an object, found null", [&] { return f(in); });
}

// One value of a layer's field or of one entry of its parameter maps, by its type.
template <class T>
T valueFrom(JsonReader& in) {
    if constexpr (std::is_same_v<T, bool>) return in.boolean();
    else if constexpr (std::is_same_v<T, double>) return in.number();
    else if constexpr (std::is_same_v<T, QString>) return in.text();
    else if constexpr (std::is_same_v<T, RGBA>) return rgbaFrom(in);
    else if constexpr (std::is_same_v<T, KeyTrack>) return recordsFrom<Keyframe>(in, kMaxFileKeysPerTrack, keyFrom);
    else return in.enumeration<T>();
}

// What an entry of a parameter map that is null is refused with.
template <class T>
const char* nullEntryProblem() {
    if constexpr (std::is_same_v<T, double>) return "expected a number, found null";
    else if constexpr (std::is_same_v<T, RGBA>) return "expected an object, found null";
    else if constexpr (std::is_same_v<T, KeyTrack>) return "expected a list, found null";
    else return "expected a string, found null";
}

// `textSpan` gets where a text field (the name) stands in the text.
template <class Field>
void readLayerField(JsonReader& in, const Field& f, LayerData& l, JsonReader::StringSpan* textSpan) {
    auto& out = f.of(l);
    using T = std::remove_cvref_t<decltype(out)>;
    if constexpr (Field::kind == LayerFieldKind::identity) {
        out = in.identifier();
    } else if constexpr (std::is_same_v<T, QString>) {
        out = in.text(textSpan);
    } else if constexpr (Field::kind == LayerFieldKind::paramMap) {
        using V = typename T::mapped_type;
        out = mapFrom<V>(in, kMaxFileParamEntries, nullEntryProblem<V>(), [&] { return valueFrom<V>(in); });
    } else if constexpr (Field::kind == LayerFieldKind::path) {
        // Entries of another length than two are kept here; applying drops them.
        out = listFrom<std::vector<double>>(in, kMaxFilePathPoints, "expected a list, found null",
                                            [&] { return numbersFrom(in, kMaxFilePointNumbers); });
    } else {
        out = valueFrom<T>(in);
    }
}

// What a new layer holds: what applying a record fills in where the record has nothing.
const LayerContent& newLayer() {
    static const LayerContent content = LayerContent::of(LayerModel(QUuid()));
    return content;
}

// True when applying the layer record makes a layer whose record is this one again: in
// each parameter map only parameter names, no entry that applying drops (a colour among
// the base values, an empty track) and every entry a new layer has (every base value,
// both colours); every path entry a point.
bool appliesUnchanged(const LayerData& l) {
    bool unchanged = true;
    forEachLayerField([&](const auto& f) {
        using Field = std::remove_cvref_t<decltype(f)>;
        if (!unchanged) return;
        if constexpr (Field::kind == LayerFieldKind::paramMap) {
            const auto& entries = f.of(l);
            for (const auto& [key, v] : entries) {
                const auto p = enumFromString<Param>(key);
                if (!p || !f.keep(*p, v)) unchanged = false;
            }
            f.of(newLayer()).forEach([&](Param p, const auto&) {
                if (!entries.contains(std::string(toString(p)))) unchanged = false;
            });
        } else if constexpr (Field::kind == LayerFieldKind::path) {
            for (const auto& entry : f.of(l))
                if (entry.size() != 2) unchanged = false;
        }
    });
    return unchanged;
}

// The layers of a project file stand at this depth (the file's object, its list of
// layers, the layer).
constexpr int kLayerDepth = 2;

// Where a layer stands in the text, and its name in it.
struct LayerSpans {
    LayerTextSpan layer;
    JsonReader::StringSpan name;
};

LayerData layerFrom(JsonReader& in, LayerSpans* spans) {
    static const Keys<kLayerFieldCount> keys{kLayerFieldKeys, all<kLayerFieldCount>()};
    LayerData l;
    const bool depthFits = in.depth() == kLayerDepth;
    JsonReader::StringSpan name;
    const auto [begin, end] = record(in, keys, [&](std::size_t i) {
        withLayerField(i, [&](const auto& f) { readLayerField(in, f, l, &name); });
    });
    // Whether the text is laid out as the writer lays it out is asked once the whole file
    // has read (readProjectFileText).
    if (spans) *spans = {{begin, end, depthFits && appliesUnchanged(l), nullptr, nullptr}, name};
    return l;
}

ProjectData projectFrom(JsonReader& in, std::vector<LayerSpans>* spans) {
    static const Keys<19> keys{{"version", "duration", "loop", "markers", "exportResolution", "exportFPS",
                                "exportProRes", "audioPath", "layers", "canvasW", "canvasH", "background", "look",
                                "exportScale", "exportCodec", "bands", "links", "nodePositions", "audioOffset"},
                               std::bitset<19>("0000000000101111111")};
    ProjectData d;
    const auto layers = [&] {
        if (spans) spans->clear();
        return listFrom<LayerData>(in, kMaxFileLayers, "expected an object, found null", [&] {
            LayerSpans span;
            LayerData l = layerFrom(in, spans ? &span : nullptr);
            if (spans) spans->push_back(span);
            return l;
        });
    };
    record(
        in, keys,
        [&](std::size_t i) {
            switch (i) {
            case 0: d.version = in.integer(); break;
            case 1: d.duration = in.number(); break;
            case 2: d.loop = in.boolean(); break;
            case 3: d.markers = recordsFrom<Marker>(in, kMaxFileMarkers, markerFrom); break;
            case 4: d.exportResolution = in.integer(); break;
            case 5: d.exportFPS = in.integer(); break;
            case 6: d.exportProRes = in.boolean(); break;
            case 7: d.audioPath = in.text(); break;
            case 8: d.layers = layers(); break;
            case 9: d.canvasW = in.integer(); break;
            case 10: d.canvasH = in.integer(); break;
            case 11: d.background = rgbaFrom(in); break;
            case 12: d.look = lookFrom(in); break;
            case 13: d.exportScale = in.number(); break;
            case 14: d.exportCodec = in.enumeration<VideoCodec>(); break;
            case 15: d.bands = recordsFrom<AudioBand>(in, kMaxFileBands, bandFrom); break;
            case 16: d.links = recordsFrom<AudioLink>(in, kMaxFileLinks, linkFrom); break;
            case 17:
                d.nodePositions = mapFrom<Point>(in, kMaxFileNodePositions,
                                                 "expected a point (a list of two numbers), found null",
                                                 [&] { return in.point(); });
                break;
            default: d.audioOffset = in.number(); break;
            }
        },
        [&](std::size_t i) {
            switch (i) {
            case 7: d.audioPath.reset(); break;
            case 9: d.canvasW.reset(); break;
            case 10: d.canvasH.reset(); break;
            case 11: d.background.reset(); break;
            case 12: d.look.reset(); break;
            case 13: d.exportScale.reset(); break;
            case 14: d.exportCodec.reset(); break;
            case 15: d.bands.reset(); break;
            case 16: d.links.reset(); break;
            case 17: d.nodePositions.reset(); break;
            case 18: d.audioOffset.reset(); break;
            default: break;
            }
        });
    return d;
}

SessionData sessionFrom(JsonReader& in) {
    static const Keys<4> keys{{"project", "filePath", "dirty", "time"}, std::bitset<4>("1101")};
    SessionData s;
    record(
        in, keys,
        [&](std::size_t i) {
            switch (i) {
            case 0: s.project = projectFrom(in, nullptr); break;
            case 1: s.filePath = in.text(); break;
            case 2: s.dirty = in.boolean(); break;
            default: s.time = in.number(); break;
            }
        },
        [&](std::size_t i) {
            if (i == 1) s.filePath.reset();
        });
    return s;
}

// Some editors start a UTF-8 text with a byte-order mark; it is not part of the JSON.
std::size_t byteOrderMark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

// Decodes `text` of at most `limit` bytes; a reading given up through `cancel` throws
// JsonReadCancelled.
template <class T, class Map>
JsonDecoded<T> decodeText(std::string_view text, std::size_t limit, Map&& map,
                          const std::atomic<bool>* cancel = nullptr) {
    text.remove_prefix(byteOrderMark(text));
    JsonDecoded<T> out;
    if (text.size() > limit) {
        out.error = validateJson(text, limit);
        return out;
    }
    try {
        JsonReader in(text);
        in.setCancel(cancel);
        out.value.emplace(map(in));
        in.finish();
    } catch (const JsonSyntaxError&) {
        out.value.reset();
        out.error = validateJson(text, limit);
        if (out.error.empty()) out.error = "not valid JSON";
    } catch (const JsonDecodeError& e) {
        out.value.reset();
        // A fault of the text anywhere wins, as if the whole text had been checked first.
        out.error = validateJson(text, limit);
        if (out.error.empty()) out.error = jsonErrorText(e);
    }
    return out;
}

template <class T, class Map>
JsonDecoded<T> readFile(const QString& path, Map&& map) {
    QByteArray bytes;
    std::string error;
    if (!readFileBounded(path, projectTextLimit(), bytes, &error)) return {std::nullopt, error};
    return decodeText<T>(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                         projectTextLimit(), std::forward<Map>(map));
}

std::size_t& textLimitSlot() {
    static std::size_t limit = kMaxProjectFileBytes;
    return limit;
}

} // namespace

std::size_t projectTextLimit() { return textLimitSlot(); }

void setProjectTextLimit(std::size_t bytes) { textLimitSlot() = bytes == 0 ? kMaxProjectFileBytes : bytes; }

JsonDecoded<ProjectData> decodeProject(std::string_view text) {
    return decodeText<ProjectData>(text, projectTextLimit(), [](JsonReader& in) { return projectFrom(in, nullptr); });
}

JsonDecoded<SessionData> decodeSession(std::string_view text) {
    return decodeText<SessionData>(text, projectTextLimit(), sessionFrom);
}

JsonDecoded<ProjectData> readProjectFile(const QString& path) {
    return readFile<ProjectData>(path, [](JsonReader& in) { return projectFrom(in, nullptr); });
}

JsonDecoded<SessionData> readSessionFile(const QString& path) { return readFile<SessionData>(path, sessionFrom); }

JsonDecoded<ProjectFileText> readProjectFileText(const QString& path) {
    return readProjectFileText(path, projectTextLimit(), nullptr);
}

JsonDecoded<ProjectFileText> readProjectFileText(const QString& path, std::size_t limit,
                                                 const std::atomic<bool>* cancel) {
    JsonDecoded<ProjectFileText> out;
    BoundedRead file = readBounded(path, limit, cancel);
    if (!file.ok()) {
        out.error = std::move(file.error);
        return out;
    }
    const auto bytes = std::make_shared<const QByteArray>(std::move(file.bytes));
    const std::string_view text(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    std::vector<LayerSpans> read;
    JsonDecoded<ProjectData> decoded;
    try {
        decoded = decodeText<ProjectData>(text, limit, [&](JsonReader& in) { return projectFrom(in, &read); }, cancel);
    } catch (const JsonReadCancelled&) {
        out.error = "the read was given up";
        return out;
    }
    if (!decoded.ok()) {
        out.error = std::move(decoded.error);
        return out;
    }
    // Spans into the whole text, the mark included. A layer's own text stands for it only
    // when it is exactly what the writer writes. A name without escapes is its own
    // canonical text: only the text around it is compared, so a name of megabytes is
    // neither written again nor copied.
    const std::size_t mark = byteOrderMark(text);
    std::string scratch;
    std::vector<LayerTextSpan> spans;
    spans.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        LayerTextSpan s = read[i].layer;
        s.begin += mark;
        s.end += mark;
        if (s.canonical) {
            const JsonReader::StringSpan& name = read[i].name;
            std::optional<std::pair<std::size_t, std::size_t>> nameAt;
            if (name.plain) nameAt.emplace(name.begin + mark - s.begin, name.end + mark - s.begin);
            const LayerData& record = decoded.value->layers[i];
            s.canonical = isCanonicalLayerText(record, text.substr(s.begin, s.end - s.begin), scratch, nameAt);
            // Such a record applies as it stands: its content is the layer's.
            if (s.canonical) {
                s.piece = makeLayerPiece(bytes, s.begin, s.end, LayerContent::of(record));
                s.compact = std::make_shared<const CompactText>(s.piece->text);
                // The piece holds the layer now: the record's many small entries are
                // freed here rather than on the thread that applies the file.
                decoded.value->layers[i] = LayerData{};
            }
        }
        spans.push_back(std::move(s));
    }
    out.value.emplace(ProjectFileText{std::move(*decoded.value), bytes, std::move(spans)});
    return out;
}

} // namespace orvane
