#include "OrvanCanvas.h"

#include "Look.h"
#include "Parallel.h"
#include "model/Animation.h"
#include "model/Guides.h"
#include "model/Numeric.h"
#include "model/Presets.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

// --- Pure helpers ------------------------------------------------------------------

namespace {

constexpr double kOn = 0.001;
constexpr int kLevels = 40;

double valueOr(const LayerState& s, Param p, double fallback) {
    const double* v = s.v.find(p);
    return v ? *v : fallback;
}

bool afterglowOn(const ScreenLook& look) { return look.on && look.afterglow > kOn; }

} // namespace

int afterglowLevel(const LayerFrame& lf, const ScreenLook& look, int i) {
    if (!afterglowOn(look)) return kLevels;
    const int n = static_cast<int>(lf.pts->size());
    const double u = clamp01((static_cast<double>(i) + 0.5) / std::max(n, 1));
    const double p = easeInverse(lf.clipEase, u);
    const double drawnAt = lf.clipStart + p * std::max(1e-6, lf.clipEnd - lf.clipStart);
    const double age = lf.now - drawnAt;
    if (!(age > 0)) return kLevels;
    const double f = clamp01(look.fadeTo);
    const double b = f + (1 - f) * std::exp2(-age / look.afterglow);
    return static_cast<int>(std::clamp<long long>(saturatingRound<long long>(kLevels * b, kLevels), 0, kLevels));
}

std::vector<GlowSegment> afterglowSegments(const LayerFrame& lf, const ScreenLook& look, int a, int b) {
    std::vector<GlowSegment> out;
    if (!afterglowOn(look)) {
        out.push_back({a, b, 1.0});
        return out;
    }
    const int n = static_cast<int>(lf.pts->size());
    const int step = n >= 400 ? n / 400 : 1;
    int cur = afterglowLevel(lf, look, a);
    int segStart = a;
    for (long long i = static_cast<long long>(a) + step; i < b; i += step) {
        const int L = afterglowLevel(lf, look, static_cast<int>(i));
        if (L != cur) {
            out.push_back({segStart, static_cast<int>(std::min<long long>(i + 1, b)), cur / double(kLevels)});
            segStart = static_cast<int>(i);
            cur = L;
        }
    }
    out.push_back({segStart, b, cur / double(kLevels)});
    return out;
}

int rainbowChunk(int n) { return n >= 140 ? n / 140 : 1; }

Point placePoint(const LayerFrame& lf, const ViewMap& map, const ScreenLook& look, Size art, Point c) {
    const LayerXf xf(lf.state);
    Point p = xf.apply(c);
    if (look.on && look.curve > kOn) {
        const double hx = art.width / 2, hy = art.height / 2;
        if (hx > 0 && hy > 0) {
            const double s = 1 / (1 + 0.16 * look.curve * ((p.x / hx) * (p.x / hx) + (p.y / hy) * (p.y / hy)));
            p = {p.x * s, p.y * s};
        }
    }
    return map.apply(p);
}

// --- Stroke rasteriser ---------------------------------------------------------------

namespace {

// How a stroke is coloured: one colour, or a linear or radial gradient between two
// colours (padded beyond its ends), positions in device pixels.
struct Shading {
    enum Kind { solid, linear, radial } kind = solid;
    RGBA a, b;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // linear: start and end; radial: centre in x0, y0
    double radius = 0;

    // The colour at gradient position t (clamped to 0...1).
    RGBA mix(double t) const {
        t = clamp01(t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

// The colour of a shading at device pixels: the gradient's constants worked out once
// for all the pixels of a stroke.
class ShadingSampler {
public:
    explicit ShadingSampler(const Shading& s) : s_(s) {
        if (s.kind == Shading::linear) {
            const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
            const double l2 = dx * dx + dy * dy;
            if (l2 > 0) {
                gx_ = dx / l2;
                gy_ = dy / l2;
            }
        } else if (s.kind == Shading::radial && s.radius > 0) {
            inv_ = 1 / s.radius;
        }
    }

    RGBA at(double px, double py) const {
        switch (s_.kind) {
        case Shading::solid: return s_.a;
        case Shading::linear: return s_.mix((px - s_.x0) * gx_ + (py - s_.y0) * gy_);
        case Shading::radial: {
            if (!(s_.radius > 0)) return s_.mix(1);
            const double dx = px - s_.x0, dy = py - s_.y0;
            return s_.mix(std::sqrt(dx * dx + dy * dy) * inv_);
        }
        }
        return s_.a;
    }

private:
    const Shading& s_;
    double gx_ = 0, gy_ = 0, inv_ = 0;
};

// Coverage of n pixels of one row by a capsule, merged by maximum into `out`: px0 and py
// are the first pixel's centre relative to the segment's start. Pixel k sits at
// k + px0, formed the same way in every loop below, and every loop does the same
// operations on it, so each gives the same bytes.
// A second coverage from the same distances (a narrower line along the same segment,
// the hot core) can go into `out2` with its own reach and strength.
struct CoverArgs {
    float px0, py, fdx, fdy, invL2, reach, strength;
    std::uint8_t* out2 = nullptr;
    float reach2 = 0, strength2 = 0;
};

inline void coverTail(std::uint8_t* out, int k, int n, const CoverArgs& a) {
    const float pyd = a.py * a.fdy;
    for (; k < n; ++k) {
        const float px = static_cast<float>(k) + a.px0;
        float t = (px * a.fdx + pyd) * a.invL2;
        t = std::min(std::max(t, 0.0f), 1.0f);
        const float ex = px - t * a.fdx, ey = a.py - t * a.fdy;
        const float dist = std::sqrt(ex * ex + ey * ey);
        float c = a.reach - dist;
        c = std::min(std::max(c, 0.0f), 1.0f);
        const auto v = static_cast<std::uint8_t>(c * a.strength + 0.5f);
        out[k] = std::max(out[k], v);
        if (a.out2) {
            float c2 = a.reach2 - dist;
            c2 = std::min(std::max(c2, 0.0f), 1.0f);
            const auto v2 = static_cast<std::uint8_t>(c2 * a.strength2 + 0.5f);
            a.out2[k] = std::max(a.out2[k], v2);
        }
    }
}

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

#if defined(__x86_64__) || defined(__i386__)
// Coverage of eight pixels at distance `dist` from the segment, merged into `to`.
__attribute__((target("avx2"), always_inline)) inline void mergeCover8(std::uint8_t* to, __m256 dist, __m256 reach,
                                                                        __m256 strength) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    __m256 c = _mm256_sub_ps(reach, dist);
    c = _mm256_min_ps(_mm256_max_ps(c, zero), one);
    const __m256i v = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, strength), half));
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i b = _mm_packus_epi16(w, w);
    const __m128i cur = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(to));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_max_epu8(b, cur));
}

