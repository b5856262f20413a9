#include "StrokeSurface.h"

#include "LightMask.h"
#include "StrokeKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

namespace {

// A gradient shading's constants, worked out once for all the pixels of a stroke.
GradientSource gradientOf(const Shading& s) {
    GradientSource g;
    g.x0 = s.x0;
    g.y0 = s.y0;
    const double a[4] = {s.a.r, s.a.g, s.a.b, s.a.a}, b[4] = {s.b.r, s.b.g, s.b.b, s.b.a};
    for (int i = 0; i < 4; ++i) {
        g.a[i] = a[i];
        g.d[i] = b[i] - a[i];
    }
    if (s.kind == Shading::linear) {
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
        const double l2 = dx * dx + dy * dy;
        if (l2 > 0) {
            g.gx = dx / l2;
            g.gy = dy / l2;
        }
    } else if (s.radius > 0) {
        g.kind = GradientSource::radial;
        g.inv = 1 / s.radius;
    } else {
        g.kind = GradientSource::farEnd;
    }
    return g;
}

// One stroke's coverage c (0...255) at alpha sa folded into a group's coverage a: what
// blending the stroke over a pixel does to its alpha.
inline std::uint8_t foldCoverage(std::uint8_t a, std::uint8_t c, float sa) {
    const float v = static_cast<float>(a) + sa * (static_cast<float>(c) * (1.0f / 255.0f)) * (255.0f - a) + 0.5f;
    return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

} // namespace

namespace {

// Coverage of w x h pixels and the spans of its rows, buffer `which` of this thread: kept
// between surfaces, always clear outside a stroke, so that each band does not allocate
// and clear its own. (0 and 1: the strokes' coverage of two surfaces in use at once; 2
// and 3: their groups'.)
void takeCoverage(int which, int w, int h, std::uint8_t*& cov, int*& lo, int*& hi) {
    static thread_local std::vector<std::uint8_t> covs[4];
    static thread_local std::vector<int> los[4], his[4];
    const std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (covs[which].size() < need) covs[which].resize(need, 0);
    if (los[which].size() < static_cast<std::size_t>(h)) {
        los[which].resize(static_cast<std::size_t>(h), INT32_MAX);
        his[which].resize(static_cast<std::size_t>(h), -1);
    }
    cov = covs[which].data();
    lo = los[which].data();
    hi = his[which].data();
}

} // namespace

StrokeSurface::StrokeSurface(std::uint32_t* bits, std::uint8_t* grey, qsizetype stride, int ox, int oy, int w, int h,
                             int slot, LightMarks* marks)
    : ox_(ox), oy_(oy), w_(w), h_(h), slot_(slot), bits_(bits), grey_(grey), stride_(stride), marks_(marks) {
    takeCoverage(slot, w, h, cov_, lo_, hi_);
}

bool StrokeSurface::haveGroup() {
    if (!group_.cov && !grey_) takeCoverage(2 + slot_, w_, h_, group_.cov, group_.lo, group_.hi);
    return group_.cov != nullptr;
}

StrokeSurface::~StrokeSurface() {
    clear();
    if (group_.cov) {
        swapGroup();
        clear();
        swapGroup();
    }
}

ORVANE_CLONES("avx2", "default") void StrokeSurface::capsule(double ax, double ay, double bx,
                                                                               double by, double width,
                                                                               StrokeSurface* also,
                                                                               double alsoWidth) {
    if (also && !(alsoWidth > 0)) also = nullptr;
    if (!(width > 0)) {
        if (also) also->capsule(ax, ay, bx, by, alsoWidth);
        return;
    }
    const double R = std::max(width, 1.0) / 2;
    const double reach = R + 0.5; // coverage ends at this distance from the segment
    if (also && (std::max(alsoWidth, 1.0) / 2 > R || also->ox_ != ox_ || also->oy_ != oy_ || also->w_ != w_ ||
                 also->h_ != h_)) {
        also->capsule(ax, ay, bx, by, alsoWidth);
        also = nullptr;
    }
    if (std::max(ay, by) + reach < oy_ - 1 || std::min(ay, by) - reach > oy_ + h_ + 1) return;
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) ||
        !std::isfinite(width))
        return;
    // Lines thinner than a pixel are drawn a pixel wide at proportionally less strength.
    const float strength = static_cast<float>(std::min(width, 1.0)) * 255.0f;
    const double dx = bx - ax, dy = by - ay;
    const double l2 = dx * dx + dy * dy;

    const int y0 = clampRow(std::floor(std::min(ay, by) - reach - 0.5));
    const int y1 = std::min(clampRow(std::ceil(std::max(ay, by) + reach - 0.5)), h_ - 1);
    // A short segment is covered by its bounding box row by row; a long one by the
    // part of each row within reach of it.
    const bool shortSeg = l2 <= 4 * reach * reach;
    const int bxa = clampCol(std::floor(std::min(ax, bx) - reach - 0.5));
    const int bxb = std::min(clampCol(std::ceil(std::max(ax, bx) + reach - 0.5)), w_ - 1);
    // Per-pixel work in single precision, relative to a: exact enough for any
    // surface we allocate, and the same on every machine.
    const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
    const float invL2 = l2 > 0 ? static_cast<float>(1 / l2) : 0.0f;
    const float freach = static_cast<float>(reach);
    // The rows' spans only bound where coverage is computed (widened by `reach`), so
    // a multiplication serves instead of two divisions a row.
    const double invDy = dy != 0 ? 1 / dy : 0;
    // The rows' coverage is computed in batches, the capsule's constants set up once
    // a batch; rows are distinct, so their order does not matter.
    // The tiles it reaches are marked: those of its box where that is a few tiles,
    // else those of each row's span.
    // (Decided from the whole capsule's rows rather than those within this band, so
    // that the tiles marked do not depend on how the rows are cut into bands.)
    const int boxTop = static_cast<int>(clampTo(std::floor(std::min(ay, by) - reach - 0.5), 0, 1 << 30));
    const int boxBottom = static_cast<int>(clampTo(std::ceil(std::max(ay, by) + reach - 0.5), 0, 1 << 30));
    const bool markBox = marks_ && y0 <= y1 && bxa <= bxb &&
                         ((ox_ + bxb) / kTile - (ox_ + bxa) / kTile + 1) * (boxBottom / kTile - boxTop / kTile + 1) <= 4;
    const bool markRows = marks_ && !markBox;
    int marked[3] = {-1, -1, -1};
    constexpr int kBatch = 32;
    CoverRow batch[kBatch];
    int batched = 0;
    const CoverShape shape{fdx,
                           fdy,
                           invL2,
                           freach,
                           strength,
                           static_cast<float>(std::max(alsoWidth, 1.0) / 2 + 0.5),
                           static_cast<float>(std::min(alsoWidth, 1.0)) * 255.0f};
    for (int y = y0; y <= y1; ++y) {
        const double yc = oy_ + y + 0.5;
        int xa = bxa, xb = bxb;
        if (!shortSeg) {
            // The part of the segment within `reach` of this row, widened by `reach`.
            double xlo, xhi;
            if (dy == 0) {
                if (std::abs(ay - yc) > reach) continue;
                xlo = std::min(ax, bx);
                xhi = std::max(ax, bx);
            } else {
                double t0 = (yc - reach - ay) * invDy, t1 = (yc + reach - ay) * invDy;
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1) continue;
                xlo = std::min(ax + t0 * dx, ax + t1 * dx);
                xhi = std::max(ax + t0 * dx, ax + t1 * dx);
            }
            xa = clampCol(std::floor(xlo - reach - 0.5));
            xb = std::min(clampCol(std::ceil(xhi + reach - 0.5)), w_ - 1);
        }
        if (xb < xa) continue;
        if (markRows) {
            // The row's tiles, where they differ from the last row's.
            const int ty = (oy_ + y) / kTile, t0 = (ox_ + xa) / kTile, t1 = (ox_ + xb) / kTile;
            if (ty != marked[0] || t0 != marked[1] || t1 != marked[2]) {
                marks_->mark(ox_ + xa, ox_ + xb, oy_ + y, oy_ + y);
                marked[0] = ty, marked[1] = t0, marked[2] = t1;
            }
        }
        // Whole runs of eight pixels where the row has room: the pixels added lie
        // beyond reach (coverage 0) and the vector loops need no single-pixel tail.
        const int run = ((xb - xa + 1) + 7) & ~7;
        if (xa + run <= w_) xb = xa + run - 1;
        const float py = static_cast<float>(yc - ay);
        const float px0 = static_cast<float>(ox_ + xa + 0.5 - ax);
        const std::size_t at = static_cast<std::size_t>(y) * w_ + xa;
        batch[batched++] = CoverRow{cov_ + at, xb - xa + 1, px0, py, also ? also->cov_ + at : nullptr};
        if (batched == kBatch) {
            coverRows(batch, batched, shape);
            batched = 0;
        }
        lo_[y] = std::min(lo_[y], xa);
        hi_[y] = std::max(hi_[y], xb);
        if (also) {
            also->lo_[y] = std::min(also->lo_[y], xa);
            also->hi_[y] = std::max(also->hi_[y], xb);
        }
    }
    if (batched > 0) coverRows(batch, batched, shape);
    if (markBox) marks_->mark(ox_ + bxa, ox_ + bxb, oy_ + y0, oy_ + y1);
    if (y0 <= y1) {
        yMin_ = std::min(yMin_, y0);
        yMax_ = std::max(yMax_, y1);
        if (also) {
            also->yMin_ = std::min(also->yMin_, y0);
            also->yMax_ = std::max(also->yMax_, y1);
        }
    }
}

