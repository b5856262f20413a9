#pragma once
// The table of a layer's fields: for each, its key in the project file, where it stands
// in a layer record (LayerRecord.h, which holds its default) and how it is read from and
// written to the model. Reading, writing, the snapshot, the undo content and its
// comparison all walk this table, so a field is written down once here and none of them
// can miss it. A new field goes into the record, this table and the inspector.
//
// Entries stand in the record's order: the reader names the first missing key in this
// order. The writer goes by the keys' byte order (forEachLayerFieldByKey).

#include "document/LayerRecord.h"
#include "model/LayerModel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>

namespace orvane {

enum class LayerFieldKind {
    identity, // the layer's id: given when the layer is made, never changed
    value,    // one value: a flag, a number, a name of a case, a text
    paramMap, // a map from parameter to value
    path,     // the guide path's points
};

// `of(record)` is the field in a record of either kind; `get` and `set` are the model's.
template <LayerFieldKind Kind, class Of, class Get, class Set>
struct LayerField {
    static constexpr LayerFieldKind kind = Kind;
    std::string_view key;
    Of of;
    Get get;
    Set set;
};

// A parameter map's entries that applying a record keeps (`keep(param, value)`); the
// others are dropped. What the model holds by default stays where the record has nothing.
template <class Of, class Get, class Set, class Keep>
struct LayerMapField : LayerField<LayerFieldKind::paramMap, Of, Get, Set> {
    Keep keep;
};

namespace layer_fields {

template <LayerFieldKind Kind, class Of, class Get, class Set>
constexpr auto field(std::string_view key, Of of, Get get, Set set) {
    return LayerField<Kind, Of, Get, Set>{key, of, get, set};
}

template <class Of, class Get, class Set, class Keep>
constexpr auto mapField(std::string_view key, Of of, Get get, Set set, Keep keep) {
    return LayerMapField<Of, Get, Set, Keep>{{key, of, get, set}, keep};
}

constexpr auto keepAll = [](Param, const auto&) { return true; };

} // namespace layer_fields

// A field's key in the file is its name in the record.
#define ORVANE_LAYER_FIELD(kind, member, getter, setter)                                                     \
    layer_fields::field<LayerFieldKind::kind>(                                                               \
        #member, [](auto& r) -> auto& { return r.member; }, &LayerModel::getter, &LayerModel::setter)
#define ORVANE_LAYER_MAP(member, getter, setter, keep)                                                       \
    layer_fields::mapField(                                                                                  \
        #member, [](auto& r) -> auto& { return r.member; }, &LayerModel::getter, &LayerModel::setter, keep)

inline constexpr auto kLayerFields = std::make_tuple(
    layer_fields::field<LayerFieldKind::identity>(
        "id", [](auto& r) -> auto& { return r.id; }, &LayerModel::id, nullptr),
    ORVANE_LAYER_FIELD(value, name, name, setName),
    ORVANE_LAYER_FIELD(value, visible, visible, setVisible),
    ORVANE_LAYER_FIELD(value, mode, mode, setMode),
    ORVANE_LAYER_FIELD(value, stampShape, stampShape, setStampShape),
    // Colours are kept in `colors` alone.
    ORVANE_LAYER_MAP(base, base, setBase, [](Param p, double) { return !isColor(p); }),
    ORVANE_LAYER_MAP(colors, baseColors, setBaseColors, layer_fields::keepAll),
    // An empty track means "not animated".
    ORVANE_LAYER_MAP(tracks, tracks, setTracks, [](Param, const KeyTrack& keys) { return !keys.empty(); }),
    ORVANE_LAYER_MAP(loopModes, loopModes, setLoopModes, layer_fields::keepAll),
    ORVANE_LAYER_FIELD(value, guideType, guideType, setGuideType),
    ORVANE_LAYER_FIELD(value, spin, spin, setSpin),
    ORVANE_LAYER_FIELD(value, followTangent, followTangent, setFollowTangent),
    ORVANE_LAYER_FIELD(value, decayType, decayType, setDecayType),
    ORVANE_LAYER_FIELD(path, path, pathPoints, setSharedPathPoints),
    ORVANE_LAYER_FIELD(value, pathClosed, pathClosed, setPathClosed),
    ORVANE_LAYER_FIELD(value, pathSmooth, pathSmooth, setPathSmooth),
    ORVANE_LAYER_FIELD(value, colorMode, colorMode, setColorMode),
    ORVANE_LAYER_FIELD(value, penHead, penHead, setPenHead),
    ORVANE_LAYER_FIELD(value, comet, comet, setComet),
    ORVANE_LAYER_FIELD(value, clipStart, clipStart, setClipStart),
    ORVANE_LAYER_FIELD(value, clipEnd, clipEnd, setClipEnd),
    ORVANE_LAYER_FIELD(value, clipEase, clipEase, setClipEase),
    ORVANE_LAYER_FIELD(value, dissolve, dissolve, setDissolve),
    ORVANE_LAYER_FIELD(value, outStart, outStart, setOutStart),
    ORVANE_LAYER_FIELD(value, outEnd, outEnd, setOutEnd));

#undef ORVANE_LAYER_FIELD
#undef ORVANE_LAYER_MAP

inline constexpr std::size_t kLayerFieldCount = std::tuple_size_v<std::remove_cv_t<decltype(kLayerFields)>>;

// The keys in the record's order.
inline constexpr std::array<std::string_view, kLayerFieldCount> kLayerFieldKeys = [] {
    return std::apply([](const auto&... f) { return std::array<std::string_view, kLayerFieldCount>{f.key...}; },
                      kLayerFields);
}();

// The fields' indices in the byte order of their keys: the order the writer writes them in.
inline constexpr std::array<std::size_t, kLayerFieldCount> kLayerFieldsByKey = [] {
    std::array<std::size_t, kLayerFieldCount> order{};
    for (std::size_t i = 0; i < kLayerFieldCount; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [](std::size_t a, std::size_t b) { return kLayerFieldKeys[a] < kLayerFieldKeys[b]; });
    return order;
}();

// f(field) for each field, in the record's order.
template <class F>
void forEachLayerField(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, kLayerFields);
}

// f(field) for each field, in the byte order of the keys.
template <class F>
void forEachLayerFieldByKey(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::get<kLayerFieldsByKey[I]>(kLayerFields)), ...);
    }(std::make_index_sequence<kLayerFieldCount>{});
}

// f(field) for the field at `index` in the record's order.
template <class F>
void withLayerField(std::size_t index, F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((index == I && (f(std::get<I>(kLayerFields)), true)) || ...);
    }(std::make_index_sequence<kLayerFieldCount>{});
}

// The model's value of a field.
template <class Field>
decltype(auto) modelValue(const Field& field, const LayerModel& layer) {
    return std::invoke(field.get, layer);
}

} // namespace orvane