// Several rows of one capsule eight pixels at a time, its constants set up once.
__attribute__((target("avx2"))) void coverRowsWide(const CoverRow* rows, int count, const CoverShape& sh) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 vdx = _mm256_set1_ps(sh.fdx), vdy = _mm256_set1_ps(sh.fdy), vinv = _mm256_set1_ps(sh.invL2);
    const __m256 vreach = _mm256_set1_ps(sh.reach), vstr = _mm256_set1_ps(sh.strength);
    const __m256 vreach2 = _mm256_set1_ps(sh.reach2), vstr2 = _mm256_set1_ps(sh.strength2);
    const __m256 step = _mm256_set_ps(7, 6, 5, 4, 3, 2, 1, 0);
    for (int j = 0; j < count; ++j) {
        const CoverRow& row = rows[j];
        const CoverArgs a{row.px0, row.py, sh.fdx, sh.fdy, sh.invL2, sh.reach, sh.strength, row.out2, sh.reach2,
                          sh.strength2};
        const __m256 vpy = _mm256_set1_ps(a.py), vpyd = _mm256_set1_ps(a.py * a.fdy), vpx0 = _mm256_set1_ps(a.px0);
        std::uint8_t* out = row.out;
        int k = 0;
        for (; k + 8 <= row.n; k += 8) {
            const __m256 px = _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(k)), step), vpx0);
            __m256 t = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(px, vdx), vpyd), vinv);
            t = _mm256_min_ps(_mm256_max_ps(t, zero), one);
            const __m256 ex = _mm256_sub_ps(px, _mm256_mul_ps(t, vdx));
            const __m256 ey = _mm256_sub_ps(vpy, _mm256_mul_ps(t, vdy));
            const __m256 dist = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey)));
            mergeCover8(out + k, dist, vreach, vstr);
            if (row.out2) mergeCover8(row.out2 + k, dist, vreach2, vstr2);
        }
        if (k < row.n) coverTail(out, k, row.n, a);
    }
}
#endif

// One row without the wider vector units.
void coverRow(std::uint8_t* out, int n, const CoverArgs& a) {
    int k = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 vdx = _mm_set1_ps(a.fdx), vdy = _mm_set1_ps(a.fdy), vinv = _mm_set1_ps(a.invL2);
    const __m128 vpy = _mm_set1_ps(a.py), vpyd = _mm_set1_ps(a.py * a.fdy), vreach = _mm_set1_ps(a.reach);
    const __m128 vstr = _mm_set1_ps(a.strength), half = _mm_set1_ps(0.5f), vpx0 = _mm_set1_ps(a.px0);
    const __m128 step = _mm_set_ps(3, 2, 1, 0);
    for (; k + 4 <= n; k += 4) {
        const __m128 px = _mm_add_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(k)), step), vpx0);
        __m128 t = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(px, vdx), vpyd), vinv);
        t = _mm_min_ps(_mm_max_ps(t, zero), one);
        const __m128 ex = _mm_sub_ps(px, _mm_mul_ps(t, vdx));
        const __m128 ey = _mm_sub_ps(vpy, _mm_mul_ps(t, vdy));
        const __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
        const auto merge = [&](std::uint8_t* to, __m128 reachV, __m128 strV) {
            __m128 c = _mm_sub_ps(reachV, dist);
            c = _mm_min_ps(_mm_max_ps(c, zero), one);
            const __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, strV), half));
            const __m128i w = _mm_packs_epi32(v, v);
            const __m128i b = _mm_packus_epi16(w, w);
            std::uint32_t cur;
            std::memcpy(&cur, to + k, 4);
            const std::uint32_t merged = static_cast<std::uint32_t>(
                _mm_cvtsi128_si32(_mm_max_epu8(b, _mm_cvtsi32_si128(static_cast<int>(cur)))));
            std::memcpy(to + k, &merged, 4);
        };
        merge(out, vreach, vstr);
        if (a.out2) merge(a.out2, _mm_set1_ps(a.reach2), _mm_set1_ps(a.strength2));
    }
#endif
    coverTail(out, k, n, a);
}

