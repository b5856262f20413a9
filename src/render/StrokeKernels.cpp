#include "StrokeKernels.h"

#include "Parallel.h"
#include "model/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

namespace {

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

} // namespace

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

namespace {

void gradientSourcesFrom(const GradientSource& g, const int* cols, int k, int n, int ox, double py, double alpha,
                         float* out, float* sas) {
    for (; k < n; ++k) {
        const double px = static_cast<double>(ox + cols[k]) + 0.5;
        double t = 1;
        if (g.kind == GradientSource::linear) {
            t = (px - g.x0) * g.gx + (py - g.y0) * g.gy;
        } else if (g.kind == GradientSource::radial) {
            const double dx = px - g.x0, dy = py - g.y0;
            t = std::sqrt(dx * dx + dy * dy) * g.inv;
        }
        t = clamp01(t);
        const float sa = static_cast<float>(clamp01(g.a[3] + g.d[3] * t) * alpha);
        float* o = out + std::size_t(k) * 4;
        o[3] = sa * 255.0f;
        o[2] = static_cast<float>(clamp01(g.a[0] + g.d[0] * t)) * sa * 255.0f;
        o[1] = static_cast<float>(clamp01(g.a[1] + g.d[1] * t)) * sa * 255.0f;
        o[0] = static_cast<float>(clamp01(g.a[2] + g.d[2] * t)) * sa * 255.0f;
        sas[k] = sa;
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"), always_inline)) inline __m256d clampUnit4(__m256d x) {
    const __m256d lo = _mm256_and_pd(_mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_GE_OQ), x);
    return _mm256_min_pd(lo, _mm256_set1_pd(1.0));
}

// Channel i of the colour at four gradient positions, clamped.
__attribute__((target("avx2"), always_inline)) inline __m256d colourAt(const GradientSource& g, int i, __m256d t) {
    return clampUnit4(_mm256_add_pd(_mm256_set1_pd(g.a[i]), _mm256_mul_pd(_mm256_set1_pd(g.d[i]), t)));
}

// The sources of four pixels at columns c (the surface's offset added) of the row whose
// centres lie at py: each pixel's channels (blue, green, red, alpha) in p[0...3], and their
// alphas 0...1 in sa. The operations of gradientSourcesFrom, lane by lane.
__attribute__((target("avx2"), always_inline)) inline void sources4(const GradientSource& g, __m128i c, double py,
                                                                     double alpha, __m128 p[4], __m128& sa) {
    const __m256d x0 = _mm256_set1_pd(g.x0), y0 = _mm256_set1_pd(g.y0), vpy = _mm256_set1_pd(py);
    const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(c), _mm256_set1_pd(0.5));
    const __m128 f255 = _mm_set1_ps(255.0f);
    __m256d t;
    if (g.kind == GradientSource::linear) {
        t = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(px, x0), _mm256_set1_pd(g.gx)),
                          _mm256_mul_pd(_mm256_sub_pd(vpy, y0), _mm256_set1_pd(g.gy)));
    } else if (g.kind == GradientSource::radial) {
        const __m256d dx = _mm256_sub_pd(px, x0), dy = _mm256_sub_pd(vpy, y0);
        t = _mm256_mul_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy))),
                          _mm256_set1_pd(g.inv));
    } else {
        t = _mm256_set1_pd(1.0);
    }
    t = clampUnit4(t);
    sa = _mm256_cvtpd_ps(_mm256_mul_pd(colourAt(g, 3, t), _mm256_set1_pd(alpha)));
    const __m128 a = _mm_mul_ps(sa, f255);
    const __m128 r = _mm_mul_ps(_mm_mul_ps(_mm256_cvtpd_ps(colourAt(g, 0, t)), sa), f255);
    const __m128 gr = _mm_mul_ps(_mm_mul_ps(_mm256_cvtpd_ps(colourAt(g, 1, t)), sa), f255);
    const __m128 b = _mm_mul_ps(_mm_mul_ps(_mm256_cvtpd_ps(colourAt(g, 2, t)), sa), f255);
    // From channels across four pixels to four pixels' channels.
    p[0] = b, p[1] = gr, p[2] = r, p[3] = a;
    _MM_TRANSPOSE4_PS(p[0], p[1], p[2], p[3]);
}

