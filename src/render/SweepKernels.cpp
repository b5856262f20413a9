#include "SweepKernels.h"

#include "Parallel.h"
#include "PixelLanes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

namespace orvane {

using lanes::kAlpha;
using lanes::V4;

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

std::vector<GlowSixteen> glowSixteens(const std::vector<Lerp>& at) {
    std::vector<GlowSixteen> sixteens(at.size() / 16);
    for (std::size_t q = 0; q < sixteens.size(); ++q) {
        GlowSixteen& g = sixteens[q];
        const int base = at[q * 16].i0;
        bool near = true;
        for (int j = 0; j < 16; ++j) {
            const Lerp& l = at[q * 16 + std::size_t(j)];
            near = near && l.i0 >= base && l.i0 - base < 8 && l.i1 >= base && l.i1 - base < 8;
            g.t[j] = l.t;
            g.a[j] = static_cast<std::uint8_t>(near ? (l.i0 - base) * 4 : 0);
            g.b[j] = static_cast<std::uint8_t>(near ? (l.i1 - base) * 4 : 0);
        }
        g.base = near ? base : -1;
    }
    return sixteens;
}

namespace {

// --- The per-pixel sweep, two pixels at a time --------------------------------------

// The helpers below pass 32- and 64-byte vectors by value; every one is always inlined
// into sweepRow, at any optimisation level, so no call between differently built code
// passes them. (A lambda is neither: unoptimised, it is a call to code built for the
// plain processor, which expects such vectors elsewhere than the caller puts them; so
// none takes a vector.) The compiler's warning about passing such vectors concerns real
// calls, so it is off for these helpers alone, up to the row functions: anywhere else a
// function that takes or gives such a vector is still reported where it is written.
#pragma GCC diagnostic push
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

// The alpha channel of every pass is worked out as d + (255 - d) × f (the glows and
// cores: d + min(s, 255 - d) × f with s >= 0), its value in exact arithmetic, so that an
// opaque pixel stays exactly opaque through all of them: the colours of opaque pixels can
// then be worked out alone, with the alpha known, and give the same bytes
// (sweepSixteenOpaque). The colours are held at 255 after the lines, so that a pass that
// adds nothing leaves them exactly as they are, whether it is skipped or not.

// The grain's grey at pixel x of the row: between its two tile rows.
[[gnu::always_inline]] inline float greyAt(const SweepRow& r, int x) {
    return r.grey[x] + (r.grey1[x] - r.grey[x]) * r.greyT;
}

// The grain, an opaque grey g, over a colour channel d of pixels whose alphas are da:
// overlay, then screen. Opaque: da is 255, and the overlay's term g × (255 - da) is left
// out as the 0 it is.
template <bool Opaque = false, class V>
[[gnu::always_inline]] inline V grainColour(V d, V g, V da, float overlay, float screen) {
    V low = 2.0f * g * d;
    V high = 255.0f * da - 2.0f * (da - d) * (255.0f - g);
    if constexpr (!Opaque) {
        const V temp = g * (255.0f - da);
        low = low + temp;
        high = high + temp;
    }
    const V o = (2.0f * d < da ? low : high) * (1.0f / 255);
    d = d + (o - d) * overlay;
    return d + (g - g * d * (1.0f / 255)) * screen;
}

// The grain over the alpha channel a.
template <class V>
[[gnu::always_inline]] inline V grainAlpha(V a, float overlay, float screen) {
    a = a + (255.0f - a) * overlay;
    return a + (255.0f - a) * screen;
}

// The grain over pixels d (whose alphas are da), g across each pixel's colour channels;
// `alpha` is set in the alpha channels.
template <class V, class M>
[[gnu::always_inline]] inline V grainOver(V d, V g, M alpha, V da, float overlay, float screen) {
    return alpha ? grainAlpha(d, overlay, screen) : grainColour(d, g, da, overlay, screen);
}

// The passes in order on pixels x and x + 1 (the same pixel twice at an odd end, stored once).
[[gnu::always_inline]] inline void sweepPair(const SweepRow& r, int x, int x1, std::uint32_t* out2, int n) {
    const I8 alphaLane = kAlpha == 3 ? I8{0, 0, 0, -1, 0, 0, 0, -1} : I8{-1, 0, 0, 0, -1, 0, 0, 0};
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
        const V8 k = alphas(s) * r.mainOpacity * (1.0f / 255);
        d = alphaLane ? d + k * (full - d) : min8(s * r.mainOpacity + d * (1.0f - k), full);
    }
    if (r.core && (r.core[x] | r.core[x1])) {
        const V8 c = pair(static_cast<float>(r.core[x]), static_cast<float>(r.core[x1]));
        d = d + min8(c, full - d) * r.coreOpacity;
    }
    if (r.dark) {
        const V8 a = pair(r.dark[x], r.dark[x1]);
        d = alphaLane ? d + a * (full - d) : d * (1.0f - a);
    }
    if (r.grey) {
        d = grainOver(d, pair(greyAt(r, x), greyAt(r, x1)), alphaLane, alphas(d), r.grainOverlay, r.grainScreen);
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
typedef std::int32_t I16 __attribute__((vector_size(64)));
// All ones in the alpha channels of four pixels.
constexpr I16 kAlphaLanes = kAlpha == 3 ? I16{0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1}
                                        : I16{-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0};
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
            const V16 k = alphas4(s) * r.mainOpacity * (1.0f / 255);
            d = kAlphaLanes ? d + k * (full - d) : min16(s * r.mainOpacity + d * (1.0f - k), full);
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

// A glow's samples a and b of sixteen channels at their weights t added to d at opacity o.
ORVANE_WIDE [[gnu::always_inline]] inline V16 glowAdded(V16 d, V16 a, V16 b, V16 t, float o) {
    const V16 s = max16(a + (b - a) * t, V16{});
    return d + min16(s, V16{} + 255.0f - d) * o;
}

// All the passes on pixels x...x+3, four pixels wide.
ORVANE_WIDE [[gnu::always_inline]] inline void sweepQuad(const SweepRow& r, int x) {
    const V16 full = V16{} + 255.0f;
    V16 d = quadLight(r, x);
    if (r.dark) {
        const V16 a = spread(load4(r.dark + x));
        d = kAlphaLanes ? d + a * (full - d) : d * (1.0f - a);
    }
    if (r.grey) {
        const V4 g0 = load4(r.grey + x);
        const V4 g = g0 + (load4(r.grey1 + x) - g0) * r.greyT;
        d = grainOver(d, spread(g), kAlphaLanes, alphas4(d), r.grainOverlay, r.grainScreen);
    }
    d = min16(max16(d + 0.5f, V16{}), full);
    d = min16(d, alphas4(d));
    store4px(d, r.out + x);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The passes on pixels x...x+15 (`px`) with each channel of the sixteen pixels in a
// vector of its own, so that the darkness and grain, the same for a pixel's four
// channels, need no spreading, and each channel takes only its own formula. The light
// passes run four pixels wide first where there are any. Every channel goes through the
// same operations as in sweepQuad, so the pixels are the same.
ORVANE_WIDE [[gnu::always_inline]] inline void sweepSixteen(const SweepRow& r, int x, I16 px) {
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
        D[3] = D[3] + a * (255.0f - D[3]);
    }
    if (r.grey) {
        V16 g, g1;
        std::memcpy(&g, r.grey + x, sizeof g);
        std::memcpy(&g1, r.grey1 + x, sizeof g1);
        g = g + (g1 - g) * r.greyT;
        #pragma GCC unroll 4
        for (int c = 0; c < 3; ++c) D[c] = grainColour(D[c], g, D[3], r.grainOverlay, r.grainScreen);
        D[3] = grainAlpha(D[3], r.grainOverlay, r.grainScreen);
    }
    const V16 full = V16{} + 255.0f;
    #pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) D[c] = min16(max16(D[c] + 0.5f, V16{}), full);
    I16 out = __builtin_convertvector(D[3], I16) << (8 * kAlpha);
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) out |= __builtin_convertvector(min16(D[c], D[3]), I16) << (8 * (kB + c));
    std::memcpy(r.out + x, &out, sizeof out);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The passes on sixteen opaque pixels x...x+15 (`px`): their alpha stays 255 through
// every pass (see grainOver), so only the three colour channels are worked out, each
// through sweepSixteen's operations with the alpha's known value, giving its bytes.
ORVANE_WIDE [[gnu::always_inline]] inline void sweepSixteenOpaque(const SweepRow& r, int x, I16 px) {
    constexpr int kB = kAlpha == 3 ? 0 : 1; // colour channels in memory order
    const V16 full = V16{} + 255.0f;
    V16 D[3];
    #pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) D[c] = __builtin_convertvector((px >> (8 * (kB + c))) & 0xff, V16);
    for (int g = 0; g < r.glows; ++g) {
        const float* row = r.glow[g];
        const float o = r.glowOpacity[g];
        const GlowSixteen* q = r.glowSixteen[g] ? r.glowSixteen[g] + (x >> 4) : nullptr;
        if (q && q->base >= 0) {
            // The sixteen pixels' samples lie within eight: two loads, two picks a channel.
            const __m512 lo = _mm512_loadu_ps(row + std::size_t(q->base) * 4);
            const __m512 hi = _mm512_loadu_ps(row + std::size_t(q->base) * 4 + 16);
            const __m512i ia = _mm512_maskz_cvtepu8_epi32(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(q->a)));
            const __m512i ib = _mm512_maskz_cvtepu8_epi32(0xffff, _mm_load_si128(reinterpret_cast<const __m128i*>(q->b)));
            const V16 t = V16(_mm512_load_ps(q->t));
            #pragma GCC unroll 3
            for (int c = 0; c < 3; ++c) {
                const __m512i at = _mm512_set1_epi32(kB + c);
                D[c] = glowAdded(D[c], V16(_mm512_permutex2var_ps(lo, _mm512_add_epi32(ia, at), hi)),
                                 V16(_mm512_permutex2var_ps(lo, _mm512_add_epi32(ib, at), hi)), t, o);
            }
        } else {
            const Lerp* l = r.glowAt[g] + x;
            I16 ia, ib;
            V16 t;
            for (int j = 0; j < 16; ++j) {
                ia[j] = l[j].i0 * 4 + kB;
                ib[j] = l[j].i1 * 4 + kB;
                t[j] = l[j].t;
            }
            #pragma GCC unroll 3
            for (int c = 0; c < 3; ++c)
                D[c] = glowAdded(D[c], V16(_mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xffff, __m512i(ia + c), row, 4)),
                                 V16(_mm512_mask_i32gather_ps(_mm512_setzero_ps(), 0xffff, __m512i(ib + c), row, 4)), t,
                                 o);
        }
    }
    if (r.lines) {
        I16 l;
        std::memcpy(&l, r.lines + x, sizeof l);
        if (_mm512_test_epi32_mask(__m512i(l), __m512i(l))) {
            const V16 k = __builtin_convertvector((l >> (8 * kAlpha)) & 0xff, V16) * r.mainOpacity * (1.0f / 255);
            #pragma GCC unroll 3
            for (int c = 0; c < 3; ++c) {
                const V16 s = __builtin_convertvector((l >> (8 * (kB + c))) & 0xff, V16);
                D[c] = min16(s * r.mainOpacity + D[c] * (1.0f - k), full);
            }
        }
    }
    if (r.core) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.core + x));
        if (!_mm_testz_si128(bytes, bytes)) {
            const V16 core = widen(bytes);
            #pragma GCC unroll 3
            for (int c = 0; c < 3; ++c) D[c] = D[c] + min16(core, full - D[c]) * r.coreOpacity;
        }
    }
    if (r.dark) {
        V16 a;
        std::memcpy(&a, r.dark + x, sizeof a);
        const V16 keep = 1.0f - a;
        #pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) D[c] = D[c] * keep;
    }
    if (r.grey) {
        V16 g, g1;
        std::memcpy(&g, r.grey + x, sizeof g);
        std::memcpy(&g1, r.grey1 + x, sizeof g1);
        g = g + (g1 - g) * r.greyT;
        #pragma GCC unroll 3
        for (int c = 0; c < 3; ++c) D[c] = grainColour<true>(D[c], g, full, r.grainOverlay, r.grainScreen);
    }
    I16 out = I16{} + (0xff << (8 * kAlpha));
    #pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
        out |= __builtin_convertvector(min16(max16(D[c] + 0.5f, V16{}), full), I16) << (8 * (kB + c));
    std::memcpy(r.out + x, &out, sizeof out);
}