#if defined(__x86_64__) || defined(__i386__)
// One colour blended over a row span eight pixels at a time: the source src (lanes
// blue, green, red, alpha; premultiplied, 0...255) at alpha sa, each pixel at its own
// coverage, by the operations of the one-pixel blend lane by lane (no fused multiply-add),
// so the pixels are the same. Pixels without coverage are left as they are. Returns how
// many pixels it did, a multiple of eight; the coverage it read is cleared.
__attribute__((target("avx2"))) int blendSpanWide(std::uint8_t* cov, std::uint32_t* px, int n, const float* src,
                                                  float sa) {
    const __m256 inv255 = _mm256_set1_ps(1.0f / 255.0f), one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(255.0f);
    const __m256 s = _mm256_setr_ps(src[3], src[2], src[1], src[0], src[3], src[2], src[1], src[0]);
    const __m256 vsa = _mm256_set1_ps(sa);
    const __m256i pick[4] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
                             _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        std::uint64_t c8;
        std::memcpy(&c8, cov + x, 8);
        if (!c8) continue;
        std::memset(cov + x, 0, 8);
        const __m128i cb = _mm_cvtsi64_si128(static_cast<long long>(c8));
        const __m256i ci = _mm256_cvtepu8_epi32(cb);
        const __m256 f8 = _mm256_mul_ps(_mm256_cvtepi32_ps(ci), inv255);
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + x));
        __m256i packed16[2];
        for (int h = 0; h < 2; ++h) {
            // Four pixels: two 256-bit vectors of two pixels each.
            const __m128i four = h == 0 ? _mm256_castsi256_si128(old) : _mm256_extracti128_si256(old, 1);
            __m256i iv[2];
            for (int q = 0; q < 2; ++q) {
                const __m128i two = q == 0 ? _mm_unpacklo_epi64(four, four) : _mm_unpackhi_epi64(four, four);
                const __m256 d = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(two));
                const __m256 f = _mm256_permutevar8x32_ps(f8, pick[h * 2 + q]);
                const __m256 keep = _mm256_sub_ps(one, _mm256_mul_ps(vsa, f));
                __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(s, f), _mm256_mul_ps(d, keep)), half);
                v = _mm256_min_ps(v, top);
                iv[q] = _mm256_cvttps_epi32(v);
            }
            // Words, pixel order 0, 1 | 2, 3 within the lanes after packing.
            __m256i w = _mm256_packs_epi32(iv[0], iv[1]); // lane 0: px0, px2; lane 1: px1, px3
            // Colours no higher than alpha (word 3 of each pixel).
            w = _mm256_min_epi16(w, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)),
                                                          _MM_SHUFFLE(3, 3, 3, 3)));
            packed16[h] = w;
        }
        // Bytes: packus works within lanes, giving lane 0: px0 px2 px4 px6, lane 1: px1 px3 px5 px7.
        const __m256i b = _mm256_packus_epi16(packed16[0], packed16[1]);
        const __m256i fresh = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        const __m256i covered = _mm256_cmpgt_epi32(ci, _mm256_setzero_si256());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + x), _mm256_blendv_epi8(old, fresh, covered));
    }
    return x;
}
#endif

// coverRow over several rows of one capsule.
void coverRows(const CoverRow* rows, int count, const CoverShape& sh) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && wideVectorsAllowed()) {
        coverRowsWide(rows, count, sh);
        return;
    }
#endif
    for (int j = 0; j < count; ++j) {
        const CoverRow& row = rows[j];
        coverRow(row.out, row.n,
                 CoverArgs{row.px0, row.py, sh.fdx, sh.fdy, sh.invL2, sh.reach, sh.strength, row.out2, sh.reach2,
                           sh.strength2});
    }
}

// Premultiplied ARGB pixels over a band of rows of device pixels (a scratch image of its
// own, or a region of the painter's own image), and the coverage buffer of the stroke
// being built. A stroke is a set of capsules (round-capped segments) and discs whose
// coverages merge by maximum; finishing it blends the covered pixels at one opacity and
// clears the coverage again. Each row remembers the columns the stroke reached, so
// finishing visits only those.
class StrokeSurface {
public:
    // Pixels `bits` (row stride in pixels) standing for the device pixels w x h from (ox, oy).
    // `slot` 0 or 1: two surfaces of one thread in use at once take different ones.
    StrokeSurface(std::uint32_t* bits, qsizetype stride, int ox, int oy, int w, int h, int slot = 0)
        : ox_(ox), oy_(oy), w_(w), h_(h), bits_(bits), stride_(stride) {
        // The coverage and row spans are kept between surfaces of this thread, always
        // clear outside a stroke, so that each band does not allocate and clear its own.
        static thread_local std::vector<std::uint8_t> covs[2];
        static thread_local std::vector<int> los[2], his[2];
        std::vector<std::uint8_t>& cov = covs[slot];
        std::vector<int>& lo = los[slot];
        std::vector<int>& hi = his[slot];
        const std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        if (cov.size() < need) cov.resize(need, 0);
        if (lo.size() < static_cast<std::size_t>(h)) {
            lo.resize(static_cast<std::size_t>(h), INT32_MAX);
            hi.resize(static_cast<std::size_t>(h), -1);
        }
        cov_ = cov.data();
        lo_ = lo.data();
        hi_ = hi.data();
    }
    ~StrokeSurface() { clear(); }
    StrokeSurface(const StrokeSurface&) = delete;
    StrokeSurface& operator=(const StrokeSurface&) = delete;

