#include "PixelKernels.h"

#include "Parallel.h"
#include "model/Numeric.h"

#include <QSysInfo>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

// Four channels of one premultiplied pixel as floats 0...255, in memory order (blue,
// green, red, alpha on little-endian machines).
typedef float V4 __attribute__((vector_size(16)));

constexpr int kAlpha = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;

inline V4 vmin(V4 a, V4 b) { return a < b ? a : b; }
inline V4 vmax(V4 a, V4 b) { return a > b ? a : b; }
inline V4 splat(float f) { return V4{f, f, f, f}; }

#if defined(__SSE2__)
inline V4 unpack(std::uint32_t px) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(px)), zero), zero);
    return V4(_mm_cvtepi32_ps(v));
}
// Rounded to bytes, colours no higher than alpha.
inline std::uint32_t pack(V4 v) {
    v = vmin(vmax(v + 0.5f, splat(0)), splat(255));
    v = vmin(v, splat(v[kAlpha]));
    const __m128i i = _mm_cvttps_epi32(__m128(v));
    const __m128i w = _mm_packs_epi32(i, i);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}
#else
inline V4 unpack(std::uint32_t px) {
    std::uint8_t b[4];
    std::memcpy(b, &px, 4);
    return V4{float(b[0]), float(b[1]), float(b[2]), float(b[3])};
}
inline std::uint32_t pack(V4 v) {
    v = vmin(vmax(v + 0.5f, splat(0)), splat(255));
    v = vmin(v, splat(v[kAlpha]));
    const std::uint8_t b[4] = {std::uint8_t(v[0]), std::uint8_t(v[1]), std::uint8_t(v[2]), std::uint8_t(v[3])};
    std::uint32_t px;
    std::memcpy(&px, b, 4);
    return px;
}
#endif

// The composition modes, each as QPainter's raster engine defines them on premultiplied
// pixels: the mode's result r from source s and destination d, then d + (r - d) × opacity.
inline V4 blendPlus(V4 d, V4 s, float o) { return d + vmin(s, 255.0f - d) * o; }
inline V4 blendOver(V4 d, V4 s, float o) { return s * o + d * (1.0f - s[kAlpha] * o * (1.0f / 255)); }
inline V4 blendScreen(V4 d, V4 s, float o) { return d + (s - s * d * (1.0f / 255)) * o; }
inline V4 blendOverlay(V4 d, V4 s, float o) {
    const float da = d[kAlpha], sa = s[kAlpha];
    const V4 temp = s * (255.0f - da) + d * (255.0f - sa);
    const V4 low = 2.0f * s * d + temp;
    const V4 high = sa * da - 2.0f * (da - d) * (sa - s) + temp;
    const V4 r = (2.0f * d < da ? low : high) * (1.0f / 255);
    return d + (r - d) * o;
}

// The vignette over pixels [x, n) of a row, four at a time; sixteen at a time below for
// processors that have 64-byte vectors. Both the same operations lane by lane as the
// single pixels at the end, so every width gives the same values.
void vignetteSpan(float* out, int x, int n, float dy2, float cx, float invR, float opacity, float under) {
    const float range = 1.0f / 0.65f, keep = 1.0f - under;
#if defined(__SSE2__)
    const __m128 step = _mm_set_ps(3, 2, 1, 0);
    for (; x + 4 <= n; x += 4) {
        const __m128 dx = _mm_sub_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(x) + 0.5f), step), _mm_set1_ps(cx));
        const __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(dy2)));
        __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(dist, _mm_set1_ps(invR)), _mm_set1_ps(0.35f)), _mm_set1_ps(range));
        t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128 v = _mm_mul_ps(t, _mm_set1_ps(opacity));
        _mm_storeu_ps(out + x, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(keep), _mm_sub_ps(_mm_set1_ps(1.0f), v))));
    }
