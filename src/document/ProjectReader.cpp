// Decoding of project and session texts: a first pass checks the text without building
// anything, a second reads it straight into the records (JsonStream). So the memory a
// file takes is that of its records, not that of a tree of its text, whatever it holds.
#include "document/Document.h"

#include "document/FileIO.h"
#include "document/JsonStream.h"

#include <array>
#include <bitset>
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

// Reads one record's object: `read(index, path)` reads the value of a known key that is
// not null. Unknown keys are skipped; null reads as absent (the caller's `clear(index)`
// resets an optional field to no value), and is refused for a required key.
template <std::size_t N, class Read, class Clear>
void record(JsonStream& in, const std::string& path, const Keys<N>& keys, Read&& read, Clear&& clear) {
    std::bitset<N> seen;
    in.object(path, [&](const std::string& key, const std::string& childPath) {
        const std::size_t i = keys.find(key);
        if (i == N) {
            in.skip();
            return;
        }
        if (in.atNull()) {
            if (keys.required[i]) throw JsonDecodeError(childPath, "required key is null");
            seen.reset(i);
            clear(i);
            return;
        }
        read(i, childPath);
        seen.set(i);
    });
    for (std::size_t i = 0; i < N; ++i)
        if (keys.required[i] && !seen[i])
            throw JsonDecodeError(jsonChildPath(path, keys.names[i]), "required key is missing");
}

template <std::size_t N, class Read>
void record(JsonStream& in, const std::string& path, const Keys<N>& keys, Read&& read) {
    record(in, path, keys, std::forward<Read>(read), [](std::size_t) {});
}

template <std::size_t N>
constexpr std::bitset<N> all() {
    return std::bitset<N>().set();
}

RGBA rgbaFrom(JsonStream& in, const std::string& path) {
    static const Keys<4> keys{{"r", "g", "b", "a"}, all<4>()};
    RGBA c;
    record(in, path, keys, [&](std::size_t i, const std::string& p) {
        const double v = in.number(p);
        switch (i) {
        case 0: c.r = v; break;
        case 1: c.g = v; break;
        case 2: c.b = v; break;
        default: c.a = v; break;
        }
    });
    return c;
}

std::vector<double> numbersFrom(JsonStream& in, const std::string& path, std::size_t maxCount) {
    std::vector<double> out;
    in.list(path, maxCount, [&](std::size_t, const std::string& p) { out.push_back(in.number(p)); });
    return out;
}

Keyframe keyFrom(JsonStream& in, const std::string& path) {
    static const Keys<6> keys{{"id", "time", "value", "ease", "rgba", "bez"}, std::bitset<6>("001111")};
    Keyframe k;
    record(
        in, path, keys,
        [&](std::size_t i, const std::string& p) {
            switch (i) {
            case 0: k.id = in.identifier(p); break;
            case 1: k.time = in.number(p); break;
            case 2: k.value = in.number(p); break;
            case 3: k.ease = in.enumeration<Ease>(p); break;
            case 4: k.rgba = rgbaFrom(in, p); break;
            default: k.bez = numbersFrom(in, p, kMaxFileHandles); break;
            }
        },
        [&](std::size_t i) {
            if (i == 4) k.rgba.reset();
            if (i == 5) k.bez.reset();
        });
    return k;
}

Marker markerFrom(JsonStream& in, const std::string& path) {
    static const Keys<2> keys{{"id", "time"}, all<2>()};
    Marker m;
    record(in, path, keys, [&](std::size_t i, const std::string& p) {
        if (i == 0) m.id = in.identifier(p);
        else m.time = in.number(p);
    });
    return m;
}

ScreenLook lookFrom(JsonStream& in, const std::string& path) {
    static const Keys<14> keys{{"on", "glow", "glowSize", "core", "afterglow", "fadeTo", "grain", "grainSize",
                                "scanlines", "vignette", "curve", "flicker", "tint", "tintAmount"},
                               all<14>()};
    ScreenLook l;
    double* const numbers[] = {&l.glow,  &l.glowSize,  &l.core,     &l.afterglow, &l.fadeTo, &l.grain,
                               &l.grainSize, &l.scanlines, &l.vignette, &l.curve,     &l.flicker};
    record(in, path, keys, [&](std::size_t i, const std::string& p) {
        if (i == 0) l.on = in.boolean(p);
        else if (i == 12) l.tint = in.enumeration<PhosphorTint>(p);
        else if (i == 13) l.tintAmount = in.number(p);
        else *numbers[i - 1] = in.number(p);
    });
    return l;
}