void StrokeSurface::finish(const Shading& shading, double alpha) {
    alpha = clamp01(alpha);
    if (!(alpha > 0)) {
        clear();
        return;
    }
    if (grey_) {
        finishGrey(static_cast<float>(alpha));
        return;
    }
    const bool solid = shading.kind == Shading::solid;
    const GradientSource gradient = solid ? GradientSource() : gradientOf(shading);
    float src[4] = {0, 0, 0, 0};
    float sa = 0;
    const auto prepare = [&](const RGBA& c) {
        sa = static_cast<float>(clamp01(c.a) * alpha);
        src[0] = sa * 255.0f;
        src[1] = static_cast<float>(clamp01(c.r)) * sa * 255.0f;
        src[2] = static_cast<float>(clamp01(c.g)) * sa * 255.0f;
        src[3] = static_cast<float>(clamp01(c.b)) * sa * 255.0f;
    };
    // One colour: the source at full coverage, premultiplied, once per stroke.
    if (solid) prepare(shading.a);
    [[maybe_unused]] const bool wide = wideVectors();
    const int ox = ox_;
    // Room for a row's covered columns and their gradient sources, kept by the thread.
    static thread_local std::vector<int> colStore;
    static thread_local std::vector<float> srcStore, saStore;
    if (!solid && colStore.size() < static_cast<std::size_t>(w_)) {
        colStore.resize(static_cast<std::size_t>(w_));
        srcStore.resize(static_cast<std::size_t>(w_) * 4);
        saStore.resize(static_cast<std::size_t>(w_));
    }
    int* const cols = colStore.data();
    float* const srcs = srcStore.data();
    float* const sas = saStore.data();
    for (int y = yMin_; y <= yMax_; ++y) {
        if (hi_[y] < lo_[y]) continue;
        const double py = oy_ + y + 0.5;
        std::uint8_t* c = cov_ + static_cast<std::size_t>(y) * w_;
        std::uint32_t* px = bits_ + static_cast<qsizetype>(y) * stride_;
        int x = lo_[y];
#if defined(__x86_64__) || defined(__i386__)
        // The whole span at once, eight pixels at a time, rounded up to whole eights
        // where the row has room (its coverage beyond the span is clear, and uncovered
        // pixels are left alone); the few pixels left go below.
        if (wide) {
            const int n = std::min(((hi_[y] + 1 - x) + 7) & ~7, w_ - x);
            x += solid ? blendSpanWide(c + x, px + x, n, src, sa)
                       : blendGradientWide(c + x, px + x, n, gradient, ox + x, py, alpha);
        }
#endif
#if defined(__SSE2__)
        // Four channels at a time, in the same order of operations as blend().
        const int end = hi_[y] + 1;
        const __m128 inv255 = _mm_set1_ps(1.0f / 255.0f), one = _mm_set1_ps(1.0f);
        const __m128 half = _mm_set1_ps(0.5f), top = _mm_set1_ps(255.0f);
        const __m128i zero = _mm_setzero_si128();
        __m128 s = _mm_set_ps(src[0], src[1], src[2], src[3]); // lanes B, G, R, A
        __m128 vsa = _mm_set1_ps(sa);
        const auto blendAt = [&](int x) {
            const __m128 f = _mm_mul_ps(_mm_set1_ps(static_cast<float>(c[x])), inv255);
            c[x] = 0;
            const __m128 keep = _mm_sub_ps(one, _mm_mul_ps(vsa, f));
            const __m128 d = _mm_cvtepi32_ps(
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px[x])), zero), zero));
            __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s, f), _mm_mul_ps(d, keep)), half);
            v = _mm_min_ps(v, top);
            const __m128i i = _mm_cvttps_epi32(v);
            __m128i w = _mm_packs_epi32(i, i);
            // Colours no higher than alpha (lane 3).
            w = _mm_min_epi16(w, _mm_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)));
            px[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
        };
        // A row's span reaches from the stroke's leftmost to its rightmost pixel and
        // may be mostly uncovered: sixteen coverage bytes are tested at once and only
        // the covered pixels visited. A gradient's colours are worked out for all the
        // covered pixels of the row together first.
        int covered = 0;
        const auto visit = [&](int x) {
            if (solid)
                blendAt(x);
            else
                cols[covered++] = x;
        };
        const __m128i zero8 = _mm_setzero_si128();
        for (; x + 16 <= end; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
            unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero8))) & 0xffffu;
            while (mask) {
                visit(x + __builtin_ctz(mask));
                mask &= mask - 1;
            }
        }
        for (; x < end; ++x)
            if (c[x]) visit(x);
        if (covered > 0) {
            gradientSources(gradient, cols, covered, ox, py, alpha, srcs, sas);
            for (int k = 0; k < covered; ++k) {
                s = _mm_loadu_ps(srcs + std::size_t(k) * 4);
                vsa = _mm_set1_ps(sas[k]);
                blendAt(cols[k]);
            }
        }