    int top() const { return oy_; }
    int bottom() const { return oy_ + h_; }

    // A segment from a to b (device pixels) of the given width with round ends; with
    // `also` (a surface over the same pixels), the same segment at `alsoWidth`, no wider,
    // into that one too, from the same distances.
    void capsule(double ax, double ay, double bx, double by, double width, StrokeSurface* also = nullptr,
                 double alsoWidth = 0) {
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
        if (y0 <= y1) {
            yMin_ = std::min(yMin_, y0);
            yMax_ = std::max(yMax_, y1);
            if (also) {
                also->yMin_ = std::min(also->yMin_, y0);
                also->yMax_ = std::max(also->yMax_, y1);
            }
        }
    }

    // A filled disc of radius r around (cx, cy).
    void disc(double cx, double cy, double r) { capsule(cx, cy, cx, cy, 2 * r); }

    // Blends the stroke built so far at `alpha` with `shading`, and starts a new one.
    void finish(const Shading& shading, double alpha) {
        alpha = clamp01(alpha);
        if (!(alpha > 0)) {
            clear();
            return;
        }
        const bool solid = shading.kind == Shading::solid;
        const ShadingSampler sampler(shading);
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
#if defined(__x86_64__) || defined(__i386__)
        static const bool wideCpu = __builtin_cpu_supports("avx2");
        const bool wide = solid && wideCpu && wideVectorsAllowed();
#endif
        for (int y = yMin_; y <= yMax_; ++y) {
            if (hi_[y] < lo_[y]) continue;
            std::uint8_t* c = cov_ + static_cast<std::size_t>(y) * w_;
            std::uint32_t* px = bits_ + static_cast<qsizetype>(y) * stride_;
            int x = lo_[y];
#if defined(__x86_64__) || defined(__i386__)
            // One colour over the whole span at once, rounded up to whole eights where the
            // row has room (its coverage beyond the span is clear, and uncovered pixels
            // are left alone); the few pixels left go below.
            if (wide) {
                const int n = std::min(((hi_[y] + 1 - x) + 7) & ~7, w_ - x);
                x += blendSpanWide(c + x, px + x, n, src, sa);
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
            const auto blendOne = [&](int x) {
                if (!solid) {
                    prepare(sampler.at(ox_ + x + 0.5, oy_ + y + 0.5));
                    s = _mm_set_ps(src[0], src[1], src[2], src[3]);
                    vsa = _mm_set1_ps(sa);
                }
                blendAt(x);
            };
            // A row's span reaches from the stroke's leftmost to its rightmost pixel and
            // may be mostly uncovered: sixteen coverage bytes are tested at once and only
            // the covered pixels visited.
            const __m128i zero8 = _mm_setzero_si128();
            for (; x + 16 <= end; x += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
                unsigned mask = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero8))) & 0xffffu;
                while (mask) {
                    blendOne(x + __builtin_ctz(mask));
                    mask &= mask - 1;
                }
            }
            for (; x < end; ++x)
                if (c[x]) blendOne(x);
#endif
            for (; x <= hi_[y]; ++x) {
                if (!c[x]) continue;
                const float f = c[x] * (1.0f / 255.0f);
                c[x] = 0;
                if (!solid) prepare(sampler.at(ox_ + x + 0.5, oy_ + y + 0.5));
                blend(px[x], src, f, sa * f);
            }
            lo_[y] = INT32_MAX;
            hi_[y] = -1;
        }
        yMin_ = INT32_MAX;
        yMax_ = -1;
    }

private:
    // Source over: src (premultiplied, 0...255, alpha first) scaled by coverage f, with
    // alpha a = f times the source alpha.
    static void blend(std::uint32_t& px, const float* src, float f, float a) {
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

    // Drops a stroke that was never finished, leaving the buffers clear.
    void clear() {
        for (int y = yMin_; y <= yMax_; ++y) {
            if (hi_[y] >= lo_[y])
                std::memset(cov_ + static_cast<std::size_t>(y) * w_ + lo_[y], 0, static_cast<std::size_t>(hi_[y] - lo_[y] + 1));
            lo_[y] = INT32_MAX;
            hi_[y] = -1;
        }
        yMin_ = INT32_MAX;
        yMax_ = -1;
    }

    int clampRow(double v) const { return static_cast<int>(clampTo(v - oy_, 0, h_)); }
    int clampCol(double v) const { return static_cast<int>(clampTo(v - ox_, 0, w_)); }

    int ox_, oy_, w_, h_;
    std::uint32_t* bits_ = nullptr;
    qsizetype stride_ = 0;
    std::uint8_t* cov_ = nullptr;
    int* lo_ = nullptr;
    int* hi_ = nullptr;
    int yMin_ = INT32_MAX, yMax_ = -1;
};

struct DevicePoint {
    double x, y;
};

RGBA white() { return {1, 1, 1, 1}; }

// Consecutive segments of a polyline are grouped this many at a time, with the rows
// they reach, so that a band of rows skips the groups that cannot touch it.
constexpr int kGroup = 32;

// The strokes of one layer call, recorded first and painted afterwards: a stroke is a
// list of parts (open polylines through drawn points, or discs) with one shading and
// opacity. Widths are in device pixels.
class StrokeList {
public:
    // Starts an empty list, keeping the storage of earlier ones.
    void reset(double scale) {
        scale_ = scale;
        parts_.clear();
        strokes_.clear();
        groups_.clear();
        begin_ = 0;
        segments_ = 0;
    }