// Four pixels at a time.
__attribute__((target("avx2"))) int gradientSourcesWide(const GradientSource& g, const int* cols, int n, int ox,
                                                        double py, double alpha, float* out, float* sas) {
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cols + k));
        const __m128i c = _mm_add_epi32(at, _mm_set1_epi32(ox));
        __m128 p[4], sa;
        sources4(g, c, py, alpha, p, sa);
        for (int j = 0; j < 4; ++j) _mm_storeu_ps(out + std::size_t(k + j) * 4, p[j]);
        _mm_storeu_ps(sas + k, sa);
    }
    return k;
}
#endif

} // namespace

void gradientSources(const GradientSource& g, const int* cols, int n, int ox, double py, double alpha, float* out,
                     float* sas) {
    int k = 0;
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && wideVectorsAllowed()) k = gradientSourcesWide(g, cols, n, ox, py, alpha, out, sas);
#endif
    gradientSourcesFrom(g, cols, k, n, ox, py, alpha, out, sas);
}

#if defined(__x86_64__) || defined(__i386__)
namespace {

// The eight coverage bytes at p, cleared.
[[gnu::always_inline]] inline std::uint64_t take8(std::uint8_t* p) {
    std::uint64_t c8;
    std::memcpy(&c8, p, 8);
    if (c8) std::memset(p, 0, 8);
    return c8;
}

// Eight coverage bytes widened (`ci`), and as fractions 0...1.
__attribute__((target("avx2"), always_inline)) inline __m256 fractions8(std::uint64_t c8, __m256i& ci) {
    ci = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(c8)));
    return _mm256_mul_ps(_mm256_cvtepi32_ps(ci), _mm256_set1_ps(1.0f / 255.0f));
}

// Pixels 4h...4h+3 of the eight `old`, blended at their coverages f8 (all eight's): pixels
// 4h + 2q and 4h + 2q + 1 from sources s[q] (their channels side by side, in memory
// order) at alphas vsa[q] (each across its pixel's lanes), by the operations of the
// one-pixel blend lane by lane. Their words, colours no higher than alpha, pixel order
// 0, 1 | 2, 3 within the lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i blendFour(__m256i old, __m256 f8, int h,
                                                                       const __m256 s[2], const __m256 vsa[2]) {
    const __m256i pick[4] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3),
                             _mm256_setr_epi32(4, 4, 4, 4, 5, 5, 5, 5), _mm256_setr_epi32(6, 6, 6, 6, 7, 7, 7, 7)};
    // Four pixels: two 256-bit vectors of two pixels each.
    const __m128i four = h == 0 ? _mm256_castsi256_si128(old) : _mm256_extracti128_si256(old, 1);
    __m256i iv[2];
    for (int q = 0; q < 2; ++q) {
        const __m128i two = q == 0 ? _mm_unpacklo_epi64(four, four) : _mm_unpackhi_epi64(four, four);
        const __m256 d = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(two));
        const __m256 f = _mm256_permutevar8x32_ps(f8, pick[h * 2 + q]);
        const __m256 keep = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(vsa[q], f));
        __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(s[q], f), _mm256_mul_ps(d, keep)), _mm256_set1_ps(0.5f));
        v = _mm256_min_ps(v, _mm256_set1_ps(255.0f));
        iv[q] = _mm256_cvttps_epi32(v);
    }
    __m256i w = _mm256_packs_epi32(iv[0], iv[1]); // lane 0: px0, px2; lane 1: px1, px3
    // Colours no higher than alpha (word 3 of each pixel).
    return _mm256_min_epi16(w, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(w, _MM_SHUFFLE(3, 3, 3, 3)),
                                                      _MM_SHUFFLE(3, 3, 3, 3)));
}

// The eight pixels' words (two fours from blendFour) to bytes at px, where their coverage
// (`ci`, widened) is not 0.
__attribute__((target("avx2"), always_inline)) inline void storeEight(std::uint32_t* px, __m256i old,
                                                                     const __m256i words[2], __m256i ci) {
    // Bytes: packus works within lanes, giving lane 0: px0 px2 px4 px6, lane 1: px1 px3 px5 px7.
    const __m256i b = _mm256_packus_epi16(words[0], words[1]);
    const __m256i fresh = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i covered = _mm256_cmpgt_epi32(ci, _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), _mm256_blendv_epi8(old, fresh, covered));
}

} // namespace