#endif
        for (; x <= hi_[y]; ++x) {
            if (!c[x]) continue;
            const float f = c[x] * (1.0f / 255.0f);
            c[x] = 0;
            if (!solid) {
                float bgra[4];
                gradientSources(gradient, &x, 1, ox, py, alpha, bgra, &sa);
                src[0] = bgra[3], src[1] = bgra[2], src[2] = bgra[1], src[3] = bgra[0];
            }
            blend(px[x], src, f, sa * f);
        }
        lo_[y] = INT32_MAX;
        hi_[y] = -1;
    }
    yMin_ = INT32_MAX;
    yMax_ = -1;
}

void StrokeSurface::fold(const Shading& shading, double alpha) {
    const float sa = static_cast<float>(clamp01(shading.a.a) * clamp01(alpha));
    if (!(sa > 0) || !haveGroup()) {
        clear();
        return;
    }
    const bool wide = wideVectors();
    for (int y = yMin_; y <= yMax_; ++y) foldRow(y, sa, wide, lo_[y]);
    group_.yMin = std::min(group_.yMin, yMin_);
    group_.yMax = std::max(group_.yMax, yMax_);
    yMin_ = INT32_MAX;
    yMax_ = -1;
}

void StrokeSurface::foldWithCore(const Shading& shading, double alpha, StrokeSurface& core, const Shading& coreShading,
                                 double coreAlpha) {
    const float sa = static_cast<float>(clamp01(shading.a.a) * clamp01(alpha));
    const float ca = static_cast<float>(clamp01(coreAlpha));
    const bool wide = wideVectors();
    if (!wide || !(sa > 0) || !(ca > 0) || !haveGroup() || !core.grey_ || core.oy_ != oy_ || core.h_ != h_ ||
        core.ox_ != ox_ || core.w_ != w_) {
        fold(shading, alpha);
        core.finish(coreShading, coreAlpha);
        return;
    }
    const float s = ca * 255.0f;
    const int y0 = std::min(yMin_, core.yMin_), y1 = std::max(yMax_, core.yMax_);
    for (int y = y0; y <= y1; ++y) {
        int from = INT32_MIN; // where what is left of both begins
#if defined(__x86_64__) || defined(__i386__)
        const int x = lo_[y];
        if (x <= hi_[y] && core.lo_[y] == x && core.hi_[y] == hi_[y]) {
            const std::size_t at = static_cast<std::size_t>(y) * w_;
            from = x + foldWithCoreWide(cov_ + at + x, group_.cov + at + x, sa, core.cov_ + at + x,
                                        core.grey_ + static_cast<qsizetype>(y) * core.stride_ + x, s, ca,
                                        std::min(((hi_[y] + 1 - x) + 7) & ~7, w_ - x));
        }
#endif
        // What is left of either (or all of each, where their spans differ).
        core.greyRow(y, s, ca, wide, from);
        foldRow(y, sa, wide, from);
    }
    group_.yMin = std::min(group_.yMin, yMin_);
    group_.yMax = std::max(group_.yMax, yMax_);
    yMin_ = core.yMin_ = INT32_MAX;
    yMax_ = core.yMax_ = -1;
}