    // Adds the open polyline through points a...b-1 to the stroke being built; with a
    // core width, also to the core stroke being built, in the same walk. A width of 0
    // leaves the line out.
    void polyline(int a, int b, double width, double coreWidth = 0) {
        parts_.push_back({a, b, width * scale_, coreWidth * scale_, false, 0});
        segments_ += static_cast<std::size_t>(std::max(b - a - 1, 0));
    }
    void segment(int i, double width) { polyline(i, i + 2, width); }
    void disc(int i, double radius) {
        parts_.push_back({i, i + 1, 2 * radius * scale_, 0, true, 0});
        segments_ += 1;
    }
    void finish(const Shading& s, double alpha) {
        strokes_.push_back({begin_, parts_.size(), s, alpha, false});
        begin_ = parts_.size();
    }
    // Finishes the core stroke built alongside (white at `alpha`); parts added since the
    // last finish that carry no line go to it.
    void finishCore(double alpha) {
        Shading white;
        white.a = {1, 1, 1, 1};
        strokes_.push_back({begin_, parts_.size(), white, alpha, true});
        begin_ = parts_.size();
    }

    std::size_t segments() const { return segments_; }

    // The rows each group of segments reaches, from the device points.
    void measure(const std::vector<DevicePoint>& dev, int start) {
        const auto at = [&](int i) -> const DevicePoint& { return dev[static_cast<std::size_t>(i - start)]; };
        groups_.clear();
        for (Part& p : parts_) {
            p.group = groups_.size();
            const double reach = std::max({p.width, p.coreWidth, 1.0}) / 2 + 2;
            const int last = p.disc ? p.a : p.b - 1;
            for (int g = p.a; g <= last; g += kGroup) {
                const int e = std::min(last, g + kGroup);
                double lo = INFINITY, hi = -INFINITY;
                for (int i = g; i <= e; ++i) {
                    const double y = at(i).y;
                    if (!std::isfinite(y)) continue;
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                }
                groups_.push_back({static_cast<float>(lo - reach), static_cast<float>(hi + reach)});
                if (p.disc) break;
            }
        }
    }

    // Paints every stroke, in order, into the pixels of `surface`, and the core strokes
    // into `core` (over the same pixels).
    void paint(StrokeSurface& surface, StrokeSurface* core, const std::vector<DevicePoint>& dev, int start) const {
        const auto at = [&](int i) -> const DevicePoint& { return dev[static_cast<std::size_t>(i - start)]; };
        const float top = static_cast<float>(surface.top()), bottom = static_cast<float>(surface.bottom());
        for (const Stroke& st : strokes_) {
            for (std::size_t k = st.partBegin; k < st.partEnd; ++k) {
                const Part& p = parts_[k];
                if (p.disc) {
                    const Group& gr = groups_[p.group];
                    if (gr.hi >= top && gr.lo <= bottom) surface.disc(at(p.a).x, at(p.a).y, p.width / 2);
                    continue;
                }
                std::size_t g = p.group;
                for (int s = p.a; s + 1 < p.b; s += kGroup, ++g) {
                    if (groups_[g].hi < top || groups_[g].lo > bottom) continue;
                    const int e = std::min(p.b - 1, s + kGroup);
                    for (int i = s; i < e; ++i) {
                        const DevicePoint& u = at(i);
                        const DevicePoint& v = at(i + 1);
                        surface.capsule(u.x, u.y, v.x, v.y, p.width, core, p.coreWidth);
                    }
                }
            }
            if (!st.core)
                surface.finish(st.shading, st.alpha);
            else if (core)
                core->finish(st.shading, st.alpha);
        }
    }

private:
    struct Part {
        int a, b;
        double width, coreWidth;
        bool disc;
        std::size_t group; // first group of its segments
    };
    struct Stroke {
        std::size_t partBegin, partEnd;
        Shading shading;
        double alpha;
        bool core; // finishes the core stroke
    };
    struct Group {
        float lo, hi;
    };
    double scale_ = 1;
    std::vector<Part> parts_;
    std::vector<Stroke> strokes_;
    std::vector<Group> groups_;
    std::size_t begin_ = 0;
    std::size_t segments_ = 0;
};

// Paints the strokes into w x h device pixels from (ox, oy), held at `bits`, in bands of
// rows shared out among up to `threads` workers (0: one per core). The bands are cut the
// same way whatever the number of workers, and every pixel goes through the same strokes
// in the same order whichever worker paints its band, so the result does not depend on it.
// The core strokes go into `coreBits` (the same pixels of another picture, same stride),
// when given.
void paintInBands(StrokeList& strokes, const std::vector<DevicePoint>& dev, int start, std::uint32_t* bits,
                  std::uint32_t* coreBits, qsizetype stride, int ox, int oy, int w, int h, int threads) {
    strokes.measure(dev, start);
    // Small layers are not worth waking workers for.
    if (strokes.segments() < 2000) threads = 1;
    // Bands of a few rows share the work out and keep each worker's pixels in its cache;
    // on one thread tall bands visit each segment fewer times. A band's coverage takes a
    // byte a pixel, kept by the thread: tall bands stay within a few megabytes.
    constexpr int kInlineBandBytes = 4 << 20;
    const int bandRows =
        parallelLoopsInline(threads) ? std::max(16, std::min(h, kInlineBandBytes / std::max(w, 1))) : 16;
    const int bands = (h + bandRows - 1) / bandRows;
    parallelFor(bands, threads, [&](int k) {
        const int r0 = k * bandRows, r1 = std::min(h, r0 + bandRows);
        // The strokes reach the band's pixels in no useful order: fetch them into the
        // cache in one sequential sweep first rather than one miss at a time.
        for (int r = r0; r < r1; ++r) {
            const char* row = reinterpret_cast<const char*>(bits + static_cast<qsizetype>(r) * stride);
            for (int b = 0; b < w * 4; b += 64) __builtin_prefetch(row + b, 1, 3);
        }
        StrokeSurface surface(bits + static_cast<qsizetype>(r0) * stride, stride, ox, oy + r0, w, r1 - r0);
        if (!coreBits) {
            strokes.paint(surface, nullptr, dev, start);
            return;
        }
        StrokeSurface core(coreBits + static_cast<qsizetype>(r0) * stride, stride, ox, oy + r0, w, r1 - r0, 1);
        strokes.paint(surface, &core, dev, start);
    });
}

} // namespace

