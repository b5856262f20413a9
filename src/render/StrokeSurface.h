#pragma once
// The stroke rasteriser's surface: one band of rows of pixels and the coverage of the
// stroke being built over it (see StrokeRaster.h), with the groups an afterglow's pieces
// are folded into.

#include "StrokeRaster.h"
#include "Parallel.h"
#include "model/Numeric.h"

#include <QtGlobal>

#include <cstdint>
#include <utility>

namespace orvane {

struct LightMarks;

// Premultiplied ARGB pixels over a band of rows of device pixels (a scratch image of its
// own, or a region of the painter's own image), and the coverage buffer of the stroke
// being built. A stroke is a set of capsules (round-capped segments) and discs whose
// coverages merge by maximum; finishing it blends the covered pixels at one opacity and
// clears the coverage again. Each row remembers the columns the stroke reached, so
// finishing visits only those.
// Strokes of one shading at different opacities (an afterglow's pieces) can instead be
// folded one after another into a second coverage, the group's: each pixel's share of
// the group's light, composed stroke over stroke as blending them would compose it. The
// group is then blended once, its colours worked out once a pixel rather than once for
// every piece over it.
class StrokeSurface {
public:
    // Pixels `bits` (row stride in pixels) standing for the device pixels w x h from (ox, oy),
    // or, with `grey`, one byte a pixel there (row stride in bytes): the alpha of a picture
    // drawn only in white, whose premultiplied channels all equal it.
    // `slot` 0 or 1: two surfaces of one thread in use at once take different ones.
    // With `marks`, every row span a capsule reaches is marked there.
    StrokeSurface(std::uint32_t* bits, std::uint8_t* grey, qsizetype stride, int ox, int oy, int w, int h,
                  int slot = 0, LightMarks* marks = nullptr);
    ~StrokeSurface();
    StrokeSurface(const StrokeSurface&) = delete;
    StrokeSurface& operator=(const StrokeSurface&) = delete;

    int top() const { return oy_; }
    int bottom() const { return oy_ + h_; }

    // A segment from a to b (device pixels) of the given width with round ends; with
    // `also` (a surface over the same pixels), the same segment at `alsoWidth`, no wider,
    // into that one too, from the same distances.
    // (Built for the wider vector units too: the rows' set-up rounds with floor and ceil,
    // single instructions there with the same results.)
    void capsule(double ax, double ay, double bx, double by, double width, StrokeSurface* also = nullptr,
                 double alsoWidth = 0);

    // A filled disc of radius r around (cx, cy).
    void disc(double cx, double cy, double r) { capsule(cx, cy, cx, cy, 2 * r); }

    // Blends the stroke built so far at `alpha` with `shading`, and starts a new one.
    void finish(const Shading& shading, double alpha);

    // Whether strokes of this shading can be folded: its opacity the same everywhere.
    static bool foldable(const Shading& s) { return s.kind == Shading::solid || clamp01(s.a.a) == clamp01(s.b.a); }

    // Folds the stroke built so far, at `alpha` with `shading` (foldable), into the group's
    // coverage, and starts a new one: the group's share a of a pixel's light becomes
    // a + sa (255 - a), sa the stroke's alpha there, as a blend over it would leave it.
    void fold(const Shading& shading, double alpha);

    // fold(shading, alpha), and `core` (the cores' surface over the same pixels) finished
    // with its stroke built alongside, at coreAlpha: the two in one pass where their
    // rows' spans are the same, as they are when the cores were drawn with the lines.
    void foldWithCore(const Shading& shading, double alpha, StrokeSurface& core, const Shading& coreShading,
                      double coreAlpha);

    // Blends the strokes folded so far (all of `shading`) as one, and starts a new group.
    void finishGroup(const Shading& shading);

private:
    // Finishing into one byte a pixel: white at alpha sa. Every channel of white goes
    // through the one channel's operations of the four-channel blend, so the byte is
    // what each channel of that blend would be.
    void finishGrey(float sa);

    // Row y of the stroke from column `from` on blended as white at alpha sa (s = sa ×
    // 255) into the one-byte pixels, and forgotten.
    void greyRow(int y, float s, float sa, [[maybe_unused]] bool wide, int from);

    // Row y of the stroke from column `from` on folded at alpha sa into the group's
    // coverage, and forgotten.
    void foldRow(int y, float sa, [[maybe_unused]] bool wide, int from);

    // Source over: src (premultiplied, 0...255, alpha first) scaled by coverage f, with
    // alpha a = f times the source alpha.
    static void blend(std::uint32_t& px, const float* src, float f, float a);

    // Drops a stroke that was never finished, leaving the buffers clear.
    void clear();

    // Whether the paths for the wider vector units (AVX2) are taken.
    static bool wideVectors() {
#if defined(__x86_64__) || defined(__i386__)
        static const bool cpu = __builtin_cpu_supports("avx2");
        return cpu && wideVectorsAllowed();
#else
        return false;
#endif
    }

    // Whether the surface has a group's coverage (not one of one byte a pixel), taken on
    // its first fold.
    bool haveGroup();

    // Exchanges the stroke's coverage and rows with the group's.
    void swapGroup() {
        std::swap(cov_, group_.cov);
        std::swap(lo_, group_.lo);
        std::swap(hi_, group_.hi);
        std::swap(yMin_, group_.yMin);
        std::swap(yMax_, group_.yMax);
    }

    int clampRow(double v) const { return static_cast<int>(clampTo(v - oy_, 0, h_)); }
    int clampCol(double v) const { return static_cast<int>(clampTo(v - ox_, 0, w_)); }

    int ox_, oy_, w_, h_;
    int slot_;
    std::uint32_t* bits_ = nullptr;
    std::uint8_t* grey_ = nullptr; // instead of bits_
    qsizetype stride_ = 0;
    LightMarks* marks_ = nullptr;
    std::uint8_t* cov_ = nullptr;
    int* lo_ = nullptr;
    int* hi_ = nullptr;
    int yMin_ = INT32_MAX, yMax_ = -1;
    // The group's coverage and the columns and rows it reaches; no coverage until the
    // first fold, nor ever on a surface of one byte a pixel.
    struct Group {
        std::uint8_t* cov = nullptr;
        int* lo = nullptr;
        int* hi = nullptr;
        int yMin = INT32_MAX, yMax = -1;
    } group_;
};

} // namespace orvane