__attribute__((target("avx2"))) int blendSpanWide(std::uint8_t* cov, std::uint32_t* px, int n, const float* src,
                                                  float sa) {
    const __m256 one = _mm256_setr_ps(src[3], src[2], src[1], src[0], src[3], src[2], src[1], src[0]);
    const __m256 s[2] = {one, one}, vsa[2] = {_mm256_set1_ps(sa), _mm256_set1_ps(sa)};
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const std::uint64_t c8 = take8(cov + x);
        if (!c8) continue;
        __m256i ci;
        const __m256 f8 = fractions8(c8, ci);
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + x));
        const __m256i words[2] = {blendFour(old, f8, 0, s, vsa), blendFour(old, f8, 1, s, vsa)};
        storeEight(px + x, old, words, ci);
    }
    return x;
}

__attribute__((target("avx2"))) int blendGradientWide(std::uint8_t* cov, std::uint32_t* px, int n,
                                                      const GradientSource& g, int col, double py, double alpha) {
    const __m256i pick[2] = {_mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3)};
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const std::uint64_t c8 = take8(cov + x);
        if (!c8) continue;
        __m256i ci;
        const __m256 f8 = fractions8(c8, ci);
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + x));
        // The sources of each four pixels with any coverage (a stroke's edge often covers
        // only a few of the eight): four pixels' channels at a time.
        __m256i words[2] = {};
        for (int h = 0; h < 2; ++h) {
            if (!(c8 >> (32 * h) & 0xffffffffu)) continue;
            __m128 src[4], sa;
            sources4(g, _mm_add_epi32(_mm_set1_epi32(col + x + h * 4), _mm_setr_epi32(0, 1, 2, 3)), py, alpha, src,
                     sa);
            const __m256 s[2] = {_mm256_set_m128(src[1], src[0]), _mm256_set_m128(src[3], src[2])};
            const __m256 vsa[2] = {_mm256_permutevar8x32_ps(_mm256_castps128_ps256(sa), pick[0]),
                                   _mm256_permutevar8x32_ps(_mm256_castps128_ps256(sa), pick[1])};
            words[h] = blendFour(old, f8, h, s, vsa);
        }
        storeEight(px + x, old, words, ci);
    }
    return x;
}

namespace {

// Eight pixels of a group's coverage with the stroke's coverage c8 folded in (see foldWide).
__attribute__((target("avx2"), always_inline)) inline void fold8(std::uint64_t c8, std::uint8_t* group, float sa) {
    const __m256 top = _mm256_set1_ps(255.0f);
    __m256i ci;
    const __m256 f = fractions8(c8, ci);
    const __m256 a = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(group))));
    // Uncovered pixels add nothing: a + 0 rounds back to a.
    const __m256 added = _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(sa), f), _mm256_sub_ps(top, a));
    __m256 v = _mm256_add_ps(_mm256_add_ps(a, added), _mm256_set1_ps(0.5f));
    v = _mm256_min_ps(v, top);
    const __m256i iv = _mm256_cvttps_epi32(v);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(iv), _mm256_extracti128_si256(iv, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(group), _mm_packus_epi16(words, words));
}

// Eight one-byte pixels with white at coverage c8 blended over (see blendGreyWide).
__attribute__((target("avx2"), always_inline)) inline void grey8(std::uint64_t c8, std::uint8_t* grey, float s,
                                                                 float sa) {
    __m256i ci;
    const __m256 f = fractions8(c8, ci);
    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(grey));
    const __m256 d = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(old));
    const __m256 keep = _mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(_mm256_set1_ps(sa), f));
    __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(s), f), _mm256_mul_ps(d, keep)),
                             _mm256_set1_ps(0.5f));
    v = _mm256_min_ps(v, _mm256_set1_ps(255.0f));
    const __m256i iv = _mm256_cvttps_epi32(v);
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(iv), _mm256_extracti128_si256(iv, 1));
    const __m128i fresh = _mm_packus_epi16(words, words);
    // Uncovered pixels are left as they are.
    const __m128i uncovered = _mm_cmpeq_epi8(_mm_cvtsi64_si128(static_cast<long long>(c8)), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(grey), _mm_blendv_epi8(fresh, old, uncovered));
}

#define ORVANE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2")))

// Sixteen bytes as floats, and whole values 0...255 back to bytes, for processors with
// 64-byte vectors. (The masked forms, all lanes on, say the same as the plain ones without
// the compiler's false note on their unset inputs.)
ORVANE_AVX512 [[gnu::always_inline]] inline __m512 widen16(__m128i bytes) {
    return _mm512_maskz_cvtepi32_ps(0xffff, _mm512_maskz_cvtepu8_epi32(0xffff, bytes));
}
ORVANE_AVX512 [[gnu::always_inline]] inline __m128i narrow16(__m512 v) {
    return _mm512_maskz_cvtepi32_epi8(0xffff, _mm512_maskz_cvttps_epi32(0xffff, v));
}