#endif
    for (; x < n; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) - cx;
        float t = (std::sqrt(dx * dx + dy2) * invR - 0.35f) * range;
        t = std::min(std::max(t, 0.0f), 1.0f);
        out[x] = 1.0f - keep * (1.0f - t * opacity);
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512f"))) int vignetteSpan16(float* out, int n, float dy2, float cx, float invR,
                                                      float opacity, float under) {
    const float range = 1.0f / 0.65f, keep = 1.0f - under;
    const __m512 step = _mm512_set_ps(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m512 dx =
            _mm512_sub_ps(_mm512_add_ps(_mm512_set1_ps(static_cast<float>(x) + 0.5f), step), _mm512_set1_ps(cx));
        // (The masked forms, all lanes on, say the same as the plain ones without the
        // compiler's false note on their unset inputs.)
        const __m512 dist = _mm512_maskz_sqrt_ps(0xffff, _mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_set1_ps(dy2)));
        __m512 t = _mm512_mul_ps(_mm512_sub_ps(_mm512_mul_ps(dist, _mm512_set1_ps(invR)), _mm512_set1_ps(0.35f)),
                                 _mm512_set1_ps(range));
        t = _mm512_maskz_min_ps(0xffff, _mm512_maskz_max_ps(0xffff, t, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
        const __m512 v = _mm512_mul_ps(t, _mm512_set1_ps(opacity));
        _mm512_storeu_ps(out + x, _mm512_sub_ps(_mm512_set1_ps(1.0f),
                                                _mm512_mul_ps(_mm512_set1_ps(keep), _mm512_sub_ps(_mm512_set1_ps(1.0f), v))));
    }
    return x;
}
#endif

} // namespace

void vignetteRow(float* out, int W, float dy2, float cx, float invR, float opacity, float under) {
    // Centred on the row's middle, the right half mirrors the left: pixel W - 1 - x lies
    // exactly as far from the centre as pixel x (whole and half numbers, exact in float),
    // so half the row is computed and copied across.
    const bool mirrored = W > 1 && W < (1 << 23) && static_cast<float>(W) * 0.5f == cx;
    const int n = mirrored ? (W + 1) / 2 : W;
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx512f");
    if (wide && wideVectorsAllowed()) x = vignetteSpan16(out, n, dy2, cx, invR, opacity, under);
#endif
    vignetteSpan(out, x, n, dy2, cx, invR, opacity, under);
    if (mirrored)
        for (int i = n; i < W; ++i) out[i] = out[W - 1 - i];
}

// Built for the wider vector units too, the same operations lane by lane.
__attribute__((target_clones("avx512f", "avx2", "default"))) void lerpRow(const float* __restrict a,
                                                                         const float* __restrict b, float t,
                                                                         float* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

std::vector<GlowQuad> glowQuads(const std::vector<Lerp>& at) {
    std::vector<GlowQuad> quads(at.size() / 4);
    for (std::size_t q = 0; q < quads.size(); ++q) {
        GlowQuad& g = quads[q];
        const int base = at[q * 4].i0;
        bool near = true;
        for (int j = 0; j < 4; ++j) {
            const Lerp& l = at[q * 4 + std::size_t(j)];
            near = near && l.i0 >= base && l.i0 - base < 4 && l.i1 >= base && l.i1 - base < 4;
            for (int c = 0; c < 4; ++c) {
                g.t[j * 4 + c] = l.t;
                g.a[j * 4 + c] = static_cast<std::uint8_t>(near ? (l.i0 - base) * 4 + c : 0);
                g.b[j * 4 + c] = static_cast<std::uint8_t>(near ? (l.i1 - base) * 4 + c : 0);
            }
        }
        g.base = near ? base : -1;
    }
    return quads;
}

namespace {

// --- The per-pixel sweep, two pixels at a time --------------------------------------

// The helpers below pass 32-byte vectors by value; they are all inlined into sweepRow,
// so no call between differently built code passes them. (The compiler's note on that
// comes at the end of the file, so it stays off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"

// Two pixels' channels side by side, in memory order.
typedef float V8 __attribute__((vector_size(32)));
typedef std::uint8_t B8 __attribute__((vector_size(8)));
typedef std::int32_t I8 __attribute__((vector_size(32)));

typedef std::int32_t I4 __attribute__((vector_size(16)));

#if defined(__SSE2__)
[[gnu::always_inline]] inline V8 load2(const std::uint32_t* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const V4 lo = V4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero)));
    const V4 hi = V4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(w, zero)));
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}
// Whole values 0...255 to the bytes of two pixels.
[[gnu::always_inline]] inline void store2(V8 d, std::uint32_t* out) {
    const I8 i = __builtin_convertvector(d, I8);
    const I4 lo = __builtin_shufflevector(i, i, 0, 1, 2, 3), hi = __builtin_shufflevector(i, i, 4, 5, 6, 7);
    const __m128i w = _mm_packs_epi32(__m128i(lo), __m128i(hi));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(w, w));
}
[[gnu::always_inline]] inline V4 load4(const float* p) { return V4(_mm_loadu_ps(p)); }
#else
[[gnu::always_inline]] inline V8 load2(const std::uint32_t* p) {
    B8 b;
    std::memcpy(&b, p, 8);
    return __builtin_convertvector(b, V8);
}
[[gnu::always_inline]] inline void store2(V8 d, std::uint32_t* out) {
    const B8 bytes = __builtin_convertvector(__builtin_convertvector(d, I8), B8);
    std::memcpy(out, &bytes, 8);
}
[[gnu::always_inline]] inline V4 load4(const float* p) {
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
#endif
[[gnu::always_inline]] inline V8 join(V4 a, V4 b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7); }
[[gnu::always_inline]] inline V8 pair(float a, float b) { return V8{a, a, a, a, b, b, b, b}; }
[[gnu::always_inline]] inline V8 alphas(V8 v) {
    return kAlpha == 3 ? __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7)
                       : __builtin_shufflevector(v, v, 0, 0, 0, 0, 4, 4, 4, 4);
}
[[gnu::always_inline]] inline V8 min8(V8 a, V8 b) { return a < b ? a : b; }
[[gnu::always_inline]] inline V8 max8(V8 a, V8 b) { return a > b ? a : b; }