void StrokeSurface::finishGroup(const Shading& shading) {
    if (!group_.cov) return;
    // The group's coverage already holds the opacity of every stroke and of the
    // shading: its colours go on at full opacity.
    Shading opaque = shading;
    opaque.a.a = opaque.b.a = 1;
    swapGroup();
    finish(opaque, 1.0);
    swapGroup();
}

void StrokeSurface::finishGrey(float sa) {
    const float s = sa * 255.0f;
    const bool wide = wideVectors();
    for (int y = yMin_; y <= yMax_; ++y) greyRow(y, s, sa, wide, lo_[y]);
    yMin_ = INT32_MAX;
    yMax_ = -1;
}

void StrokeSurface::greyRow(int y, float s, float sa, [[maybe_unused]] bool wide, int from) {
    if (hi_[y] < lo_[y]) return;
    std::uint8_t* c = cov_ + static_cast<std::size_t>(y) * w_;
    std::uint8_t* g = grey_ + static_cast<qsizetype>(y) * stride_;
    int x = std::max(from, lo_[y]);
#if defined(__x86_64__) || defined(__i386__)
    // Whole eights where the row has room (its coverage beyond the span is clear).
    if (wide && x <= hi_[y])
        x += blendGreyWide(c + x, g + x, std::min(((hi_[y] + 1 - x) + 7) & ~7, w_ - x), s, sa);
#endif
    for (; x <= hi_[y]; ++x) {
        if (!c[x]) continue;
        const float f = static_cast<float>(c[x]) * (1.0f / 255.0f);
        c[x] = 0;
        const float v = s * f + static_cast<float>(g[x]) * (1.0f - sa * f) + 0.5f;
        g[x] = static_cast<std::uint8_t>(std::min(v, 255.0f));
    }
    lo_[y] = INT32_MAX;
    hi_[y] = -1;
}

