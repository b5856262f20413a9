#include "LightMask.h"

#include "Parallel.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvane {

namespace {

static_assert(kTile == 16);

// Whether any of the sixteen pixels at p is not transparent black.
inline bool anyLight(const std::uint32_t* p) {
#if defined(__SSE2__)
    const auto* q = reinterpret_cast<const __m128i*>(p);
    const __m128i v = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                   _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xffff;
#else
    std::uint32_t v = 0;
    for (int x = 0; x < kTile; ++x) v |= p[x];
    return v != 0;
#endif
}

// Whether any of the sixteen one-byte pixels at p is not 0.
inline bool anyLight(const std::uint8_t* p) {
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return (a | b) != 0;
}

} // namespace

LightMarks::LightMarks(int w, int h) {
    mask.cols = (std::max(w, 0) + kTile - 1) / kTile;
    mask.rows = (std::max(h, 0) + kTile - 1) / kTile;
    mask.lit.assign(std::size_t(mask.cols) * mask.rows, 0);
}

LightMask scanLight(const uchar* a, qsizetype strideA, const uchar* b, qsizetype strideB, int w, int h, int threads) {
    LightMask m;
    m.cols = (w + kTile - 1) / kTile;
    m.rows = (h + kTile - 1) / kTile;
    m.lit.assign(std::size_t(m.cols) * m.rows, 0);
    parallelFor(m.rows, threads, [&](int ty) {
        std::uint8_t* lit = m.lit.data() + std::size_t(ty) * m.cols;
        for (int y = ty * kTile; y < std::min(h, (ty + 1) * kTile); ++y) {
            const auto* ra = reinterpret_cast<const std::uint32_t*>(a + strideA * y);
            const std::uint8_t* rb = b ? b + strideB * y : nullptr;
            for (int tx = 0; tx < m.cols; ++tx) {
                if (lit[tx]) continue;
                const int x0 = tx * kTile, x1 = std::min(w, x0 + kTile);
                // The cores lie within the lines: the second picture is read only where
                // the first is dark.
                if (x1 - x0 == kTile) {
                    lit[tx] = anyLight(ra + x0) || (rb && anyLight(rb + x0));
                    continue;
                }
                std::uint32_t v = 0;
                for (int x = x0; x < x1; ++x) v |= ra[x];
                if (rb && v == 0)
                    for (int x = x0; x < x1; ++x) v |= rb[x];
                lit[tx] = v != 0;
            }
        }
    });
    return m;
}

// The mask grown by `reach` tiles in every direction.
LightMask dilated(const LightMask& m, int reach) {
    LightMask out = m;
    if (reach <= 0 || m.lit.empty()) return out;
    // Across, then down, each by counting the lit tiles of a sliding window.
    std::vector<int> count;
    const auto grow = [&](int n, int lines, auto&& at) {
        count.assign(std::size_t(n) + 1, 0);
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < n; ++i) count[i + 1] = count[i] + (at(l, i) != 0);
            for (int i = 0; i < n; ++i) {
                const int lo = std::max(0, i - reach), hi = std::min(n, i + reach + 1);
                at(l, i) = count[hi] - count[lo] > 0 ? 2 : at(l, i) ? 1 : 0;
            }
            // 2 marks the grown value, set only after the window has read the old ones.
            for (int i = 0; i < n; ++i) at(l, i) = at(l, i) == 2;
        }
    };
    std::uint8_t* lit = out.lit.data();
    const int cols = out.cols, rows = out.rows;
    grow(cols, rows, [&](int l, int i) -> std::uint8_t& { return lit[std::size_t(l) * cols + i]; });
    grow(rows, cols, [&](int l, int i) -> std::uint8_t& { return lit[std::size_t(i) * cols + l]; });
    return out;
}

// Where a picture shrunk by d into pw x ph samples can hold light: for each sample row,
// the samples beyond which it is dark.
std::vector<Span> planeLight(const LightMask& m, int d, int pw, int ph) {
    std::vector<Span> tiles(std::size_t(m.rows));
    for (int ty = 0; ty < m.rows; ++ty) tiles[ty] = m.row(ty);
    std::vector<Span> out(std::size_t(std::max(ph, 0)));
    for (int y = 0; y < ph; ++y) {
        const long long p0 = static_cast<long long>(y) * d, p1 = p0 + d; // pixel rows [p0, p1)
        Span t{m.cols, 0};
        for (long long ty = p0 / kTile; ty < std::min<long long>(m.rows, (p1 + kTile - 1) / kTile); ++ty)
            if (!tiles[ty].empty()) {
                t.lo = std::min(t.lo, tiles[ty].lo);
                t.hi = std::max(t.hi, tiles[ty].hi);
            }
        if (t.empty()) continue;
        out[y] = Span{static_cast<int>(static_cast<long long>(t.lo) * kTile / d),
                      static_cast<int>(std::min<long long>(pw, (static_cast<long long>(t.hi) * kTile + d - 1) / d))};
    }
    return out;
}

} // namespace orvane