AudioBand bandFrom(JsonStream& in, const std::string& path) {
    static const Keys<8> keys{{"id", "name", "low", "high", "gain", "floor", "attack", "release"}, all<8>()};
    AudioBand b;
    double* const numbers[] = {&b.low, &b.high, &b.gain, &b.floor, &b.attack, &b.release};
    record(in, path, keys, [&](std::size_t i, const std::string& p) {
        if (i == 0) b.id = in.identifier(p);
        else if (i == 1) b.name = QString::fromStdString(in.string(p));
        else *numbers[i - 2] = in.number(p);
    });
    return b;
}

AudioLink linkFrom(JsonStream& in, const std::string& path) {
    static const Keys<5> keys{{"id", "band", "layer", "param", "amount"}, std::bitset<5>("11011")};
    AudioLink l;
    record(
        in, path, keys,
        [&](std::size_t i, const std::string& p) {
            switch (i) {
            case 0: l.id = in.identifier(p); break;
            case 1: l.band = in.identifier(p); break;
            case 2: l.layer = in.identifier(p); break;
            case 3: l.param = in.string(p); break;
            default: l.amount = in.number(p); break;
            }
        },
        [&](std::size_t i) {
            if (i == 2) l.layer.reset();
        });
    return l;
}

template <class T, class F>
std::map<std::string, T> mapFrom(JsonStream& in, const std::string& path, std::size_t maxCount, F&& f) {
    std::map<std::string, T> out;
    in.object(
        path, [&](const std::string& key, const std::string& p) { out.insert_or_assign(key, f(p)); }, maxCount);
    return out;
}

template <class T, class F>
std::vector<T> listFrom(JsonStream& in, const std::string& path, std::size_t maxCount, F&& f) {
    std::vector<T> out;
    in.list(path, maxCount, [&](std::size_t, const std::string& p) { out.push_back(f(p)); });
    return out;
}

LayerData layerFrom(JsonStream& in, const std::string& path) {
    static const Keys<25> keys{{"id",         "name",       "visible",   "mode",      "stampShape", "base",
                                "colors",     "tracks",     "loopModes", "guideType", "spin",       "followTangent",
                                "decayType",  "path",       "pathClosed", "pathSmooth", "colorMode", "penHead",
                                "comet",      "clipStart",  "clipEnd",   "clipEase",  "dissolve",   "outStart",
                                "outEnd"},
                               all<25>()};
    LayerData l;
    record(in, path, keys, [&](std::size_t i, const std::string& p) {
        switch (i) {
        case 0: l.id = in.identifier(p); break;
        case 1: l.name = QString::fromStdString(in.string(p)); break;
        case 2: l.visible = in.boolean(p); break;
        case 3: l.mode = in.enumeration<LayerMode>(p); break;
        case 4: l.stampShape = in.enumeration<StampShape>(p); break;
        case 5:
            l.base = mapFrom<double>(in, p, kMaxFileParamEntries, [&](const std::string& q) {
                if (in.atNull()) throw JsonDecodeError(q, "expected a number, found null");
                return in.number(q);
            });
            break;
        case 6:
            l.colors = mapFrom<RGBA>(in, p, kMaxFileParamEntries, [&](const std::string& q) {
                if (in.atNull()) throw JsonDecodeError(q, "expected an object, found null");
                return rgbaFrom(in, q);
            });
            break;
        case 7:
            l.tracks = mapFrom<KeyTrack>(in, p, kMaxFileParamEntries, [&](const std::string& q) {
                if (in.atNull()) throw JsonDecodeError(q, "expected a list, found null");
                return listFrom<Keyframe>(in, q, kMaxFileKeysPerTrack,
                                          [&](const std::string& e) { return keyFrom(in, e); });
            });
            break;
        case 8:
            l.loopModes = mapFrom<LoopMode>(in, p, kMaxFileParamEntries, [&](const std::string& q) {
                if (in.atNull()) throw JsonDecodeError(q, "expected a string, found null");
                return in.enumeration<LoopMode>(q);
            });
            break;
        case 9: l.guideType = in.enumeration<GuideType>(p); break;
        case 10: l.spin = in.number(p); break;
        case 11: l.followTangent = in.boolean(p); break;
        case 12: l.decayType = in.enumeration<DecayType>(p); break;
        case 13:
            // Entries of another length than two are kept here; applying drops them.
            l.path = listFrom<std::vector<double>>(in, p, kMaxFilePathPoints, [&](const std::string& e) {
                if (in.atNull()) throw JsonDecodeError(e, "expected a list, found null");
                return numbersFrom(in, e, kMaxFilePointNumbers);
            });
            break;
        case 14: l.pathClosed = in.boolean(p); break;
        case 15: l.pathSmooth = in.boolean(p); break;
        case 16: l.colorMode = in.enumeration<ColorMode>(p); break;
        case 17: l.penHead = in.boolean(p); break;
        case 18: l.comet = in.boolean(p); break;
        case 19: l.clipStart = in.number(p); break;
        case 20: l.clipEnd = in.number(p); break;
        case 21: l.clipEase = in.enumeration<Ease>(p); break;
        case 22: l.dissolve = in.boolean(p); break;
        case 23: l.outStart = in.number(p); break;
        default: l.outEnd = in.number(p); break;
        }
    });
    return l;
}

