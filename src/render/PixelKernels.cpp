#include "PixelKernels.h"

#include "Parallel.h"
#include "PixelLanes.h"
#include "model/Numeric.h"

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

using lanes::kAlpha;
using lanes::V4;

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
ORVANE_CLONES("avx512f", "avx2", "default") void lerpRow(const float* __restrict a,
                                                                         const float* __restrict b, float t,
                                                                         float* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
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