namespace {

// A painter whose strokes can blend straight into the image behind it: a plain
// premultiplied image painted over normally, unclipped.
QImage* directImage(QPainter& ctx) {
    QPaintDevice* device = ctx.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* img = static_cast<QImage*>(device);
    const bool direct = img->format() == QImage::Format_ARGB32_Premultiplied &&
                        ctx.compositionMode() == QPainter::CompositionMode_SourceOver && !ctx.hasClipping();
    return direct ? img : nullptr;
}

// drawLayer; with coreCtx (a direct painter over an image like ctx's, mapped alike), the
// hot core goes into that one in the same walk over the geometry as the line.
void drawStrokes(QPainter& ctx, QPainter* coreCtx, const ViewMap& map, const LayerFrame& lf, const ScreenLook& look,
                 Size art, bool core, int threads) {
    const std::vector<Point>& pts = *lf.pts;
    const int n = static_cast<int>(std::min<std::size_t>(pts.size(), INT32_MAX));
    const int end = std::min(lf.end, n);
    const int start = std::max(lf.start, 0);
    const double op = clamp01(valueOr(lf.state, Param::opacity, 100) / 100);
    if (static_cast<long long>(end) - start < 2 || op <= 0) return;
    QPaintDevice* device = ctx.device();
    if (!device) return;

    // Everything is stroked in device pixels; the surface-to-device transform's scale
    // turns widths and radii into pixels.
    const QTransform T = ctx.deviceTransform();
    const double scale = std::sqrt(std::abs(T.m11() * T.m22() - T.m12() * T.m21()));
    const double alpha0 = clamp01(ctx.opacity()) * op;
    const bool glow = afterglowOn(look);

    const auto toDevice = [&](Point s) {
        const QPointF d = T.map(QPointF(s.x, s.y));
        return DevicePoint{d.x(), d.y()};
    };
    const auto place = [&](Point c) { return placePoint(lf, map, look, art, c); };

    // The drawn points placed as placePoint places them, with the layer's placement
    // worked out once, in parallel for long lines.
    // Kept between calls of this thread: a long line's points are not allocated and
    // faulted in afresh for every layer and pass.
    static thread_local std::vector<DevicePoint> devStore;
    std::vector<DevicePoint>& dev = devStore;
    dev.resize(static_cast<std::size_t>(end - start));
    {
        const LayerXf xf(lf.state);
        const bool curved = look.on && look.curve > kOn && art.width / 2 > 0 && art.height / 2 > 0;
        const double hx = art.width / 2, hy = art.height / 2;
        const bool plain = T.type() <= QTransform::TxScale;
        const double m11 = T.m11(), m22 = T.m22(), tdx = T.dx(), tdy = T.dy();
        constexpr int kJob = 8192;
        const int count = end - start;
        parallelFor((count + kJob - 1) / kJob, count > 4 * kJob ? threads : 1, [&](int j) {
            const int i0 = start + j * kJob, i1 = std::min(end, i0 + kJob);
            for (int i = i0; i < i1; ++i) {
                Point p = xf.apply(pts[static_cast<std::size_t>(i)]);
                if (curved) {
                    const double f =
                        1 / (1 + 0.16 * look.curve * ((p.x / hx) * (p.x / hx) + (p.y / hy) * (p.y / hy)));
                    p = {p.x * f, p.y * f};
                }
                const Point sp = map.apply(p);
                dev[static_cast<std::size_t>(i - start)] =
                    plain ? DevicePoint{m11 * sp.x + tdx, m22 * sp.y + tdy} : toDevice(sp);
            }
        });
    }

    const double lw = std::max(valueOr(lf.state, Param::strokeWidth, 3) * map.k, 0.25);
    const double coreWidth = std::max(0.36 * lw, 0.35);
    const double headR =
        std::max(1.5, (0.6 * lf.headAlpha + 0.4) * map.k * valueOr(lf.state, Param::penSize, 14) / 2);
    double reach = core ? coreWidth / 2 : std::max(lw, (0.4 + 2 * std::max(lf.cometFade, 0.0)) * lw) / 2;
    if (!core && lf.headAlpha > 0) reach = std::max(reach, headR);
    if (coreCtx) reach = std::max(reach, coreWidth / 2);
    const double alphaCore = coreCtx ? clamp01(coreCtx->opacity()) * op : 0;
    reach = reach * scale + 2;

    // The scratch surface: the drawn points' bounds, widened by the widest mark, within
    // the device.
    double minX = dev[0].x, maxX = dev[0].x, minY = dev[0].y, maxY = dev[0].y;
    for (const DevicePoint& p : dev) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        minX = std::isfinite(minX) ? std::min(minX, p.x) : p.x;
        maxX = std::isfinite(maxX) ? std::max(maxX, p.x) : p.x;
        minY = std::isfinite(minY) ? std::min(minY, p.y) : p.y;
        maxY = std::isfinite(maxY) ? std::max(maxY, p.y) : p.y;
    }
    const double devW = device->width(), devH = device->height();
    const int x0 = static_cast<int>(clampTo(std::floor(minX - reach), 0, devW));
    const int y0 = static_cast<int>(clampTo(std::floor(minY - reach), 0, devH));
    const int x1 = static_cast<int>(clampTo(std::ceil(maxX + reach), 0, devW));
    const int y1 = static_cast<int>(clampTo(std::ceil(maxY + reach), 0, devH));
    if (x1 <= x0 || y1 <= y0) return;