void StrokeSurface::foldRow(int y, float sa, [[maybe_unused]] bool wide, int from) {
    if (hi_[y] < lo_[y]) return;
    std::uint8_t* c = cov_ + static_cast<std::size_t>(y) * w_;
    std::uint8_t* a = group_.cov + static_cast<std::size_t>(y) * w_;
    int x = std::max(from, lo_[y]);
#if defined(__x86_64__) || defined(__i386__)
    // Whole eights where the row has room (its coverage beyond the span is clear).
    if (wide && x <= hi_[y]) x += foldWide(c + x, a + x, std::min(((hi_[y] + 1 - x) + 7) & ~7, w_ - x), sa);
#endif
    for (; x <= hi_[y]; ++x) {
        if (!c[x]) continue;
        a[x] = foldCoverage(a[x], c[x], sa);
        c[x] = 0;
    }
    group_.lo[y] = std::min(group_.lo[y], lo_[y]);
    group_.hi[y] = std::max(group_.hi[y], hi_[y]);
    lo_[y] = INT32_MAX;
    hi_[y] = -1;
}

void StrokeSurface::blend(std::uint32_t& px, const float* src, float f, float a) {
    const float keep = 1.0f - a;
    const auto ch = [&](int shift, float s) {
        const float v = s * f + static_cast<float>((px >> shift) & 0xffu) * keep + 0.5f;
        return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
    };
    const std::uint32_t A = ch(24, src[0]);
    const std::uint32_t R = std::min(A, ch(16, src[1]));
    const std::uint32_t G = std::min(A, ch(8, src[2]));
    const std::uint32_t B = std::min(A, ch(0, src[3]));
    px = (A << 24) | (R << 16) | (G << 8) | B;
}

void StrokeSurface::clear() {
    for (int y = yMin_; y <= yMax_; ++y) {
        if (hi_[y] >= lo_[y])
            std::memset(cov_ + static_cast<std::size_t>(y) * w_ + lo_[y], 0, static_cast<std::size_t>(hi_[y] - lo_[y] + 1));
        lo_[y] = INT32_MAX;
        hi_[y] = -1;
    }
    yMin_ = INT32_MAX;
    yMax_ = -1;
}

} // namespace orvane
