#pragma once
// The look's per-pixel work: its composition modes as QPainter computes them, and the
// sweep that applies every pass after the line drawing to a run of pixels of one row,
// with the row helpers it reads from (vignette darkness, rows between two rows).

#include "Blur.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// The composition modes of the look's passes, computed here as QPainter's raster engine
// computes CompositionMode_SourceOver, _Plus, _Screen and _Overlay on premultiplied
// pixels at an opacity, without rounding between passes.
enum class Blend { over, plus, screen, overlay };

// Composites src into dst pixel for pixel from the top left (both premultiplied ARGB32;
// other formats are left alone) with `mode` at `opacity` (0...1).
void compositeImage(QImage& dst, const QImage& src, Blend mode, double opacity);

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
    float glowOpacity[2] = {0, 0};
    const float* dark = nullptr; // alpha of black painted over, or null
    const float* grey = nullptr; // grain value, or null
    float mainOpacity = 1, coreOpacity = 0, grainOverlay = 0, grainScreen = 0;
};

// The passes over the pixels begin...width-1 of one row, two or four at a time; built for
// the wider vector units too where the processor has them, with the same operations lane
// by lane, so every build gives the same pixels.
void sweepRow(const SweepRow& r);

// The darkness of the vignette along one pixel row (dy2: the row's squared distance from
// the centre), 0 up to 0.35 of the radius rising to `opacity` at it, combined with a
// further black of alpha `under` painted first: out = 1 - (1 - under)(1 - vignette).
void vignetteRow(float* out, int W, float dy2, float cx, float invR, float opacity, float under);

// The floats a sweep may read past the end of a glow row (the last quad's sixteen).
constexpr std::size_t kGlowRowSlack = 16;

// out[i] = a[i] + (b[i] - a[i]) × t: a row between two rows.
void lerpRow(const float* __restrict a, const float* __restrict b, float t, float* __restrict out, std::size_t n);

} // namespace orvane
