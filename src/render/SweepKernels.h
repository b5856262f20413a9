#pragma once
// The look's per-pixel sweep: every pass after the line drawing applied to a run of
// pixels of one row, with where the pixels read the shrunk glow rows.

#include "Blur.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// Where four pixels side by side, from a multiple of four, read a shrunk glow row: four
// samples from `base` hold all of them, `a` and `b` pick each channel's two samples from
// those sixteen floats, `t` weighs them (each pixel's weight over its four channels). A
// base below 0: the samples lie further apart and are read one by one.
struct alignas(64) GlowQuad {
    float t[16];
    std::uint8_t a[16], b[16];
    int base = -1;
};

// The quads of a row of pixels from where each pixel reads (`at`, one per pixel).
std::vector<GlowQuad> glowQuads(const std::vector<Lerp>& at);

// Where sixteen pixels side by side, from a multiple of sixteen, read a shrunk glow row:
// eight samples from `base` hold all of them, `a` and `b` the first float of each pixel's
// two samples within those 32 floats, `t` each pixel's weight. A base below 0: the
// samples lie further apart and are read one by one.
struct alignas(64) GlowSixteen {
    float t[16];
    std::uint8_t a[16], b[16];
    int base = -1;
};

// The sixteens of a row of pixels from where each pixel reads.
std::vector<GlowSixteen> glowSixteens(const std::vector<Lerp>& at);

// One pixel row of the frame and what the passes add to it.
struct SweepRow {
    std::uint32_t* out = nullptr;
    // The opaque background the row's pixels hold before the passes, when they have not
    // been filled with it: then `out` is only written.
    const std::uint32_t* under = nullptr;
    const std::uint32_t* lines = nullptr; // null where nothing is drawn
    // The cores' alphas, one byte a pixel (they are white: every premultiplied channel
    // equals the alpha); null without a core pass or where nothing is drawn.
    const std::uint8_t* core = nullptr;
    int begin = 0, width = 0; // the pixels begin...width-1 of the row
    int glows = 0;
    const float* glow[2] = {nullptr, nullptr}; // the glow rows, shrunk, four floats a sample
    const Lerp* glowAt[2] = {nullptr, nullptr};
    const GlowQuad* glowQuad[2] = {nullptr, nullptr}; // by quads of the row, or null
    const GlowSixteen* glowSixteen[2] = {nullptr, nullptr}; // by sixteens of the row, or null
    float glowOpacity[2] = {0, 0};
    const float* dark = nullptr; // alpha of black painted over, or null
    // The grain's grey at each pixel, between two rows: grey[x] + (grey1[x] - grey[x]) ×
    // greyT; null without grain.
    const float* grey = nullptr;
    const float* grey1 = nullptr;
    float greyT = 0;
    float mainOpacity = 1, coreOpacity = 0, grainOverlay = 0, grainScreen = 0;
};

// The passes over the pixels begin...width-1 of one row, two or four at a time; built for
// the wider vector units too where the processor has them, with the same operations lane
// by lane, so every build gives the same pixels.
void sweepRow(const SweepRow& r);

// The floats a sweep may read past the end of a glow row (the last sixteen's 32).
constexpr std::size_t kGlowRowSlack = 32;

} // namespace orvane
