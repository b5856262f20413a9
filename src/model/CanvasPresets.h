#pragma once
// The named canvas sizes of the Size menu, the aspect-ratio text shown beside a size,
// and the closed set of movie codecs.

#include "Enums.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct CanvasPreset {
    std::string name; // display name (UTF-8)
    int w = 0;        // width in pixels
    int h = 0;        // height in pixels

    // Identity in lists and menus: "1080x1080".
    std::string id() const;
    // Menu text: the name, two spaces, then "1080 × 1080".
    std::string label() const;

    friend bool operator==(const CanvasPreset&, const CanvasPreset&) = default;
};

struct CanvasPresetGroup {
    std::string label; // also its identity
    std::vector<CanvasPreset> items;

    friend bool operator==(const CanvasPresetGroup&, const CanvasPresetGroup&) = default;
};

namespace CanvasPresets {

// The fixed table: three groups, eleven presets, made once.
const std::vector<CanvasPresetGroup>& groups();
// Every preset of every group, in table order.
const std::vector<CanvasPreset>& all();
// The first preset of exactly this size; none when no preset has it.
std::optional<CanvasPreset> named(int w, int h);
// An aspect ratio as it is shown: its reduced terms p:q when both are at most 32, else
// the width over the height, over 1.
struct AspectRatio {
    bool reduced = true;
    long long p = 0, q = 0; // reduced
    double value = 0;       // otherwise
};
AspectRatio aspectRatio(long long w, long long h);
// Its text in the C locale: "16:9" when both reduced terms are at most 32, else "1.90:1"
// (two decimals). The window shows it in the locale of its fields.
std::string ratio(long long w, long long h);

} // namespace CanvasPresets

// Movie codecs, in menu order.
enum class VideoCodec { h264, hevc, prores };
ORVANE_ENUM_NAMES(VideoCodec, "h264"sv, "hevc"sv, "prores"sv)

} // namespace orvane

template <>
struct std::hash<orvane::CanvasPreset> {
    std::size_t operator()(const orvane::CanvasPreset& p) const noexcept;
};