// fold8 on sixteen pixels, lane by lane.
ORVANE_AVX512 [[gnu::always_inline]] inline void fold16(__m128i c16, std::uint8_t* group, float sa) {
    const __m512 top = _mm512_set1_ps(255.0f);
    const __m512 f = _mm512_mul_ps(widen16(c16), _mm512_set1_ps(1.0f / 255.0f));
    const __m512 a = widen16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group)));
    const __m512 added = _mm512_mul_ps(_mm512_mul_ps(_mm512_set1_ps(sa), f), _mm512_sub_ps(top, a));
    const __m512 v = _mm512_add_ps(_mm512_add_ps(a, added), _mm512_set1_ps(0.5f));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(group), narrow16(_mm512_maskz_min_ps(0xffff, v, top)));
}

// grey8 on sixteen pixels, lane by lane; `covered` marks those with coverage.
ORVANE_AVX512 [[gnu::always_inline]] inline void grey16(__m128i c16, __mmask16 covered, std::uint8_t* grey, float s,
                                                        float sa) {
    const __m512 f = _mm512_mul_ps(widen16(c16), _mm512_set1_ps(1.0f / 255.0f));
    const __m512 d = widen16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(grey)));
    const __m512 keep = _mm512_sub_ps(_mm512_set1_ps(1.0f), _mm512_mul_ps(_mm512_set1_ps(sa), f));
    const __m512 v = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(s), f), _mm512_mul_ps(d, keep)),
                                   _mm512_set1_ps(0.5f));
    // Uncovered pixels are left as they are.
    _mm_mask_storeu_epi8(grey, covered, narrow16(_mm512_maskz_min_ps(0xffff, v, _mm512_set1_ps(255.0f))));
}

// foldWithCoreWide sixteen pixels at a time.
ORVANE_AVX512 int foldWithCoreSixteens(std::uint8_t* cov, std::uint8_t* group, float sa, std::uint8_t* coreCov,
                                       std::uint8_t* grey, float s, float coreSa, int n) {
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + x));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coreCov + x));
        if (_mm_test_epi8_mask(c, c)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cov + x), zero);
            fold16(c, group + x, sa);
        }
        if (const __mmask16 covered = _mm_test_epi8_mask(k, k)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(coreCov + x), zero);
            grey16(k, covered, grey + x, s, coreSa);
        }
    }
    for (; x + 8 <= n; x += 8) {
        if (const std::uint64_t c8 = take8(cov + x)) fold8(c8, group + x, sa);
        if (const std::uint64_t k8 = take8(coreCov + x)) grey8(k8, grey + x, s, coreSa);
    }
    return x;
}

} // namespace

__attribute__((target("avx2"))) int foldWide(std::uint8_t* cov, std::uint8_t* group, int n, float sa) {
    int x = 0;
    for (; x + 8 <= n; x += 8)
        if (const std::uint64_t c8 = take8(cov + x)) fold8(c8, group + x, sa);
    return x;
}

__attribute__((target("avx2"))) int blendGreyWide(std::uint8_t* cov, std::uint8_t* grey, int n, float s, float sa) {
    int x = 0;
    for (; x + 8 <= n; x += 8)
        if (const std::uint64_t c8 = take8(cov + x)) grey8(c8, grey + x, s, sa);
    return x;
}

__attribute__((target("avx2"))) int foldWithCoreWide(std::uint8_t* cov, std::uint8_t* group, float sa,
                                                     std::uint8_t* coreCov, std::uint8_t* grey, float s,
                                                     float coreSa, int n) {
    static const bool sixteens = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                 __builtin_cpu_supports("avx512vl");
    if (sixteens) return foldWithCoreSixteens(cov, group, sa, coreCov, grey, s, coreSa, n);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        // Sixteen pixels of neither stroke are passed over at once.
        if (x + 16 <= n) {
            const __m128i any = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + x)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(coreCov + x)));
            if (_mm_testz_si128(any, any)) {
                x += 8;
                continue;
            }
        }
        if (const std::uint64_t c8 = take8(cov + x)) fold8(c8, group + x, sa);
        if (const std::uint64_t k8 = take8(coreCov + x)) grey8(k8, grey + x, s, coreSa);
    }
    return x;
}
#endif

} // namespace orvane
