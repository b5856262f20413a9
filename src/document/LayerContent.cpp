/*
 * Carries a layer between the live model, the file's record and the plain content value, each
 * conversion being one walk over the field table. Content taken from a model passes through the
 * overloads of z, which descend into maps, tracks, keyframes and points to fold -0; content taken
 * from a record is filtered by name and shape instead. Going back, makeLayer feeds the content
 * through the model's setters, and makeLayers prefers the content a piece already holds over
 * converting the record again.
 */
#include "document/LayerContent.h"

#include "document/LayerFields.h"
#include "document/ProjectText.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// -0 becomes 0; every other value is unchanged.
template <class T>
T z(const T& v) {
    return v;
}
// In the default rounding mode -0.0 + 0.0 gives +0.0, while adding 0.0 leaves other values as they
// were. A build that lets the compiler ignore signed zeros could drop the addition.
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

KeyTrack z(const KeyTrack& keys) {
    KeyTrack out;
    out.reserve(keys.size());
    for (const Keyframe& k : keys) out.push_back(z(k));
    return out;
}

template <class T>
ParamMap<T> z(const ParamMap<T>& in) {
    ParamMap<T> out;
    in.forEach([&](Param p, const T& v) { out.set(p, z(v)); });
    return out;
}

SharedPoints z(const SharedPoints& points) {
    // Scanning first lets a path without -0 keep its buffer, so no points are copied and later
    // comparisons can succeed on the pointer alone.
    const auto has = std::any_of(points->begin(), points->end(),
                                 [](const Point& p) { return negativeZero(p.x) || negativeZero(p.y); });
    if (!has) return points;
    PointList copy = *points;
    for (Point& p : copy) p = Point{z(p.x), z(p.y)};
    return std::make_shared<const PointList>(std::move(copy));
}

// The model's entries of a record's map: keys that are not parameter names left out.
template <class T>
ParamMap<T> byParamName(const std::map<std::string, T>& in) {
    ParamMap<T> out;
    for (const auto& [key, v] : in)
        if (const auto p = enumFromString<Param>(key)) out.set(*p, v);
    return out;
}

// The points of a record's path: entries that are not [x, y] left out.
SharedPoints pointsOf(const std::vector<std::vector<double>>& path) {
    PointList points;
    points.reserve(path.size());
    for (const auto& entry : path)
        if (entry.size() == 2) points.push_back(Point{entry[0], entry[1]});
    return std::make_shared<const PointList>(std::move(points));
}

// Tries the buffers' identity before their points; when the pointers differ both are dereferenced,
// so neither may be null.
bool same(const SharedPoints& a, const SharedPoints& b) { return a == b || *a == *b; }
template <class T>
bool same(const T& a, const T& b) {
    return a == b;
}

} // namespace

LayerContent LayerContent::of(const LayerModel& layer) {
    LayerContent c;
    forEachLayerField([&](const auto& f) { f.of(c) = z(modelValue(f, layer)); });
    return c;
}

LayerContent LayerContent::of(const LayerData& d) {
    LayerContent c;
    forEachLayerField([&](const auto& f) {
        constexpr auto kind = std::remove_cvref_t<decltype(f)>::kind;
        if constexpr (kind == LayerFieldKind::paramMap) f.of(c) = byParamName(f.of(d));
        else if constexpr (kind == LayerFieldKind::path) f.of(c) = pointsOf(f.of(d));
        else f.of(c) = f.of(d);
    });
    return c;
}

bool LayerContent::matches(const LayerModel& l) const {
    bool all = true;
    // After the first mismatch the walk goes on, but `all &&` keeps the remaining fields from
    // being compared.
    forEachLayerField([&](const auto& f) { all = all && same(f.of(*this), modelValue(f, l)); });
    return all;
}

std::shared_ptr<LayerModel> makeLayer(const LayerContent& c) {
    // The id has to go in here: its table entry has a null setter, which is why the identity kind
    // is skipped below.
    auto layer = std::make_shared<LayerModel>(c.id);
    forEachLayerField([&](const auto& f) {
        constexpr auto kind = std::remove_cvref_t<decltype(f)>::kind;
        if constexpr (kind == LayerFieldKind::paramMap) {
            // Onto what a new layer holds.
            auto entries = modelValue(f, *layer);
            f.of(c).forEach([&](Param p, const auto& v) {
                if (f.keep(p, v)) entries.set(p, v);
            });
            std::invoke(f.set, *layer, entries);
        } else if constexpr (kind != LayerFieldKind::identity) {
            std::invoke(f.set, *layer, f.of(c));
        }
    });
    return layer;
}

std::vector<std::shared_ptr<LayerModel>> makeLayers(const ProjectFileText& file) {
    std::vector<std::shared_ptr<LayerModel>> layers;
    layers.reserve(file.data.layers.size());
    for (std::size_t i = 0; i < file.data.layers.size(); ++i) {
        // The list of pieces may be shorter than the list of records, and an entry may have no
        // piece; both cases fall back to the record.
        const LayerPiece* piece = i < file.layers.size() ? file.layers[i].piece.get() : nullptr;
        layers.push_back(piece ? makeLayer(piece->content) : makeLayer(LayerContent::of(file.data.layers[i])));
    }
    return layers;
}

} // namespace orvane