    // Into a plain premultiplied image painted over normally the strokes blend in place;
    // otherwise into a scratch image that is then drawn with the painter's settings.
    // Blending over is associative, so both give the same picture.
    QImage* target = directImage(ctx);
    const bool direct = target != nullptr;
    QImage scratch;
    std::uint32_t* bits = nullptr;
    std::uint32_t* coreBits = nullptr;
    qsizetype stride = 0;
    if (direct) {
        stride = target->bytesPerLine() / 4;
        bits = reinterpret_cast<std::uint32_t*>(target->bits()) + y0 * stride + x0;
        if (coreCtx)
            coreBits = reinterpret_cast<std::uint32_t*>(directImage(*coreCtx)->bits()) + y0 * stride + x0;
    } else {
        scratch = QImage(x1 - x0, y1 - y0, QImage::Format_ARGB32_Premultiplied);
        if (scratch.isNull()) return;
        scratch.fill(Qt::transparent);
        stride = scratch.bytesPerLine() / 4;
        bits = reinterpret_cast<std::uint32_t*>(scratch.bits());
    }
    static thread_local StrokeList strokeStore;
    StrokeList& painter = strokeStore;
    painter.reset(scale);
    const auto pieces = runs(start, end, lf.sub);

    if (core) {
        Shading s;
        s.a = white();
        for (const auto& [a, b] : pieces) {
            if (b - a < 2) continue;
            for (const GlowSegment& g : afterglowSegments(lf, look, a, b)) {
                if (g.e - g.s < 2) continue;
                painter.polyline(g.s, g.e, coreWidth);
                painter.finish(s, alpha0 * g.f * g.f);
            }
        }
    } else {
        // The line.
        if (lf.colorMode == ColorMode::rainbow) {
            const int chunk = rainbowChunk(n);
            for (const auto& [a, b] : pieces) {
                if (b - a < 2) continue;
                const int last = b - 1;
                for (int i = a; i < last; i += chunk) {
                    const int j = static_cast<int>(std::min<long long>(static_cast<long long>(i) + chunk, last));
                    Shading s;
                    s.a = look.tinted(hsbColor(static_cast<double>(i) / n, 0.85, 0.95, 1));
                    painter.polyline(i, j + 1, lw);
                    painter.finish(s, alpha0 * (glow ? afterglowLevel(lf, look, i) / double(kLevels) : 1.0));
                    if (static_cast<long long>(i) + chunk > INT32_MAX) break;
                }
            }
        } else {
            Shading s;
            s.a = lf.colorA;
            s.b = lf.colorB;
            if (lf.colorMode == ColorMode::linear || lf.colorMode == ColorMode::radial) {
                const Rect bounds = orvanBounds(pts);
                if (lf.colorMode == ColorMode::linear) {
                    s.kind = Shading::linear;
                    const DevicePoint p0 = toDevice(place({bounds.x, bounds.y}));
                    const DevicePoint p1 = toDevice(place({bounds.x + bounds.width, bounds.y + bounds.height}));
                    s.x0 = p0.x, s.y0 = p0.y, s.x1 = p1.x, s.y1 = p1.y;
                } else {
                    s.kind = Shading::radial;
                    const DevicePoint c =
                        toDevice(place({bounds.x + bounds.width / 2, bounds.y + bounds.height / 2}));
                    s.x0 = c.x, s.y0 = c.y;
                    s.radius = std::max(bounds.width, bounds.height) * 0.6 * std::abs(LayerXf(lf.state).sc) *
                               map.k * scale;
                }
            }
            if (glow) {
                for (const auto& [a, b] : pieces) {
                    if (b - a < 2) continue;
                    for (const GlowSegment& g : afterglowSegments(lf, look, a, b)) {
                        if (g.e - g.s < 2) continue;
                        painter.polyline(g.s, g.e, lw, coreCtx ? coreWidth : 0);
                        painter.finish(s, alpha0 * g.f);
                        if (coreCtx) painter.finishCore(alphaCore * g.f * g.f);
                    }
                }
            } else {
                // All pieces as one path, stroked once (the core piece by piece).
                for (const auto& [a, b] : pieces) {
                    if (b - a < 2) continue;
                    painter.polyline(a, b, lw, coreCtx ? coreWidth : 0);
                    if (coreCtx) painter.finishCore(alphaCore);
                }
                painter.finish(s, alpha0);
            }
        }
        // The rainbow's chunks do not follow the core's segments: its core has a walk
        // of its own.
        if (coreCtx && lf.colorMode == ColorMode::rainbow) {
            for (const auto& [a, b] : pieces) {
                if (b - a < 2) continue;
                for (const GlowSegment& g : afterglowSegments(lf, look, a, b)) {
                    if (g.e - g.s < 2) continue;
                    painter.polyline(g.s, g.e, 0, coreWidth);
                    painter.finishCore(alphaCore * g.f * g.f);
                }
            }
        }

        // The comet: a streak of single segments growing brighter and wider towards
        // the pen, never bridging two stamp outlines.
        if (lf.cometFrom && lf.cometFade > 0) {
            const int from = std::max(*lf.cometFrom, start);
            const int last = end - 1;
            if (static_cast<long long>(end) - from >= 2) {
                Shading s;
                s.a = white();
                for (int i = from; i < last; ++i) {
                    if (lf.sub > 0 && (static_cast<long long>(i) + 1) % lf.sub == 0) continue;
                    const double u = static_cast<double>(i - from) / (last - from);
                    painter.segment(i, (0.4 + 2 * u * lf.cometFade) * lw);
                    painter.finish(s, alpha0 * (0.06 + 0.9 * u * u) * lf.cometFade);
                }
            }
        }

        // The pen head at the newest drawn point.
        if (lf.headAlpha > 0) {
            Shading s;
            s.a = white();
            painter.disc(end - 1, headR);
            painter.finish(s, alpha0 * lf.headAlpha);
        }
    }