// Sixteen pixels from x: alone where they are opaque, else through every channel.
ORVANE_WIDE [[gnu::always_inline]] inline void sweepSixteenAny(const SweepRow& r, int x) {
    I16 px;
    if (r.under)
        px = I16{} + static_cast<std::int32_t>(*r.under);
    else
        std::memcpy(&px, r.out + x, sizeof px);
    const I16 alpha = (px >> (8 * kAlpha)) & 0xff;
    if (_mm512_cmpeq_epi32_mask(__m512i(alpha), _mm512_set1_epi32(0xff)) == 0xffff)
        sweepSixteenOpaque(r, x, px);
    else
        sweepSixteen(r, x, px);
}
#endif

// The always-inlined helpers end here.
#pragma GCC diagnostic pop

// The whole row, two or four pixels at a time; built for the wider vector units too
// where the processor has them, with the same operations lane by lane, so every build
// gives the same pixels.
ORVANE_CLONES("avx2", "default") void sweepRowPairs(const SweepRow& r) {
    int x = r.begin;
    for (; x + 1 < r.width; x += 2) sweepPair(r, x, x + 1, r.out + x, 2);
    if (x < r.width) sweepPair(r, x, x, r.out + x, 1);
}

#if defined(__x86_64__) || defined(__i386__)
ORVANE_WIDE void sweepRowQuads(const SweepRow& r) {
    int x = r.begin;
    for (; x + 15 < r.width; x += 16) sweepSixteenAny(r, x);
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

} // namespace orvane

// The compiler checks the inlined helpers' vectors once more after reading the whole
// file, and reports what it finds there at the file's end rather than at a helper: those
// are the helpers above, already shown to pass nothing in a real call.
#pragma GCC diagnostic ignored "-Wpsabi"