// A list's elements may not be null: each element reader sees the null and says so.
template <class T, class F>
std::vector<T> recordsFrom(JsonStream& in, const std::string& path, std::size_t maxCount, F&& f) {
    return listFrom<T>(in, path, maxCount, [&](const std::string& e) {
        if (in.atNull()) throw JsonDecodeError(e, "expected an object, found null");
        return f(in, e);
    });
}

ProjectData projectFrom(JsonStream& in, const std::string& path) {
    static const Keys<19> keys{{"version", "duration", "loop", "markers", "exportResolution", "exportFPS",
                                "exportProRes", "audioPath", "layers", "canvasW", "canvasH", "background", "look",
                                "exportScale", "exportCodec", "bands", "links", "nodePositions", "audioOffset"},
                               std::bitset<19>("0000000000101111111")};
    ProjectData d;
    record(
        in, path, keys,
        [&](std::size_t i, const std::string& p) {
            switch (i) {
            case 0: d.version = in.integer(p); break;
            case 1: d.duration = in.number(p); break;
            case 2: d.loop = in.boolean(p); break;
            case 3: d.markers = recordsFrom<Marker>(in, p, kMaxFileMarkers, markerFrom); break;
            case 4: d.exportResolution = in.integer(p); break;
            case 5: d.exportFPS = in.integer(p); break;
            case 6: d.exportProRes = in.boolean(p); break;
            case 7: d.audioPath = QString::fromStdString(in.string(p)); break;
            case 8: d.layers = recordsFrom<LayerData>(in, p, kMaxFileLayers, layerFrom); break;
            case 9: d.canvasW = in.integer(p); break;
            case 10: d.canvasH = in.integer(p); break;
            case 11: d.background = rgbaFrom(in, p); break;
            case 12: d.look = lookFrom(in, p); break;
            case 13: d.exportScale = in.number(p); break;
            case 14: d.exportCodec = in.enumeration<VideoCodec>(p); break;
            case 15: d.bands = recordsFrom<AudioBand>(in, p, kMaxFileBands, bandFrom); break;
            case 16: d.links = recordsFrom<AudioLink>(in, p, kMaxFileLinks, linkFrom); break;
            case 17:
                d.nodePositions = mapFrom<Point>(in, p, kMaxFileNodePositions, [&](const std::string& q) {
                    if (in.atNull()) throw JsonDecodeError(q, "expected a point (a list of two numbers), found null");
                    return in.point(q);
                });
                break;
            default: d.audioOffset = in.number(p); break;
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

SessionData sessionFrom(JsonStream& in, const std::string& path) {
    static const Keys<4> keys{{"project", "filePath", "dirty", "time"}, std::bitset<4>("1101")};
    SessionData s;
    record(
        in, path, keys,
        [&](std::size_t i, const std::string& p) {
            switch (i) {
            case 0: s.project = projectFrom(in, p); break;
            case 1: s.filePath = QString::fromStdString(in.string(p)); break;
            case 2: s.dirty = in.boolean(p); break;
            default: s.time = in.number(p); break;
            }
        },
        [&](std::size_t i) {
            if (i == 1) s.filePath.reset();
        });
    return s;
}

template <class T>
JsonDecoded<T> decodeText(std::string_view text, T (*map)(JsonStream&, const std::string&)) {
    JsonDecoded<T> out;
    // Some editors start a UTF-8 text with a byte-order mark; it is not part of the JSON.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    out.error = validateJson(text, projectTextLimit());
    if (!out.error.empty()) return out;
    try {
        JsonStream in(text);
        out.value.emplace(map(in, std::string()));
    } catch (const JsonDecodeError& e) {
        out.value.reset();
        out.error = jsonErrorText(e);
    }
    return out;
}

template <class T>
JsonDecoded<T> readFile(const QString& path, T (*map)(JsonStream&, const std::string&)) {
    QByteArray bytes;
    std::string error;
    if (!readFileBounded(path, projectTextLimit(), bytes, &error)) return {std::nullopt, error};
    return decodeText<T>(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), map);
}

std::size_t& textLimitSlot() {
    static std::size_t limit = kMaxProjectFileBytes;
    return limit;
}

// "layers[0].path: 1000001 entries; at most 1000000" when a list is longer than the
// reader takes.
std::string overlong(const std::string& path, std::size_t count, std::size_t maxCount) {
    if (count <= maxCount) return {};
    return path + ": " + std::to_string(count) + " entries; at most " + std::to_string(maxCount);
}

std::string layerReadBackProblem(const LayerData& l, const std::string& path) {
    const std::string pathKey = jsonChildPath(path, "path");
    if (auto s = overlong(pathKey, l.path.size(), kMaxFilePathPoints); !s.empty()) return s;
    for (std::size_t i = 0; i < l.path.size(); ++i)
        if (l.path[i].size() > kMaxFilePointNumbers)
            return overlong(jsonIndexPath(pathKey, i), l.path[i].size(), kMaxFilePointNumbers);
    const std::pair<const char*, std::size_t> maps[] = {
        {"base", l.base.size()}, {"colors", l.colors.size()}, {"tracks", l.tracks.size()}, {"loopModes", l.loopModes.size()}};
    for (const auto& [key, size] : maps)
        if (auto s = overlong(jsonChildPath(path, key), size, kMaxFileParamEntries); !s.empty()) return s;
    for (const auto& [param, keys] : l.tracks) {
        const std::string trackPath = jsonChildPath(jsonChildPath(path, "tracks"), param);
        if (auto s = overlong(trackPath, keys.size(), kMaxFileKeysPerTrack); !s.empty()) return s;
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (keys[k].bez && keys[k].bez->size() > kMaxFileHandles)
                return overlong(jsonChildPath(jsonIndexPath(trackPath, k), "bez"), keys[k].bez->size(), kMaxFileHandles);
    }
    return {};
}

} // namespace

std::size_t projectTextLimit() { return textLimitSlot(); }

void setProjectTextLimit(std::size_t bytes) { textLimitSlot() = bytes == 0 ? kMaxProjectFileBytes : bytes; }

std::string readBackProblem(const ProjectData& p, std::size_t textBytes) {
    if (textBytes > projectTextLimit())
        return megabytesText(textBytes) + "; the limit is " + megabytesText(projectTextLimit());
    if (auto s = overlong("layers", p.layers.size(), kMaxFileLayers); !s.empty()) return s;
    for (std::size_t i = 0; i < p.layers.size(); ++i)
        if (auto s = layerReadBackProblem(p.layers[i], jsonIndexPath("layers", i)); !s.empty()) return s;
    if (auto s = overlong("markers", p.markers.size(), kMaxFileMarkers); !s.empty()) return s;
    if (p.bands)
        if (auto s = overlong("bands", p.bands->size(), kMaxFileBands); !s.empty()) return s;
    if (p.links)
        if (auto s = overlong("links", p.links->size(), kMaxFileLinks); !s.empty()) return s;
    if (p.nodePositions)
        if (auto s = overlong("nodePositions", p.nodePositions->size(), kMaxFileNodePositions); !s.empty()) return s;
    return {};
}

JsonDecoded<ProjectData> decodeProject(std::string_view text) { return decodeText<ProjectData>(text, projectFrom); }

JsonDecoded<SessionData> decodeSession(std::string_view text) { return decodeText<SessionData>(text, sessionFrom); }

JsonDecoded<ProjectData> readProjectFile(const QString& path) { return readFile<ProjectData>(path, projectFrom); }

JsonDecoded<SessionData> readSessionFile(const QString& path) { return readFile<SessionData>(path, sessionFrom); }

} // namespace orvane