// The grain as an opaque grey g (one value across each pixel's colour channels) over d,
// whose alphas are da: overlay, then screen. alphaLane is 1 in the alpha channels.
template <class V>
[[gnu::always_inline]] inline V grainOver(V d, V g, V alphaLane, V da, float overlay, float screen) {
    const V s = g + alphaLane * (255.0f - g);
    const V temp = s * (255.0f - da);
    const V low = 2.0f * s * d + temp;
    const V high = 255.0f * da - 2.0f * (da - d) * (255.0f - s) + temp;
    const V o = (2.0f * d < da ? low : high) * (1.0f / 255);
    d = d + (o - d) * overlay;
    return d + (s - s * d * (1.0f / 255)) * screen;
}

// The passes in order on pixels x and x + 1 (the same pixel twice at an odd end, stored once).
[[gnu::always_inline]] inline void sweepPair(const SweepRow& r, int x, int x1, std::uint32_t* out2, int n) {
    const V8 alphaLane = kAlpha == 3 ? V8{0, 0, 0, 1, 0, 0, 0, 1} : V8{1, 0, 0, 0, 1, 0, 0, 0};
    const V8 full = V8{} + 255.0f;
    std::uint32_t px[2] = {r.under ? *r.under : r.out[x], r.under ? *r.under : r.out[x1]};
    V8 d = load2(px);
    for (int g = 0; g < r.glows; ++g) {
        const Lerp& l0 = r.glowAt[g][x];
        const Lerp& l1 = r.glowAt[g][x1];
        const float* row = r.glow[g];
        const V8 a = join(load4(row + std::size_t(l0.i0) * 4), load4(row + std::size_t(l1.i0) * 4));
        const V8 b = join(load4(row + std::size_t(l0.i1) * 4), load4(row + std::size_t(l1.i1) * 4));
        // (Held at 0 where the edge's samples are extrapolated.)
        const V8 s = max8(a + (b - a) * pair(l0.t, l1.t), V8{});
        d = d + min8(s, full - d) * r.glowOpacity[g];
    }
    if (r.lines && (r.lines[x] | r.lines[x1])) {
        const std::uint32_t l[2] = {r.lines[x], r.lines[x1]};
        const V8 s = load2(l);
        d = s * r.mainOpacity + d * (1.0f - alphas(s) * r.mainOpacity * (1.0f / 255));
    }
    if (r.core && (r.core[x] | r.core[x1])) {
        const V8 c = pair(static_cast<float>(r.core[x]), static_cast<float>(r.core[x1]));
        d = d + min8(c, full - d) * r.coreOpacity;
    }
    if (r.dark) {
        const V8 a = pair(r.dark[x], r.dark[x1]);
        d = d * (1.0f - a) + alphaLane * (a * 255.0f);
    }
    if (r.grey) {
        d = grainOver(d, pair(r.grey[x], r.grey[x1]), alphaLane, alphas(d), r.grainOverlay, r.grainScreen);
    }
    // Rounded to bytes, colours no higher than alpha.
    d = min8(max8(d + 0.5f, V8{}), full);
    d = min8(d, alphas(d));
    std::uint32_t res[2];
    store2(d, res);
    out2[0] = res[0];
    if (n > 1) out2[1] = res[1];
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels' channels side by side, for processors with 64-byte vectors; the code
// using them is built for those processors only and chosen when the machine has them.
typedef float V16 __attribute__((vector_size(64)));
#define ORVANE_WIDE __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx2")))
// The bytes of four pixels as floats. (The masked forms, all lanes on, say the same as
// the plain ones without the compiler's false note on their unset inputs.)
ORVANE_WIDE [[gnu::always_inline]] inline V16 widen(__m128i b) {
    return V16(_mm512_maskz_cvtepi32_ps(0xffff, _mm512_maskz_cvtepu8_epi32(0xffff, b)));
}
ORVANE_WIDE [[gnu::always_inline]] inline V16 load4px(const std::uint32_t* p) {
    return widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
// Whole values 0...255 to the bytes of four pixels.
ORVANE_WIDE [[gnu::always_inline]] inline void store4px(V16 d, std::uint32_t* out) {
    const __m128i bytes = _mm512_maskz_cvtepi32_epi8(0xffff, _mm512_maskz_cvttps_epi32(0xffff, __m512(d)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}
[[gnu::always_inline]] inline V16 join4(V4 a, V4 b, V4 c, V4 d) {
    return __builtin_shufflevector(join(a, b), join(c, d), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
// Each of four values across its pixel's four channels.
ORVANE_WIDE [[gnu::always_inline]] inline V16 spread(V4 v) {
    const __m512i at = _mm512_set_epi32(3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0);
    return V16(_mm512_maskz_permutexvar_ps(0xffff, at, _mm512_maskz_broadcast_f32x4(0xffff, __m128(v))));
}
[[gnu::always_inline]] inline V16 alphas4(V16 v) {
    return kAlpha == 3 ? __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15)
                       : __builtin_shufflevector(v, v, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
}
[[gnu::always_inline]] inline V16 min16(V16 a, V16 b) { return a < b ? a : b; }
[[gnu::always_inline]] inline V16 max16(V16 a, V16 b) { return a > b ? a : b; }

// The passes that add light (glows, lines, cores) on pixels x...x+3: sweepPair's
// operations, lane by lane, four pixels wide.
ORVANE_WIDE [[gnu::always_inline]] inline V16 quadLight(const SweepRow& r, int x) {
    const V16 full = V16{} + 255.0f;
    V16 d = r.under ? widen(_mm_set1_epi32(static_cast<int>(*r.under))) : load4px(r.out + x);
    for (int g = 0; g < r.glows; ++g) {
        const float* row = r.glow[g];
        V16 s;
        const GlowQuad* q = r.glowQuad[g] && (x & 3) == 0 ? r.glowQuad[g] + (x >> 2) : nullptr;
        if (q && q->base >= 0) {
            // The four pixels' samples lie within sixteen floats: one load, two picks.
            const __m512 window = _mm512_loadu_ps(row + std::size_t(q->base) * 4);
            const __m512i ia = _mm512_maskz_cvtepu8_epi32(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(q->a)));
            const __m512i ib = _mm512_maskz_cvtepu8_epi32(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(q->b)));
            const V16 a = V16(_mm512_maskz_permutexvar_ps(0xffff, ia, window));
            const V16 b = V16(_mm512_maskz_permutexvar_ps(0xffff, ib, window));
            s = a + (b - a) * V16(_mm512_load_ps(q->t));
        } else {
            const Lerp* l = r.glowAt[g] + x;
            const V16 a = join4(load4(row + std::size_t(l[0].i0) * 4), load4(row + std::size_t(l[1].i0) * 4),
                                load4(row + std::size_t(l[2].i0) * 4), load4(row + std::size_t(l[3].i0) * 4));
            const V16 b = join4(load4(row + std::size_t(l[0].i1) * 4), load4(row + std::size_t(l[1].i1) * 4),
                                load4(row + std::size_t(l[2].i1) * 4), load4(row + std::size_t(l[3].i1) * 4));
            s = a + (b - a) * spread(V4{l[0].t, l[1].t, l[2].t, l[3].t});
        }
        s = max16(s, V16{});
        d = d + min16(s, full - d) * r.glowOpacity[g];
    }
    if (r.lines) {
        const __m128i lines = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.lines + x));
        if (!_mm_testz_si128(lines, lines)) {
            const V16 s = widen(lines);
            d = s * r.mainOpacity + d * (1.0f - alphas4(s) * r.mainOpacity * (1.0f / 255));
        }
    }
    if (r.core) {
        std::uint32_t four;
        std::memcpy(&four, r.core + x, 4);
        if (four) {
            // Each pixel's one byte across its four channels.
            const __m128i core = _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(four)),
                                                  _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
            d = d + min16(widen(core), full - d) * r.coreOpacity;
        }
    }
    return d;
}

// All the passes on pixels x...x+3, four pixels wide.
ORVANE_WIDE [[gnu::always_inline]] inline void sweepQuad(const SweepRow& r, int x) {
    const V4 alphaOne = kAlpha == 3 ? V4{0, 0, 0, 1} : V4{1, 0, 0, 0};
    const V16 alphaLane = join4(alphaOne, alphaOne, alphaOne, alphaOne);
    const V16 full = V16{} + 255.0f;
    V16 d = quadLight(r, x);
    if (r.dark) {
        const V16 a = spread(load4(r.dark + x));
        d = d * (1.0f - a) + alphaLane * (a * 255.0f);
    }
    if (r.grey) {
        d = grainOver(d, spread(load4(r.grey + x)), alphaLane, alphas4(d), r.grainOverlay, r.grainScreen);
    }
    d = min16(max16(d + 0.5f, V16{}), full);
    d = min16(d, alphas4(d));
    store4px(d, r.out + x);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
typedef std::int32_t I16 __attribute__((vector_size(64)));

// The passes on pixels x...x+15 with each channel of the sixteen pixels in a vector of
// its own, so that the darkness and grain, the same for a pixel's four channels, need no
// spreading, and the alpha channel's own terms are not worked out for the colours. The
// light passes run four pixels wide first where there are any. Every channel goes through
// the same operations as in sweepQuad (where sweepQuad multiplies by a 0 or 1 of the
// alpha lane, the product's known value is used), so the pixels are the same.
ORVANE_WIDE [[gnu::always_inline]] inline void sweepSixteen(const SweepRow& r, int x) {
    constexpr int kB = kAlpha == 3 ? 0 : 1; // channels in memory order, alpha apart
    V16 D[4];                               // blue, green, red, alpha
    if (r.glows > 0 || r.lines || r.core) {
        const V16 q0 = quadLight(r, x), q1 = quadLight(r, x + 4), q2 = quadLight(r, x + 8),
                  q3 = quadLight(r, x + 12);
        // Four pixels' channels side by side, four times, to sixteen pixels' channels: first
        // two channels of eight pixels from each pair of quads, then sixteen pixels.
#define ORVANE_PICK(c) 4 * 0 + (c), 4 * 1 + (c), 4 * 2 + (c), 4 * 3 + (c), 16 + 4 * 0 + (c), 16 + 4 * 1 + (c), \
                       16 + 4 * 2 + (c), 16 + 4 * 3 + (c)
        const V16 a01 = __builtin_shufflevector(q0, q1, ORVANE_PICK(0), ORVANE_PICK(1));
        const V16 b01 = __builtin_shufflevector(q0, q1, ORVANE_PICK(2), ORVANE_PICK(3));
        const V16 a23 = __builtin_shufflevector(q2, q3, ORVANE_PICK(0), ORVANE_PICK(1));
        const V16 b23 = __builtin_shufflevector(q2, q3, ORVANE_PICK(2), ORVANE_PICK(3));
#undef ORVANE_PICK
        const V16 m0 = __builtin_shufflevector(a01, a23, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        const V16 m1 = __builtin_shufflevector(a01, a23, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        const V16 m2 = __builtin_shufflevector(b01, b23, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
        const V16 m3 = __builtin_shufflevector(b01, b23, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
        const V16 inMemory[4] = {m0, m1, m2, m3};
        #pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) D[c] = inMemory[kB + c];
        D[3] = inMemory[kAlpha];
    } else {
        I16 px;
        if (r.under)
            px = I16{} + static_cast<std::int32_t>(*r.under);
        else
            std::memcpy(&px, r.out + x, sizeof px);
        const int shift[4] = {8 * kB, 8 * (kB + 1), 8 * (kB + 2), 8 * kAlpha};
        #pragma GCC unroll 4
        for (int c = 0; c < 4; ++c)
            D[c] = __builtin_convertvector((px >> shift[c]) & 0xff, V16);
    }
    if (r.dark) {
        V16 a;
        std::memcpy(&a, r.dark + x, sizeof a);
        const V16 keep = 1.0f - a;
        #pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) D[c] = D[c] * keep;
        D[3] = D[3] * keep + a * 255.0f;
    }
    if (r.grey) {
        V16 g;
        std::memcpy(&g, r.grey + x, sizeof g);
        const V16 S[4] = {g, g, g, g + (255.0f - g)};
        const V16 da = D[3];
        const float overlay = r.grainOverlay, screen = r.grainScreen;
        #pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const V16 s = S[c];
            V16 d = D[c];
            const V16 temp = s * (255.0f - da);
            const V16 low = 2.0f * s * d + temp;
            const V16 high = 255.0f * da - 2.0f * (da - d) * (255.0f - s) + temp;
            const V16 o = (2.0f * d < da ? low : high) * (1.0f / 255);
            d = d + (o - d) * overlay;
            D[c] = d + (s - s * d * (1.0f / 255)) * screen;
        }
    }
    const V16 full = V16{} + 255.0f;
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) D[c] = min16(max16(D[c] + 0.5f, V16{}), full);
    I16 px = __builtin_convertvector(D[3], I16) << (8 * kAlpha);
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) px |= __builtin_convertvector(min16(D[c], D[3]), I16) << (8 * (kB + c));
    std::memcpy(r.out + x, &px, sizeof px);
}
#endif

// The whole row, two or four pixels at a time; built for the wider vector units too
// where the processor has them, with the same operations lane by lane, so every build
// gives the same pixels.
__attribute__((target_clones("avx2", "default"))) void sweepRowPairs(const SweepRow& r) {
    int x = r.begin;
    for (; x + 1 < r.width; x += 2) sweepPair(r, x, x + 1, r.out + x, 2);
    if (x < r.width) sweepPair(r, x, x, r.out + x, 1);
}

#if defined(__x86_64__) || defined(__i386__)
ORVANE_WIDE void sweepRowQuads(const SweepRow& r) {
    int x = r.begin;
    for (; x + 15 < r.width; x += 16) sweepSixteen(r, x);
    for (; x + 3 < r.width; x += 4) sweepQuad(r, x);
    for (; x + 1 < r.width; x += 2) sweepPair(r, x, x + 1, r.out + x, 2);
    if (x < r.width) sweepPair(r, x, x, r.out + x, 1);
}
#endif

} // namespace

void sweepRow(const SweepRow& r) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool quads = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    if (quads && wideVectorsAllowed()) {
        sweepRowQuads(r);
        return;
    }
#endif
    sweepRowPairs(r);
}

void compositeImage(QImage& dst, const QImage& src, Blend mode, double opacity) {
    if (dst.format() != QImage::Format_ARGB32_Premultiplied || src.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const float o = static_cast<float>(clamp01(opacity));
    const int W = std::min(dst.width(), src.width()), H = std::min(dst.height(), src.height());
    for (int y = 0; y < H; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        for (int x = 0; x < W; ++x) {
            const V4 a = unpack(d[x]), b = unpack(s[x]);
            switch (mode) {
            case Blend::plus: d[x] = pack(blendPlus(a, b, o)); break;
            case Blend::screen: d[x] = pack(blendScreen(a, b, o)); break;
            case Blend::overlay: d[x] = pack(blendOverlay(a, b, o)); break;
            case Blend::over: d[x] = pack(blendOver(a, b, o)); break;
            }
        }
    }
}

} // namespace orvane