    paintInBands(painter, dev, start, bits, coreBits, stride, x0, y0, x1 - x0, y1 - y0, threads);
    if (direct) return;
    // The layer's strokes carry the painter's opacity already: draw the scratch at 1,
    // pixel for pixel.
    ctx.save();
    const double dpr = device->devicePixelRatio() > 0 ? device->devicePixelRatio() : 1.0;
    ctx.resetTransform();
    ctx.setOpacity(1);
    scratch.setDevicePixelRatio(dpr);
    ctx.drawImage(QPointF(x0 / dpr, y0 / dpr), scratch);
    ctx.restore();
}

} // namespace

void drawLayer(QPainter& ctx, const ViewMap& map, const LayerFrame& lf, const ScreenLook& look, Size art,
               bool core, int threads) {
    drawStrokes(ctx, nullptr, map, lf, look, art, core, threads);
}

void drawLayerWithCore(QPainter& ctx, QPainter& coreCtx, const ViewMap& map, const LayerFrame& lf,
                       const ScreenLook& look, Size art, int threads) {
    const QImage* a = directImage(ctx);
    const QImage* b = directImage(coreCtx);
    if (a && b && a != b && a->size() == b->size() && a->bytesPerLine() == b->bytesPerLine() &&
        ctx.deviceTransform() == coreCtx.deviceTransform()) {
        drawStrokes(ctx, &coreCtx, map, lf, look, art, false, threads);
        return;
    }
    drawLayer(ctx, map, lf, look, art, false, threads);
    drawLayer(coreCtx, map, lf, look, art, true, threads);
}

namespace {

// An opaque background over a whole plain image replaces every pixel with one value:
// that value is taken from QPainter itself (one pixel filled the same way) and written
// by rows on the workers. False, having done nothing, where that does not hold.
bool fillOpaque(QPainter& ctx, Size size, const QColor& colour) {
    if (colour.alpha() != 255) return false;
    QPaintDevice* device = ctx.device();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* img = static_cast<QImage*>(device);
    if (img->format() != QImage::Format_ARGB32_Premultiplied || ctx.hasClipping() || ctx.opacity() != 1 ||
        ctx.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform t = ctx.deviceTransform();
    if (t.type() > QTransform::TxScale || t.dx() != 0 || t.dy() != 0) return false;
    if (size.width * t.m11() != img->width() || size.height * t.m22() != img->height()) return false;
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, 1, 1), colour);
    }
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(one.constBits())[0];
    uchar* const bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    const int rows = img->height(), width = img->width();
    constexpr int kRows = 64;
    parallelFor((rows + kRows - 1) / kRows, 0, [&](int j) {
        for (int y = j * kRows; y < std::min(rows, (j + 1) * kRows); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(bits + stride * y), width, value);
    });
    return true;
}

} // namespace

void renderFrame(QPainter& ctx, Size size, const FrameData& frame) {
    const double w = size.width, h = size.height;
    const ViewMap map = ViewMap::forSurface(w, h);

    const RGBA& bg = frame.background;
    const QColor background = QColor::fromRgbF(float(clamp01(bg.r)), float(clamp01(bg.g)), float(clamp01(bg.b)),
                                               float(clamp01(bg.a)));
    if (!fillOpaque(ctx, size, background)) {
        ctx.save();
        ctx.setRenderHint(QPainter::Antialiasing);
        ctx.fillRect(QRectF(0, 0, w, h), background);
        ctx.restore();
    }

    const auto drawAll = [&](QPainter& p, bool core) {
        for (const LayerFrame& lf : frame.layers) drawLayer(p, map, lf, frame.look, frame.art, core);
    };
    const auto drawBoth = [&](QPainter& lines, QPainter& cores) {
        for (const LayerFrame& lf : frame.layers) drawLayerWithCore(lines, cores, map, lf, frame.look, frame.art);
    };
    if (frame.look.active())
        renderScreen(ctx, size, map, frame.look, frame.frameIndex, drawAll, 0, drawBoth);
    else
        drawAll(ctx, false);
}

} // namespace orvane
