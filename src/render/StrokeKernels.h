#pragma once
// The stroke rasteriser's per-pixel work: a capsule's antialiased coverage along rows of
// pixels (with a second, narrower coverage from the same distances), and one colour
// blended over a row span by coverage. Each has paths for the wider vector units that
// give the same bytes as the narrower ones.

#include <cstdint>

namespace orvane {

// The rows of one capsule: where each starts, how many pixels, and its first pixel's
// centre relative to the segment's start.
struct CoverRow {
    std::uint8_t* out;
    int n;
    float px0, py;
    std::uint8_t* out2; // the same row of the second coverage, or null
};
struct CoverShape {
    float fdx, fdy, invL2, reach, strength;
    float reach2, strength2;
};

// Coverage of each row by the capsule, merged by maximum into the rows' bytes (and into
// out2 where a row has one, at the second reach and strength).
void coverRows(const CoverRow* rows, int count, const CoverShape& sh);

// A gradient's colour at pixel centres, its constants worked out once a stroke.
struct GradientSource {
    enum Kind { linear, radial, farEnd } kind = linear; // farEnd: the end colour everywhere
    double x0 = 0, y0 = 0;      // linear: the start; radial: the centre
    double gx = 0, gy = 0;      // linear: the step along it per device pixel
    double inv = 0;             // radial: one over the radius
    double a[4] = {}, d[4] = {}; // red, green, blue, alpha: the start colour, and the end less it
};

// The sources of the pixels at columns cols[0...n) of a row whose centres lie at
// (ox + col + 0.5, py): each one's colour (clamped to 0...1) at the stroke's opacity,
// premultiplied and scaled to 0...255, four floats a pixel in the order blue, green, red,
// alpha (`out`), and its alpha 0...1 (`sa`). Four pixels at a time where the processor
// allows, by the same operations lane by lane.
void gradientSources(const GradientSource& g, const int* cols, int n, int ox, double py, double alpha, float* out,
                     float* sa);

#if defined(__x86_64__) || defined(__i386__)
// One colour blended over a row span eight pixels at a time: the source src (alpha, red,
// green, blue; premultiplied, 0...255) at alpha sa, each pixel at its own
// coverage, by the operations of the one-pixel blend lane by lane (no fused multiply-add),
// so the pixels are the same. Pixels without coverage are left as they are. Returns how
// many pixels it did, a multiple of eight; the coverage it read is cleared.
int blendSpanWide(std::uint8_t* cov, std::uint32_t* px, int n, const float* src, float sa);

// A gradient blended over a row span eight pixels at a time, as blendSpanWide blends one
// colour: each pixel's source is the gradient's at its centre, column `col` + its index,
// row centre py (gradientSources' values), by the same operations. Returns how many
// pixels it did, a multiple of eight; the coverage it read is cleared.
int blendGradientWide(std::uint8_t* cov, std::uint32_t* px, int n, const GradientSource& g, int col, double py,
                      double alpha);

// One stroke's coverage folded into a group's, eight pixels at a time: a becomes
// a + sa × c / 255 × (255 - a), rounded, by the operations of the one-pixel fold (see
// StrokeSurface::fold). Returns how many pixels it did, a multiple of eight; the
// coverage it read is cleared.
int foldWide(std::uint8_t* cov, std::uint8_t* group, int n, float sa);

// White blended over a row span of one-byte pixels (each a premultiplied white's alpha,
// which all its channels equal) eight at a time: source s (its alpha sa times 255) at
// alpha sa, each pixel at its own coverage, by the one-channel operations of the blend
// above, so every byte is what each channel of that blend gives. Pixels without coverage
// are left as they are. Returns how many pixels it did, a multiple of eight; the coverage
// it read is cleared.
int blendGreyWide(std::uint8_t* cov, std::uint8_t* grey, int n, float s, float sa);

// foldWide on one stroke's coverage and blendGreyWide on its core's, over the same span,
// in one pass: the same bytes as the two calls.
int foldWithCoreWide(std::uint8_t* cov, std::uint8_t* group, float sa, std::uint8_t* coreCov, std::uint8_t* grey,
                     float s, float coreSa, int n);
#endif

} // namespace orvane
