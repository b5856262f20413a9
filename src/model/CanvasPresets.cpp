/*
 * Keeps the fixed table of canvas sizes and turns sizes into text. The grouped table is the single
 * source: all() flattens it once into a second static list and named() searches that list, so a
 * row added to the table reaches the lookups too. ratio() only words what aspectRatio() decided.
 */
#include "CanvasPresets.h"

#include "Guides.h"

#include <array>
#include <charconv>

namespace orvane {

namespace {

std::string decimal(long long v) {
    std::array<char, 24> buf{};
    // to_chars writes no terminating zero, so the string ends at r.ptr. The longest value, a
    // negative 19-digit number, takes 20 of the 24 characters.
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), r.ptr);
}

} // namespace

std::string CanvasPreset::id() const { return decimal(w) + "x" + decimal(h); }

std::string CanvasPreset::label() const {
    return name + "  " + decimal(w) + " \u00D7 " + decimal(h);
}

namespace CanvasPresets {

const std::vector<CanvasPresetGroup>& groups() {
    static const std::vector<CanvasPresetGroup> table{
        {"Square",
         {{"Square 1:1", 1080, 1080}, {"Square 1:1, 4K", 2160, 2160}}},
        {"Social, tall",
         {{"Portrait 4:5 (Instagram post)", 1080, 1350},
          {"Portrait 3:4 (Instagram grid)", 1080, 1440},
          {"Vertical 9:16 (Reels, Stories, TikTok)", 1080, 1920},
          {"Vertical 9:16, 4K", 2160, 3840}}},
        {"Wide",
         {{"HD 16:9", 1920, 1080},
          {"4K UHD 16:9", 3840, 2160},
          {"DCI 4K", 4096, 2160},
          {"Wide 2:1", 2160, 1080},
          {"Wide 2:1, 4K", 4320, 2160}}},
    };
    return table;
}

const std::vector<CanvasPreset>& all() {
    static const std::vector<CanvasPreset> flat = [] {
        std::vector<CanvasPreset> out;
        for (const auto& g : groups()) out.insert(out.end(), g.items.begin(), g.items.end());
        return out;
    }();
    return flat;
}

std::optional<CanvasPreset> named(int w, int h) {
    for (const auto& p : all())
        if (p.w == w && p.h == h) return p;
    return std::nullopt;
}

AspectRatio aspectRatio(long long w, long long h) {
    const long long g = gcdInt(w, h);
    const long long p = w / g, q = h / g;
    // 1920 by 1080 has the divisor 120 and gives 16:9; 4096 by 2160 reduces only to 256:135, so it
    // falls through to the quotient 1.896.
    if (p <= 32 && q <= 32) return {true, p, q, 0};
    return {false, 0, 0, static_cast<double>(w) / static_cast<double>(std::max(h, 1LL))};
}

std::string ratio(long long w, long long h) {
    const AspectRatio r = aspectRatio(w, h);
    if (r.reduced) return decimal(r.p) + ":" + decimal(r.q);
    // Fixed notation writes a huge double in full, up to 309 digits before the point, hence the
    // large buffer.
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), r.value, std::chars_format::fixed, 2);
    return std::string(buf.data(), res.ptr) + ":1";
}

} // namespace CanvasPresets

} // namespace orvane

std::size_t std::hash<orvane::CanvasPreset>::operator()(const orvane::CanvasPreset& p) const noexcept {
    std::size_t seed = std::hash<std::string>{}(p.name);
    // Each step depends on the seed so far, so swapping width and height normally changes the
    // hash.
    const auto mix = [&seed](std::size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<int>{}(p.w));
    mix(std::hash<int>{}(p.h));
    return seed;
}
