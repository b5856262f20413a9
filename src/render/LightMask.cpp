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

// The mask grown by `reach` tiles in every direction: across each row from counts of
// its lit tiles, then down with a running count of each column's lit tiles within reach,
// a row at a time, so that both passes run along memory.
LightMask dilated(const LightMask& m, int reach) {
    LightMask out = m;
    if (reach <= 0 || m.lit.empty()) return out;
    const int cols = m.cols, rows = m.rows;
    const int across = std::min(reach, cols), down = std::min(reach, rows);
    std::vector<std::uint8_t> wide(m.lit.size(), 0);
    std::vector<int> count(std::size_t(cols) + 1, 0);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = m.lit.data() + std::size_t(y) * cols;
        for (int x = 0; x < cols; ++x) count[x + 1] = count[x] + (in[x] != 0);
        if (count[cols] == 0) continue;
        std::uint8_t* o = wide.data() + std::size_t(y) * cols;
        for (int x = 0; x < cols; ++x)
            o[x] = count[std::min(cols, x + across + 1)] > count[std::max(0, x - across)];
    }
    std::vector<int> window(std::size_t(cols), 0); // lit tiles of rows y - down...y + down
    const auto add = [&](int y, int sign) {
        const std::uint8_t* in = wide.data() + std::size_t(y) * cols;
        for (int x = 0; x < cols; ++x) window[x] += sign * in[x];
    };
    for (int y = 0; y < down; ++y) add(y, 1);
    for (int y = 0; y < rows; ++y) {
        if (y + down < rows) add(y + down, 1);
        if (y - down - 1 >= 0) add(y - down - 1, -1);
        std::uint8_t* o = out.lit.data() + std::size_t(y) * cols;
        for (int x = 0; x < cols; ++x) o[x] = window[x] > 0;
    }
    return out;
}

std::vector<Span> litRows(const LightMask& m) {
    std::vector<Span> rows(std::size_t(m.rows));
    for (int ty = 0; ty < m.rows; ++ty) rows[ty] = m.row(ty);
    return rows;
}

std::vector<Span> planeLight(const std::vector<Span>& tiles, int cols, int d, int pw, int ph) {
    const int tileRows = static_cast<int>(tiles.size());
    std::vector<Span> out(std::size_t(std::max(ph, 0)));
    for (int y = 0; y < ph; ++y) {
        const long long p0 = static_cast<long long>(y) * d, p1 = p0 + d; // pixel rows [p0, p1)
        Span t{cols, 0};
        for (long long ty = p0 / kTile; ty < std::min<long long>(tileRows, (p1 + kTile - 1) / kTile); ++ty)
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
