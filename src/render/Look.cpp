#include "Look.h"

#include "Parallel.h"
#include "model/Numeric.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSysInfo>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvane {

// --- Grain tiles -------------------------------------------------------------------

namespace GrainTiles {

QImage makeTile(int k) {
    QImage img(kSide, kSide, QImage::Format_Grayscale8);
    SplitMix64 rng(static_cast<std::uint64_t>(k) * SplitMix64::kIncrement + 17);
    for (int y = 0; y < kSide; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            const std::uint64_t z1 = rng.next();
            const std::uint64_t z2 = rng.next();
            const double grey = static_cast<double>(z1 % 1000 + z2 % 1000) / 2000 * 255;
            row[x] = static_cast<uchar>(std::min(grey, 255.0));
        }
    }
    return img;
}

const std::array<QImage, kCount>& images() {
    static const std::array<QImage, kCount> tiles = [] {
        std::array<QImage, kCount> out;
        for (int k = 0; k < kCount; ++k) out[k] = makeTile(k);
        return out;
    }();
    return tiles;
}

} // namespace GrainTiles

// --- Blur --------------------------------------------------------------------------

namespace {

// Beyond this standard deviation every box already spans any image we can allocate;
// capping keeps the width arithmetic finite.
constexpr double kMaxBlurRadius = 1e6;

// One box pass over n samples of `ch` consecutive floats each: out[i] is the mean of
// in[i - r ... i + r], samples beyond either end counting as 0. O(n) for any r. CH > 0
// fixes the sample width at compile time (the row passes), else `ch` gives it.
template <int CH>
[[gnu::always_inline]] inline void boxPass(const float* __restrict in, float* __restrict out, long long n, int ch, int r,
             float* __restrict sum) {
    if constexpr (CH > 0) ch = CH;
    if (r <= 0) {
        std::memcpy(out, in, sizeof(float) * static_cast<std::size_t>(n) * ch);
        return;
    }
    const float inv = 1.0f / static_cast<float>(2.0 * r + 1.0);
    std::fill(sum, sum + ch, 0.0f);
    const long long firstEnd = std::min<long long>(r, n - 1);
    for (long long j = 0; j <= firstEnd; ++j) {
        const float* s = in + j * ch;
        for (int c = 0; c < ch; ++c) sum[c] += s[c];
    }
    // Output i, then slide: sample i + r + 1 enters (while inside), sample i - r leaves
    // (once inside). The loop is split where those conditions change.
    const auto put = [&](long long i) {
        float* o = out + i * ch;
        for (int c = 0; c < ch; ++c) o[c] = sum[c] * inv;
    };
    const auto enter = [&](long long j) {
        const float* s = in + j * ch;
        for (int c = 0; c < ch; ++c) sum[c] += s[c];
    };
    const auto leave = [&](long long j) {
        const float* s = in + j * ch;
        for (int c = 0; c < ch; ++c) sum[c] -= s[c];
    };
    const long long enterEnd = std::max<long long>(0, n - r - 1); // i < enterEnd: i + r + 1 < n
    const long long leaveStart = std::min<long long>(n, r);        // i >= leaveStart: i - r >= 0
    long long i = 0;
    for (; i < std::min(enterEnd, leaveStart); ++i) {
        put(i);
        enter(i + r + 1);
    }
    for (; i < enterEnd; ++i) {
        put(i);
        const float* a = in + (i + r + 1) * ch;
        const float* b = in + (i - r) * ch;
        for (int c = 0; c < ch; ++c) sum[c] += a[c] - b[c];
    }
    for (; i < leaveStart; ++i) put(i);
    for (; i < n; ++i) {
        put(i);
        leave(i - r);
    }
}

// Three passes over a line that carries `pad` zero samples on either side of its data,
// pad being the sum of the three radii: light that a pass spreads past the data's ends
// stays there for the next pass, so the line is blurred as if it lay on an endless
// transparent plane. a holds the padded input; the result is in b.
template <int CH>
[[gnu::always_inline]] inline void threePassesOf(float* a, float* b, long long padded, int ch,
                                                 const std::array<int, 3>& radii, float* sum) {
    boxPass<CH>(a, b, padded, ch, radii[0], sum);
    boxPass<CH>(b, a, padded, ch, radii[1], sum);
    boxPass<CH>(a, b, padded, ch, radii[2], sum);
}

// The passes of the rows (sixteen channels a sample) and of the column strips, each
// built for the wider vector units too: the same operations lane by lane, so every build
// gives the same result.
__attribute__((target_clones("avx512f", "avx2", "default"))) void threePassesRows(
    float* a, float* b, long long padded, const std::array<int, 3>& radii, float* sum) {
    threePassesOf<16>(a, b, padded, 16, radii, sum);
}
__attribute__((target_clones("avx512f", "avx2", "default"))) void threePassesStrip(
    float* a, float* b, long long padded, int ch, const std::array<int, 3>& radii, float* sum) {
    threePassesOf<0>(a, b, padded, ch, radii, sum);
}

constexpr int kStripWidth = 32;               // columns per vertical job
constexpr std::size_t kStripBudget = 1 << 20; // floats per strip buffer, whatever the padding
constexpr int kRowsPerJob = 8;                // rows per job of the row loops

// Scratch floats of the calling thread, kept between calls so that a frame's passes do
// not allocate and fault in fresh memory each time.
float* scratch(int which, std::size_t n) {
    static thread_local std::vector<float> buffers[3];
    std::vector<float>& b = buffers[which];
    if (b.size() < n) b.resize(n);
    return b.data();
}

// Calls f(y0, y1) over [0, rows) in fixed jobs of kRowsPerJob rows.
template <class F>
void forRows(int rows, int threads, const F& f) {
    const int jobs = (rows + kRowsPerJob - 1) / kRowsPerJob;
    parallelFor(jobs, threads, [&](int j) { f(j * kRowsPerJob, std::min(rows, (j + 1) * kRowsPerJob)); });
}

// --- Where there is light ------------------------------------------------------------

// Most of a frame is background. The line pictures are looked at in tiles of kTile x
// kTile pixels once, and the blur and the compositing then skip the tiles that neither
// hold anything drawn nor lie within a glow's reach of such a tile.
constexpr int kTile = 16;

// A run of samples (or tiles) [lo, hi) of one row; empty when lo >= hi.
struct Span {
    int lo = 0, hi = 0;
    bool empty() const { return lo >= hi; }
};

struct LightMask {
    int cols = 0, rows = 0;
    std::vector<std::uint8_t> lit; // by rows of tiles
    bool at(int tx, int ty) const { return lit[std::size_t(ty) * cols + tx] != 0; }
    // The lit tiles of tile row ty lie within the returned span.
    Span row(int ty) const {
        Span s{cols, 0};
        const std::uint8_t* r = lit.data() + std::size_t(ty) * cols;
        for (int tx = 0; tx < cols; ++tx)
            if (r[tx]) {
                s.lo = std::min(s.lo, tx);
                s.hi = tx + 1;
            }
        return s;
    }
};

// The tiles of w x h pixels where either picture (b may be null) has any pixel that is not
// fully transparent black.
LightMask scanLight(const uchar* a, const uchar* b, qsizetype stride, int w, int h, int threads) {
    LightMask m;
    m.cols = (w + kTile - 1) / kTile;
    m.rows = (h + kTile - 1) / kTile;
    m.lit.assign(std::size_t(m.cols) * m.rows, 0);
    parallelFor(m.rows, threads, [&](int ty) {
        std::uint8_t* lit = m.lit.data() + std::size_t(ty) * m.cols;
        for (int y = ty * kTile; y < std::min(h, (ty + 1) * kTile); ++y) {
            const auto* ra = reinterpret_cast<const std::uint32_t*>(a + stride * y);
            const auto* rb = b ? reinterpret_cast<const std::uint32_t*>(b + stride * y) : nullptr;
            for (int tx = 0; tx < m.cols; ++tx) {
                if (lit[tx]) continue;
                const int x0 = tx * kTile, x1 = std::min(w, x0 + kTile);
                std::uint32_t v = 0;
                for (int x = x0; x < x1; ++x) v |= ra[x];
                if (rb)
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

} // namespace

std::array<int, 3> blurBoxRadii(double radius) {
    if (!(radius > 0)) return {0, 0, 0};
    const double sigma = std::min(radius, kMaxBlurRadius);
    // Three boxes of odd widths wl or wl + 2 whose summed variance is closest to sigma².
    constexpr int n = 3;
    const double wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
    long long wl = static_cast<long long>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    const double mIdeal = (12 * sigma * sigma - n * double(wl) * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    const long long m = saturatingRound<long long>(mIdeal);
    std::array<int, 3> out{};
    for (int i = 0; i < n; ++i) {
        const long long w = i < m ? wl : wl + 2;
        out[i] = static_cast<int>((w - 1) / 2);
    }
    return out;
}

namespace {

// The factor a blur of this radius may shrink the picture by first: a power of two that
// leaves at least 4 pixels of radius, at most 32.
int blurReduction(double radius) {
    int d = 1;
    while (d < 32 && radius / (2 * d) >= 4) d *= 2;
    return d;
}

// A picture as four floats a sample (the bytes of a premultiplied pixel, in memory
// order), possibly shrunk by `d`: sample (x, y) is the mean of the d x d block of pixels
// from (x·d, y·d), pixels outside the picture counting as transparent.
struct Plane {
    int w = 0, h = 0, d = 1;
    float* v = nullptr;
    std::size_t rowFloats() const { return static_cast<std::size_t>(w) * 4; }
    float* row(int y) const { return v + rowFloats() * y; }
};

// The block means of d x d pixels of w x h premultiplied pixels into `out`.
// `light`, when given, holds for each sample row the samples outside which it is dark.
Plane shrinkImage(const uchar* bits, qsizetype bytesPerLine, int w, int h, int d, float* out, int threads,
                  const std::vector<Span>* light = nullptr) {
    Plane p{(w + d - 1) / d, (h + d - 1) / d, d, out};
    const float inv = 1.0f / static_cast<float>(d * d);
    forRows(p.h, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* acc = p.row(y);
            if (light && (*light)[y].empty()) {
                std::fill(acc, acc + p.rowFloats(), 0.0f);
                continue;
            }
            if (d == 1) {
                const uchar* row = bits + bytesPerLine * y;
                for (std::size_t i = 0; i < p.rowFloats(); ++i) acc[i] = row[i];
                continue;
            }
            if (d == 2 && 2 * y + 1 < h) {
                // Whole 2 x 2 blocks: byte sums are exact, so adding them as integers
                // first gives the same means as adding floats one by one.
                const uchar* r0 = bits + bytesPerLine * (2 * y);
                const uchar* r1 = r0 + bytesPerLine;
                const int whole = w / 2;
                int i = 0;
#if defined(__SSE2__)
                // Two blocks at a time: sixteen bytes of each row widened and summed as
                // integers, the same sums as below.
                const __m128i zero = _mm_setzero_si128();
                const __m128 vinv = _mm_set1_ps(inv);
                for (; i + 8 <= whole * 4; i += 8) {
                    const int x = i * 2;
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x));
                    // Words: the two rows' bytes added, first and second pair of pixels.
                    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
                    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
                    const __m128i s0 = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
                    const __m128i s1 = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
                    _mm_storeu_ps(acc + i, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(s0, zero)), vinv));
                    _mm_storeu_ps(acc + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(s1, zero)), vinv));
                }
#endif
                for (; i < whole * 4; ++i) {
                    const int x = (i >> 2) * 8 + (i & 3);
                    acc[i] = static_cast<float>(r0[x] + r0[x + 4] + r1[x] + r1[x + 4]) * inv;
                }
                if (whole < p.w)
                    for (int c = 0; c < 4; ++c)
                        acc[whole * 4 + c] = static_cast<float>(r0[whole * 8 + c] + r1[whole * 8 + c]) * inv;
                continue;
            }
            std::fill(acc, acc + p.rowFloats(), 0.0f);
            for (int yy = y * d; yy < std::min(h, (y + 1) * d); ++yy) {
                const uchar* row = bits + bytesPerLine * yy;
                for (int bx = 0; bx < p.w; ++bx) {
                    float* a = acc + std::size_t(bx) * 4;
                    for (int x = bx * d; x < std::min(w, (bx + 1) * d); ++x)
                        for (int c = 0; c < 4; ++c) a[c] += row[x * 4 + c];
                }
            }
            for (std::size_t i = 0; i < p.rowFloats(); ++i) acc[i] *= inv;
        }
    });
    return p;
}

// The same picture shrunk by a further 2: each sample the mean of a 2 x 2 block, missing
// samples past the edges counting as transparent.
Plane halvePlane(const Plane& in, float* out, int threads, const std::vector<Span>* light = nullptr) {
    Plane p{(in.w + 1) / 2, (in.h + 1) / 2, in.d * 2, out};
    forRows(p.h, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* o = p.row(y);
            if (light && (*light)[y].empty()) {
                std::fill(o, o + p.rowFloats(), 0.0f);
                continue;
            }
            const float* r0 = in.row(2 * y);
            const float* r1 = 2 * y + 1 < in.h ? in.row(2 * y + 1) : nullptr;
            for (int x = 0; x < p.w; ++x) {
                const bool right = 2 * x + 1 < in.w;
                for (int c = 0; c < 4; ++c) {
                    float s = r0[8 * x + c];
                    if (right) s += r0[8 * x + 4 + c];
                    if (r1) {
                        s += r1[8 * x + c];
                        if (right) s += r1[8 * x + 4 + c];
                    }
                    o[4 * x + c] = s * 0.25f;
                }
            }
        }
    });
    return p;
}

// Three box passes across and three down, in place. `light`, when given, holds for each
// row the samples outside which it is dark: each row is then blurred only from its light
// to as far as the boxes carry it, and each column strip only over the rows that light
// reaches, the rest of the plane being dark and staying so. (The running sums leave no
// residue there, so this is the whole-plane blur to within a tiny fraction of a level.)
void blurPlane(const Plane& p, const std::array<int, 3>& radii, int threads, const std::vector<Span>* light = nullptr) {
    const int w = p.w, h = p.h;
    const long long pad = static_cast<long long>(radii[0]) + radii[1] + radii[2];

    // Rows go through the passes four at a time, interleaved sample by sample, so that
    // the running sums of sixteen channels advance side by side; each channel is summed
    // exactly as it would be alone.
    constexpr int kLanes = 4;
    const long long paddedW = w + 2 * pad;
    forRows(h, threads, [&](int y0, int y1) {
        float* a = scratch(0, paddedW * 4 * kLanes);
        float* b = scratch(1, paddedW * 4 * kLanes);
        float sum[4 * kLanes];
        for (int y = y0; y < y1; y += kLanes) {
            const int rows = std::min(kLanes, y1 - y);
            // The samples [s, e) hold the rows' light; the line goes from s - pad to e + pad.
            int s = 0, e = w;
            if (light) {
                s = w;
                e = 0;
                for (int r = 0; r < rows; ++r) {
                    const Span& sp = (*light)[y + r];
                    if (sp.empty()) continue;
                    s = std::min(s, sp.lo);
                    e = std::max(e, sp.hi);
                }
                if (s >= e) continue;
            }
            const long long n = e - s, paddedN = n + 2 * pad;
            // The middle pass writes into `a`, so its padding is cleared again each time.
            std::fill(a, a + pad * 4 * kLanes, 0.0f);
            std::fill(a + (pad + n) * 4 * kLanes, a + paddedN * 4 * kLanes, 0.0f);
            // Sample by sample, the rows' four floats side by side (missing rows as 0).
            const float* src[kLanes];
            for (int r = 0; r < kLanes; ++r) src[r] = r < rows ? p.row(y + r) : nullptr;
            for (int x = s; x < e; ++x) {
                float* dst = a + (pad + x - s) * 4 * kLanes;
                for (int r = 0; r < kLanes; ++r) {
                    if (src[r])
                        std::memcpy(dst + r * 4, src[r] + std::size_t(x) * 4, 4 * sizeof(float));
                    else
                        std::fill(dst + r * 4, dst + r * 4 + 4, 0.0f);
                }
            }
            static_assert(4 * kLanes == 16);
            threePassesRows(a, b, paddedN, radii, sum);
            float* out[kLanes];
            for (int r = 0; r < rows; ++r) out[r] = p.row(y + r);
            const int outEnd = static_cast<int>(std::min<long long>(w, e + pad));
            for (int x = static_cast<int>(std::max<long long>(0, s - pad)); x < outEnd; ++x) {
                const float* from = b + (pad + x - s) * 4 * kLanes;
                for (int r = 0; r < rows; ++r)
                    std::memcpy(out[r] + std::size_t(x) * 4, from + r * 4, 4 * sizeof(float));
            }
        }
    });

    const long long paddedH = h + 2 * pad;
    const int stripCols = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(kStripBudget) / (paddedH * 4), 1, kStripWidth));
    const int strips = (w + stripCols - 1) / stripCols;
    parallelFor(strips, threads, [&](int s) {
        const std::size_t maxCh = static_cast<std::size_t>(stripCols) * 4;
        float* a = scratch(0, maxCh * paddedH);
        float* b = scratch(1, maxCh * paddedH);
        float* sum = scratch(2, maxCh);
        const int x0 = s * stripCols;
        const int cols = std::min(stripCols, w - x0), ch = cols * 4;
        // The rows [ya, yb) whose light the row passes carried into this strip.
        int ya = 0, yb = h;
        if (light) {
            ya = h;
            yb = 0;
            for (int y = 0; y < h; ++y) {
                const Span& sp = (*light)[y];
                if (!sp.empty() && sp.lo - pad < x0 + cols && sp.hi + pad > x0) {
                    ya = std::min(ya, y);
                    yb = y + 1;
                }
            }
            if (ya >= yb) return;
        }
        const long long n = yb - ya, paddedN = n + 2 * pad;
        std::fill(a, a + pad * ch, 0.0f);
        std::fill(a + (pad + n) * ch, a + paddedN * ch, 0.0f);
        for (int y = ya; y < yb; ++y)
            std::memcpy(a + std::size_t(y - ya + pad) * ch, p.row(y) + std::size_t(x0) * 4, sizeof(float) * ch);
        threePassesStrip(a, b, paddedN, ch, radii, sum);
        const int outEnd = static_cast<int>(std::min<long long>(h, yb + pad));
        for (int y = static_cast<int>(std::max<long long>(0, ya - pad)); y < outEnd; ++y)
            std::memcpy(p.row(y) + std::size_t(x0) * 4, b + std::size_t(y - ya + pad) * ch, sizeof(float) * ch);
    });
}

// Where output pixel x of n samples shrunk by d reads from: bilinear from sample
// centres; beyond the outermost centres the edge sample holds.
struct Lerp {
    int i0 = 0, i1 = 0;
    float t = 0;
};
Lerp locate(int x, int d, int n) {
    if (d == 1) return {std::min(x, n - 1), std::min(x, n - 1), 0.0f};
    const double u = (x + 0.5) / d - 0.5;
    const double f = std::floor(u);
    return {static_cast<int>(std::clamp(f, 0.0, double(n - 1))), static_cast<int>(std::clamp(f + 1, 0.0, double(n - 1))),
            static_cast<float>(u - f)};
}

// Four floats to one premultiplied pixel, rounded; no colour above its alpha.
inline void storePixel(const float* v, uchar* out, int alphaByte) {
    uchar px[4];
    for (int c = 0; c < 4; ++c) {
        const float f = v[c] + 0.5f;
        px[c] = static_cast<uchar>(f <= 0 ? 0 : f >= 255 ? 255 : int(f));
    }
    const uchar alpha = px[alphaByte];
    for (int c = 0; c < 4; ++c) out[c] = c == alphaByte ? alpha : std::min(px[c], alpha);
}

// The blur of a picture: shrunk when the radius allows (a wide blur leaves no detail
// finer than a few pixels, so it runs on a copy shrunk by d and is stretched back
// bilinearly, costing less the wider it is), then blurred.
Plane blurredPlane(const QImage& src, double radius, int threads, float* storage) {
    const int d = blurReduction(radius);
    const Plane p = shrinkImage(src.constBits(), src.bytesPerLine(), src.width(), src.height(), d, storage, threads);
    blurPlane(p, blurBoxRadii(radius / d), threads);
    return p;
}

} // namespace

QImage blurred(const QImage& source, double radius, int threads) {
    QImage src = source.format() == QImage::Format_ARGB32_Premultiplied
                     ? source
                     : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (src.isNull()) return src;
    const int w = src.width(), h = src.height();
    // A blur far wider than the picture only dims it further towards nothing; capping
    // the radius there bounds the padding and so the work.
    radius = std::min(radius, 4.0 * std::max(w, h));
    if (blurBoxRadii(radius) == std::array<int, 3>{0, 0, 0}) return src;

    QImage dst(w, h, QImage::Format_ARGB32_Premultiplied);
    if (dst.isNull()) return src;
    dst.setDevicePixelRatio(src.devicePixelRatio());
    const int alphaByte = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 3 : 0;

    const int d = blurReduction(radius);
    std::vector<float> storage(static_cast<std::size_t>((w + d - 1) / d) * ((h + d - 1) / d) * 4);
    const Plane out = blurredPlane(src, radius, threads, storage.data());

    std::vector<Lerp> xs(w);
    for (int x = 0; x < w; ++x) xs[x] = locate(x, d, out.w);
    uchar* const dstBits = dst.bits(); // not scanLine() from several threads
    const qsizetype dstStride = dst.bytesPerLine();
    forRows(h, threads, [&](int y0, int y1) {
        float* line = scratch(0, out.rowFloats());
        for (int y = y0; y < y1; ++y) {
            const Lerp ly = locate(y, d, out.h);
            const float* r0 = out.row(ly.i0);
            const float* r1 = out.row(ly.i1);
            for (std::size_t i = 0; i < out.rowFloats(); ++i) line[i] = r0[i] + (r1[i] - r0[i]) * ly.t;
            uchar* row = dstBits + dstStride * y;
            for (int x = 0; x < w; ++x) {
                float v[4];
                const float* a = line + std::size_t(xs[x].i0) * 4;
                const float* b = line + std::size_t(xs[x].i1) * 4;
                for (int c = 0; c < 4; ++c) v[c] = a[c] + (b[c] - a[c]) * xs[x].t;
                storePixel(v, row + x * 4, alphaByte);
            }
        }
    });
    return dst;
}

// --- Compositing -------------------------------------------------------------------

namespace {

constexpr double kOn = 0.001;
// Tiles beyond this many per frame only come from a degenerate map scale.
constexpr double kMaxGrainTiles = 1 << 20;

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

// The darkness of the vignette along one pixel row (dy2: the row's squared distance from
// the centre), 0 up to 0.35 of the radius rising to `opacity` at it, combined with a
// further black of alpha `under` painted first: out = 1 - (1 - under)(1 - vignette).
void vignetteRow(float* out, int W, float dy2, float cx, float invR, float opacity, float under) {
    const float range = 1.0f / 0.65f, keep = 1.0f - under;
    int x = 0;
#if defined(__SSE2__)
    const __m128 step = _mm_set_ps(3, 2, 1, 0);
    for (; x + 4 <= W; x += 4) {
        const __m128 dx = _mm_sub_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(x) + 0.5f), step), _mm_set1_ps(cx));
        const __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(dy2)));
        __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(dist, _mm_set1_ps(invR)), _mm_set1_ps(0.35f)), _mm_set1_ps(range));
        t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128 v = _mm_mul_ps(t, _mm_set1_ps(opacity));
        _mm_storeu_ps(out + x, _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(_mm_set1_ps(keep), _mm_sub_ps(_mm_set1_ps(1.0f), v))));
    }
#endif
    for (; x < W; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) - cx;
        float t = (std::sqrt(dx * dx + dy2) * invR - 0.35f) * range;
        t = std::min(std::max(t, 0.0f), 1.0f);
        out[x] = 1.0f - keep * (1.0f - t * opacity);
    }
}

// out[i] = a[i] + (b[i] - a[i]) × t: a row between two rows. Built for the wider vector
// units too, the same operations lane by lane.
__attribute__((target_clones("avx512f", "avx2", "default"))) void lerpRow(const float* __restrict a,
                                                                         const float* __restrict b, float t,
                                                                         float* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

// One glow layer: the blurred plane and where each output pixel reads from it.
struct GlowLayer {
    Plane plane;
    float opacity = 0;
    std::vector<Lerp> xs, ys;
    LightMask light; // the tiles the glow reaches
};

// --- The per-pixel sweep, two pixels at a time --------------------------------------

// The helpers below pass 32-byte vectors by value; they are all inlined into sweepRow,
// so no call between differently built code passes them. (The compiler's note on that
// comes at the end of the file, so it stays off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"

// Two pixels' channels side by side, in memory order.
typedef float V8 __attribute__((vector_size(32)));
typedef std::uint8_t B8 __attribute__((vector_size(8)));
typedef std::int32_t I8 __attribute__((vector_size(32)));

// One pixel row of the frame and what the passes add to it.
struct SweepRow {
    std::uint32_t* out = nullptr;
    const std::uint32_t* lines = nullptr; // null where nothing is drawn
    const std::uint32_t* core = nullptr;  // null without a core pass or where nothing is drawn
    int begin = 0, width = 0;             // the pixels begin...width-1 of the row
    int glows = 0;
    const float* glow[2] = {nullptr, nullptr}; // the glow rows, shrunk, four floats a sample
    const Lerp* glowAt[2] = {nullptr, nullptr};
    float glowOpacity[2] = {0, 0};
    const float* dark = nullptr; // alpha of black painted over, or null
    const float* grey = nullptr; // grain value, or null
    float mainOpacity = 1, coreOpacity = 0, grainOverlay = 0, grainScreen = 0;
};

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

// The passes in order on pixels x and x + 1 (the same pixel twice at an odd end, stored once).
[[gnu::always_inline]] inline void sweepPair(const SweepRow& r, int x, int x1, std::uint32_t* out2, int n) {
    const V8 alphaLane = kAlpha == 3 ? V8{0, 0, 0, 1, 0, 0, 0, 1} : V8{1, 0, 0, 0, 1, 0, 0, 0};
    const V8 full = V8{} + 255.0f;
    std::uint32_t px[2] = {r.out[x], r.out[x1]};
    V8 d = load2(px);
    for (int g = 0; g < r.glows; ++g) {
        const Lerp& l0 = r.glowAt[g][x];
        const Lerp& l1 = r.glowAt[g][x1];
        const float* row = r.glow[g];
        const V8 a = join(load4(row + std::size_t(l0.i0) * 4), load4(row + std::size_t(l1.i0) * 4));
        const V8 b = join(load4(row + std::size_t(l0.i1) * 4), load4(row + std::size_t(l1.i1) * 4));
        const V8 s = a + (b - a) * pair(l0.t, l1.t);
        d = d + min8(s, full - d) * r.glowOpacity[g];
    }
    if (r.lines && (r.lines[x] | r.lines[x1])) {
        const std::uint32_t l[2] = {r.lines[x], r.lines[x1]};
        const V8 s = load2(l);
        d = s * r.mainOpacity + d * (1.0f - alphas(s) * r.mainOpacity * (1.0f / 255));
    }
    if (r.core && (r.core[x] | r.core[x1])) {
        const std::uint32_t c[2] = {r.core[x], r.core[x1]};
        d = d + min8(load2(c), full - d) * r.coreOpacity;
    }
    if (r.dark) {
        const V8 a = pair(r.dark[x], r.dark[x1]);
        d = d * (1.0f - a) + alphaLane * (a * 255.0f);
    }
    if (r.grey) {
        // The grain as an opaque grey: overlay, then screen.
        const V8 g = pair(r.grey[x], r.grey[x1]);
        const V8 s = g + alphaLane * (255.0f - g);
        const V8 da = alphas(d);
        const V8 temp = s * (255.0f - da);
        const V8 low = 2.0f * s * d + temp;
        const V8 high = 255.0f * da - 2.0f * (da - d) * (255.0f - s) + temp;
        const V8 o = (2.0f * d < da ? low : high) * (1.0f / 255);
        d = d + (o - d) * r.grainOverlay;
        d = d + (s - s * d * (1.0f / 255)) * r.grainScreen;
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

// The passes on pixels x...x+3: sweepPair's operations, lane by lane, four pixels wide.
ORVANE_WIDE [[gnu::always_inline]] inline void sweepQuad(const SweepRow& r, int x) {
    const V4 alphaOne = kAlpha == 3 ? V4{0, 0, 0, 1} : V4{1, 0, 0, 0};
    const V16 alphaLane = join4(alphaOne, alphaOne, alphaOne, alphaOne);
    const V16 full = V16{} + 255.0f;
    V16 d = load4px(r.out + x);
    for (int g = 0; g < r.glows; ++g) {
        const Lerp* l = r.glowAt[g] + x;
        const float* row = r.glow[g];
        const V16 a = join4(load4(row + std::size_t(l[0].i0) * 4), load4(row + std::size_t(l[1].i0) * 4),
                            load4(row + std::size_t(l[2].i0) * 4), load4(row + std::size_t(l[3].i0) * 4));
        const V16 b = join4(load4(row + std::size_t(l[0].i1) * 4), load4(row + std::size_t(l[1].i1) * 4),
                            load4(row + std::size_t(l[2].i1) * 4), load4(row + std::size_t(l[3].i1) * 4));
        const V16 s = a + (b - a) * spread(V4{l[0].t, l[1].t, l[2].t, l[3].t});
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
        const __m128i core = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.core + x));
        if (!_mm_testz_si128(core, core)) d = d + min16(widen(core), full - d) * r.coreOpacity;
    }
    if (r.dark) {
        const V16 a = spread(load4(r.dark + x));
        d = d * (1.0f - a) + alphaLane * (a * 255.0f);
    }
    if (r.grey) {
        const V16 g = spread(load4(r.grey + x));
        const V16 s = g + alphaLane * (255.0f - g);
        const V16 da = alphas4(d);
        const V16 temp = s * (255.0f - da);
        const V16 low = 2.0f * s * d + temp;
        const V16 high = 255.0f * da - 2.0f * (da - d) * (255.0f - s) + temp;
        const V16 o = (2.0f * d < da ? low : high) * (1.0f / 255);
        d = d + (o - d) * r.grainOverlay;
        d = d + (s - s * d * (1.0f / 255)) * r.grainScreen;
    }
    d = min16(max16(d + 0.5f, V16{}), full);
    d = min16(d, alphas4(d));
    store4px(d, r.out + x);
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
    for (; x + 3 < r.width; x += 4) sweepQuad(r, x);
    for (; x + 1 < r.width; x += 2) sweepPair(r, x, x + 1, r.out + x, 2);
    if (x < r.width) sweepPair(r, x, x, r.out + x, 1);
}
#endif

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

// The line layers of a frame, kept between frames so that they are neither allocated
// nor faulted in again. The sweep that reads them leaves them clear (`clean`), so the
// next frame need not clear them again.
struct LayerSlot {
    QImage image;
    bool clean = false;
};

LayerSlot& layerSlot(int which, const QSize& pixels, double density) {
    static thread_local LayerSlot kept[2];
    static thread_local LargeBuffer memory[2];
    LayerSlot& slot = kept[which];
    QImage& img = slot.image;
    if (img.size() != pixels || img.format() != QImage::Format_ARGB32_Premultiplied || !img.isDetached()) {
        img = QImage();
        const std::size_t bytes = std::size_t(pixels.width()) * 4 * std::size_t(std::max(pixels.height(), 0));
        if (void* p = pixels.isEmpty() ? nullptr : memory[which].reserve(bytes))
            img = QImage(static_cast<uchar*>(p), pixels.width(), pixels.height(), qsizetype(pixels.width()) * 4,
                         QImage::Format_ARGB32_Premultiplied);
        slot.clean = false;
    }
    img.setDevicePixelRatio(density);
    return slot;
}

void clearImage(QImage& img, int threads) {
    if (img.isNull()) return;
    const qsizetype bpl = img.bytesPerLine();
    uchar* bits = img.bits();
    forRows(img.height(), threads, [&](int y0, int y1) { std::memset(bits + bpl * y0, 0, std::size_t(bpl) * (y1 - y0)); });
}

// The planes of the two glows, kept between frames; null when the memory cannot be had.
float* planeStorage(int which, std::size_t n) {
    static thread_local LargeBuffer planes[4];
    return static_cast<float*>(planes[which].reserve(n * sizeof(float)));
}

// The fast path: every pass computed per pixel straight into the premultiplied image
// behind ctx, in the passes' order, from the line pictures drawn once and the glows
// blurred on shrunk copies. Device pixels are surface units × density.
void renderScreenInto(QImage& target, double density, Size size, const ScreenPlan& plan, const DrawLines& drawLines,
                      const DrawLinesAndCores& drawBoth, int threads) {
    const double w = size.width, h = size.height;
    const int W = std::min(target.width(), saturatingTrunc<int>(std::ceil(w * density)));
    const int H = std::min(target.height(), saturatingTrunc<int>(std::ceil(h * density)));
    if (W <= 0 || H <= 0) return;
    const QSize pixels(W, H);

    LayerSlot* used[2] = {nullptr, nullptr};
    const auto prepare = [&](int which) -> QImage* {
        LayerSlot& slot = layerSlot(which, pixels, density);
        QImage& img = slot.image;
        if (img.isNull()) return nullptr;
        if (!slot.clean) clearImage(img, threads);
        slot.clean = false;
        used[which] = &slot;
        return &img;
    };
    const auto draw = [&](QImage* img, bool core) {
        if (!img || !drawLines) return;
        QPainter p(img);
        p.setRenderHint(QPainter::Antialiasing);
        drawLines(p, core);
    };
    // The glow and main passes show the same lines: draw them once; the cores with them
    // in one go where the caller can.
    QImage* lines = prepare(0);
    QImage* core = plan.core ? prepare(1) : nullptr;
    if (lines && core && drawBoth) {
        QPainter pl(lines), pc(core);
        pl.setRenderHint(QPainter::Antialiasing);
        pc.setRenderHint(QPainter::Antialiasing);
        drawBoth(pl, pc);
    } else {
        draw(lines, false);
        draw(core, true);
    }
    if (!lines) return;
    const LightMask light =
        scanLight(lines->constBits(), core ? core->constBits() : nullptr, lines->bytesPerLine(), W, H, threads);

    // Glows: both blurs start from one shrunk copy of the lines where their factors
    // allow; the wider one shrinks that copy further.
    std::vector<GlowLayer> glows;
    const auto planeFloats = [&](int f) { return std::size_t((W + f - 1) / f) * ((H + f - 1) / f) * 4; };
    bool glowOn = plan.glow;
    double radii[2] = {0, 0};
    float opacities[2] = {0, 0};
    int d[2] = {1, 1}, base = 1;
    std::size_t room = 0;
    if (glowOn) {
        const auto capped = [&](double r) { return std::min(r * density, 4.0 * std::max(W, H)); };
        radii[0] = capped(plan.wideRadius);
        radii[1] = capped(plan.tightRadius);
        opacities[0] = float(std::min(plan.wideOpacity, 1.0));
        opacities[1] = float(std::min(plan.tightOpacity, 1.0));
        d[0] = blurReduction(radii[0]);
        d[1] = blurReduction(radii[1]);
        base = std::min(d[0], d[1]);
        room = planeFloats(base * 2);
        // All the storage first: without it there is no glow rather than a failed frame.
        if (!planeStorage(2, planeFloats(base)) || !planeStorage(0, d[0] == base ? planeFloats(base) : room) ||
            !planeStorage(3, room))
            glowOn = false;
    }
    if (glowOn) {
        const auto lightAt = [&](int f) { return planeLight(light, f, (W + f - 1) / f, (H + f - 1) / f); };
        const std::vector<Span> baseLight = lightAt(base);
        const Plane shrunk = shrinkImage(lines->constBits(), lines->bytesPerLine(), W, H, base,
                                         planeStorage(2, planeFloats(base)), threads, &baseLight);
        // The wide glow (never shrunk less than the tight one) comes first, in the passes'
        // order: it shrinks the shared copy further into storage of its own, so the tight
        // one, when it needs no further shrinking, can blur the copy itself.
        for (int g = 0; g < 2; ++g) {
            if (blurBoxRadii(radii[g]) == std::array<int, 3>{0, 0, 0} || !(opacities[g] > 0)) continue;
            Plane p = shrunk;
            if (g == 0 && d[0] == base && d[1] == base) {
                // Both glows at the shared copy's factor: the first blurs a copy of it.
                p.v = planeStorage(0, planeFloats(base));
                std::memcpy(p.v, shrunk.v, sizeof(float) * planeFloats(base));
            } else if (d[g] != base) {
                // Only the wide glow shrinks further. Halvings alternate between its own
                // storage and a spare one.
                float* storage = planeStorage(0, room);
                float* spare = planeStorage(3, room);
                for (float* next = storage; p.d < d[g]; next = next == storage ? spare : storage)
                {
                    const std::vector<Span> halfLight = lightAt(p.d * 2);
                    p = halvePlane(p, next, threads, &halfLight);
                }
                if (p.v != storage) {
                    std::memcpy(storage, p.v, sizeof(float) * p.rowFloats() * p.h);
                    p.v = storage;
                }
            }
            const std::array<int, 3> boxes = blurBoxRadii(radii[g] / p.d);
            const std::vector<Span> ownLight = p.d == base ? std::vector<Span>() : lightAt(p.d);
            blurPlane(p, boxes, threads, p.d == base ? &baseLight : &ownLight);
            // Light spreads by the boxes' reach, the shrinking block and the stretching back.
            const long long reach = (static_cast<long long>(boxes[0]) + boxes[1] + boxes[2] + 3) * p.d;
            GlowLayer layer{p, opacities[g], {}, {},
                            dilated(light, static_cast<int>(std::min<long long>((reach + kTile - 1) / kTile, 1 << 20)))};
            layer.xs.resize(W);
            layer.ys.resize(H);
            for (int x = 0; x < W; ++x) layer.xs[x] = locate(x, p.d, p.w);
            for (int y = 0; y < H; ++y) layer.ys[y] = locate(y, p.d, p.h);
            glows.push_back(std::move(layer));
        }
    }

    // Scanlines: the share of each pixel row under the dark bands.
    std::vector<float> scan;
    if (plan.scanlines && std::isfinite(plan.scanStep) && plan.scanStep > 0) {
        scan.assign(H, 0.0f);
        const double step = plan.scanStep * density, band = 0.45 * step;
        for (int y = 0; y < H; ++y) {
            double cover = 0;
            const long long first = std::max(0LL, static_cast<long long>(std::floor((y - band) / step)));
            for (long long i = first; static_cast<double>(i) * step < y + 1; ++i) {
                const double top = static_cast<double>(i) * step;
                if (!(top < h * density)) break;
                cover += std::max(0.0, std::min(top + band, y + 1.0) - std::max(top, double(y)));
            }
            scan[y] = static_cast<float>(std::min(cover, 1.0) * plan.scanOpacity);
        }
    }

    // Vignette: black from 0 at 0.35 of half the diagonal to its opacity at the rim.
    const double vcx = w / 2 * density, vcy = h / 2 * density, vr = 0.5 * std::hypot(w, h) * density;
    const bool vignette = plan.vignette && vr > 0 && std::isfinite(vr);

    // Grain: which tile texel each pixel column and row reads. The tiles are squares of
    // side T + 0.5 every T from the offset, later ones over earlier ones, each stretched
    // smoothly over its square.
    const double T = plan.grainTileSize, ox = plan.grainX, oy = plan.grainY;
    // (Without memory for the stretched tile rows there is no grain rather than a failed frame.)
    const bool grain = plan.grain && T > 0 && std::isfinite(T) &&
                       std::ceil((w - ox) / T) * std::ceil((h - oy) / T) <= kMaxGrainTiles &&
                       planeStorage(3, std::size_t(GrainTiles::kSide) * W);
    // The tiling is stretched across once per frame: each tile row as it reads across the
    // surface's columns; a surface row then blends two of them.
    std::vector<Lerp> gy;
    float* grainRows = nullptr;
    if (grain) {
        const QImage& t = GrainTiles::images()[plan.grainTile];
        const double texel = GrainTiles::kSide / (T + 0.5);
        const auto at = [&](int i, double origin) {
            const double u = (i + 0.5) / density - origin;
            const double local = u - std::floor(u / T) * T;
            const double s = local * texel - 0.5;
            const double f = std::floor(s);
            const int last = GrainTiles::kSide - 1;
            return Lerp{static_cast<int>(std::clamp(f, 0.0, double(last))),
                        static_cast<int>(std::clamp(f + 1, 0.0, double(last))), static_cast<float>(s - f)};
        };
        std::vector<Lerp> gx(W);
        gy.resize(H);
        for (int x = 0; x < W; ++x) gx[x] = at(x, ox);
        for (int y = 0; y < H; ++y) gy[y] = at(y, oy);
        grainRows = planeStorage(3, std::size_t(GrainTiles::kSide) * W);
        parallelFor(GrainTiles::kSide, threads, [&](int r) {
            const uchar* row = t.constScanLine(r);
            float* o = grainRows + std::size_t(r) * W;
            for (int x = 0; x < W; ++x) {
                const Lerp& lx = gx[x];
                o[x] = row[lx.i0] + (float(row[lx.i1]) - row[lx.i0]) * lx.t;
            }
        });
    }

    const float mainOpacity = static_cast<float>(std::min(plan.mainOpacity, 1.0));
    const float coreOpacity = static_cast<float>(std::min(plan.coreOpacity, 1.0));
    const float vignetteOpacity = static_cast<float>(plan.vignetteOpacity);
    const float grainOverlay = static_cast<float>(plan.grainOverlay), grainScreen = static_cast<float>(plan.grainScreen);
    const float vx = static_cast<float>(vcx), invR = static_cast<float>(1 / vr);

    // Row addresses are taken from the bits fetched here once: scanLine() on a shared
    // image may not be called from several threads at a time.
    uchar* const outBits = target.bits();
    const qsizetype outStride = target.bytesPerLine();
    uchar* const lineBits = lines->bits();
    uchar* const coreBits = core ? core->bits() : nullptr;
    const qsizetype layerStride = lines->bytesPerLine();
    forRows(H, threads, [&](int y0, int y1) {
        float* lineBuf[2] = {nullptr, nullptr};
        for (std::size_t g = 0; g < glows.size(); ++g) lineBuf[g] = scratch(int(g), glows[g].plane.rowFloats());
        float* dark = scratch(2, static_cast<std::size_t>(W) * 2);
        float* grey = dark + W;
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(outBits + outStride * y);
            const auto* L = reinterpret_cast<const std::uint32_t*>(lineBits + layerStride * y);
            const auto* C = coreBits ? reinterpret_cast<const std::uint32_t*>(coreBits + layerStride * y) : nullptr;
            const int ty = y / kTile;
            // The glow rows, interpolated down the shrunk planes once per row, over the
            // samples that the glow's tiles of this row read.
            for (std::size_t g = 0; g < glows.size(); ++g) {
                const GlowLayer& gl = glows[g];
                const Span t = gl.light.row(ty);
                if (t.empty()) continue;
                const Lerp& ly = gl.ys[y];
                const std::size_t i0 = std::size_t(gl.xs[t.lo * kTile].i0) * 4;
                const std::size_t i1 = std::size_t(gl.xs[std::min(W, t.hi * kTile) - 1].i1 + 1) * 4;
                lerpRow(gl.plane.row(ly.i0) + i0, gl.plane.row(ly.i1) + i0, ly.t, lineBuf[g] + i0, i1 - i0);
            }
            // Scanline and vignette darkness, as one black painted over.
            const float scanAlpha = scan.empty() ? 0.0f : scan[y];
            const bool darken_ = vignette || scanAlpha > 0;
            if (vignette) {
                const float dy = static_cast<float>(y + 0.5 - vcy);
                vignetteRow(dark, W, dy * dy, vx, invR, vignetteOpacity, scanAlpha);
            } else if (darken_) {
                std::fill(dark, dark + W, scanAlpha);
            }
            if (grain) {
                const Lerp& ly = gy[y];
                const float* t0 = grainRows + std::size_t(ly.i0) * W;
                const float* t1 = grainRows + std::size_t(ly.i1) * W;
                lerpRow(t0, t1, ly.t, grey, std::size_t(W));
            }
            SweepRow row;
            row.out = out;
            row.lines = L;
            row.core = C;
            row.width = W;
            row.glows = static_cast<int>(glows.size());
            for (std::size_t g = 0; g < glows.size(); ++g) {
                row.glow[g] = lineBuf[g];
                row.glowAt[g] = glows[g].xs.data();
                row.glowOpacity[g] = glows[g].opacity;
            }
            row.dark = darken_ ? dark : nullptr;
            row.grey = grain ? grey : nullptr;
            row.mainOpacity = mainOpacity;
            row.coreOpacity = coreOpacity;
            row.grainOverlay = grainOverlay;
            row.grainScreen = grainScreen;
            // Runs of tiles alike in what reaches them: bit 0 for anything drawn, bit 1 + g
            // for glow g. Where nothing reaches and no pass covers every pixel, the pixels
            // stay as they are.
            const bool everywhere = row.dark || row.grey;
            const auto reaches = [&](int tx) {
                unsigned k = light.at(tx, ty) ? 1u : 0u;
                for (std::size_t g = 0; g < glows.size(); ++g)
                    if (glows[g].light.at(tx, ty)) k |= 2u << g;
                return k;
            };
            for (int tx = 0; tx < light.cols;) {
                const unsigned k = reaches(tx);
                int end = tx + 1;
                while (end < light.cols && reaches(end) == k) ++end;
                const int x0 = tx * kTile, x1 = std::min(W, end * kTile);
                tx = end;
                if (k == 0 && !everywhere) continue;
                SweepRow run = row;
                run.begin = x0;
                run.width = x1;
                if (!(k & 1)) run.lines = run.core = nullptr;
                run.glows = 0;
                for (std::size_t g = 0; g < glows.size(); ++g) {
                    if (!(k & (2u << g))) continue;
                    run.glow[run.glows] = row.glow[g];
                    run.glowAt[run.glows] = row.glowAt[g];
                    run.glowOpacity[run.glows] = row.glowOpacity[g];
                    ++run.glows;
                }
                sweepRow(run);
                // The line rows are read for the last time: clear them for the next frame
                // while they are at hand. (Elsewhere they are clear already.)
                if (k & 1) {
                    std::memset(lineBits + layerStride * y + std::size_t(x0) * 4, 0, std::size_t(x1 - x0) * 4);
                    if (coreBits)
                        std::memset(coreBits + layerStride * y + std::size_t(x0) * 4, 0, std::size_t(x1 - x0) * 4);
                }
            }
        }
    });
    for (LayerSlot* slot : used)
        if (slot) slot->clean = true;
}

// Draws a finished layer into ctx with a blend mode and opacity, leaving ctx's own
// settings as they were.
void composite(QPainter& ctx, const QImage& layer, QPainter::CompositionMode mode, double opacity) {
    if (layer.isNull() || !(opacity > 0)) return;
    ctx.save();
    ctx.setCompositionMode(mode);
    ctx.setOpacity(ctx.opacity() * std::min(opacity, 1.0));
    ctx.drawImage(QPointF(0, 0), layer);
    ctx.restore();
}

// An offscreen layer covering the surface, transparent, at the surface's pixel density.
QImage makeLayer(const QSize& pixels, double density) {
    QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.setDevicePixelRatio(density);
    img.fill(Qt::transparent);
    return img;
}

QImage drawnLayer(const QSize& pixels, double density, const DrawLines& drawLines, bool core) {
    QImage img = makeLayer(pixels, density);
    if (img.isNull() || !drawLines) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawLines(p, core);
    p.end();
    return img;
}

// Any other painter (a widget, a transformed or clipped one, a translucent one): the
// passes as offscreen layers composited by QPainter.
void renderScreenPainter(QPainter& ctx, Size size, double density, const ScreenPlan& plan, const DrawLines& drawLines,
                         int blurThreads) {
    const double w = size.width, h = size.height;
    const QSize pixels(saturatingTrunc<int>(std::ceil(w * density)), saturatingTrunc<int>(std::ceil(h * density)));

    // The glow and main passes show the same lines: draw them once.
    const QImage lines = drawnLayer(pixels, density, drawLines, false);
    if (plan.glow) {
        composite(ctx, blurred(lines, plan.wideRadius * density, blurThreads), QPainter::CompositionMode_Plus,
                  plan.wideOpacity);
        composite(ctx, blurred(lines, plan.tightRadius * density, blurThreads), QPainter::CompositionMode_Plus,
                  plan.tightOpacity);
    }
    composite(ctx, lines, QPainter::CompositionMode_SourceOver, plan.mainOpacity);
    if (plan.core)
        composite(ctx, drawnLayer(pixels, density, drawLines, true), QPainter::CompositionMode_Plus,
                  plan.coreOpacity);

    if (plan.scanlines && std::isfinite(plan.scanStep)) {
        QPainterPath path;
        for (long long i = 0;; ++i) {
            const double y = static_cast<double>(i) * plan.scanStep;
            if (!(y < h)) break;
            path.addRect(QRectF(0, y, w, 0.45 * plan.scanStep));
        }
        ctx.save();
        ctx.setRenderHint(QPainter::Antialiasing);
        ctx.setOpacity(ctx.opacity() * plan.scanOpacity);
        ctx.fillPath(path, Qt::black);
        ctx.restore();
    }

    if (plan.vignette) {
        QRadialGradient g(QPointF(w / 2, h / 2), 0.5 * std::hypot(w, h));
        g.setColorAt(0.35, QColor(0, 0, 0, 0));
        g.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(plan.vignetteOpacity)));
        ctx.save();
        ctx.setRenderHint(QPainter::Antialiasing);
        ctx.fillRect(QRectF(0, 0, w, h), g);
        ctx.restore();
    }

    const double T = plan.grainTileSize, ox = plan.grainX, oy = plan.grainY;
    if (plan.grain && T > 0 && std::isfinite(T) &&
        std::ceil((w - ox) / T) * std::ceil((h - oy) / T) <= kMaxGrainTiles) {
        // One tiling serves both grain passes.
        QImage grain = makeLayer(pixels, density);
        if (!grain.isNull()) {
            const QImage& tile = GrainTiles::images()[plan.grainTile];
            QPainter p(&grain);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            for (long long j = 0; oy + double(j) * T < h; ++j)
                for (long long i = 0; ox + double(i) * T < w; ++i)
                    p.drawImage(QRectF(ox + double(i) * T, oy + double(j) * T, T + 0.5, T + 0.5), tile);
            p.end();
            composite(ctx, grain, QPainter::CompositionMode_Overlay, plan.grainOverlay);
            composite(ctx, grain, QPainter::CompositionMode_Screen, plan.grainScreen);
        }
    }
}

// The image behind ctx when the fast path can draw into it directly: a plain
// premultiplied image, painted over normally at full opacity without clipping, mapped by
// a pure scale (its pixel density); else null.
QImage* directTarget(QPainter& ctx, double& density) {
    QPaintDevice* device = ctx.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* img = static_cast<QImage*>(device);
    if (img->format() != QImage::Format_ARGB32_Premultiplied) return nullptr;
    if (ctx.compositionMode() != QPainter::CompositionMode_SourceOver || ctx.hasClipping() || ctx.opacity() != 1)
        return nullptr;
    const QTransform t = ctx.deviceTransform();
    if (t.type() > QTransform::TxScale || t.dx() != 0 || t.dy() != 0 || t.m11() != t.m22() || !(t.m11() > 0))
        return nullptr;
    density = t.m11();
    return img;
}

} // namespace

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

ScreenPlan planScreen(const ScreenLook& look, double k, long long frameIndex) {
    ScreenPlan plan;
    // Draw order is fixed: flicker, then the grain tile and its two offsets.
    SplitMix64 rng = frameRandom(frameIndex);
    const double F = look.flicker > 0 ? 1 - rng.unit() * 0.28 * look.flicker : 1;
    plan.flicker = F;
    if (look.glow > kOn) {
        const double R = (look.glowSize * 16 + 2.5) * k;
        plan.glow = true;
        plan.wideRadius = 3.2 * R;
        plan.wideOpacity = std::min(0.55 * look.glow, 1.0) * F;
        plan.tightRadius = R;
        plan.tightOpacity = std::min(0.8 * look.glow, 1.0) * F;
    }
    plan.mainOpacity = F;
    if (look.core > kOn) {
        plan.core = true;
        plan.coreOpacity = F * std::min(look.core, 1.0);
    }
    if (look.scanlines > kOn) {
        plan.scanlines = true;
        plan.scanStep = std::max(3 * k, 1.5);
        plan.scanOpacity = std::min(0.6 * look.scanlines, 0.85);
    }
    if (look.vignette > kOn) {
        plan.vignette = true;
        plan.vignetteOpacity = std::min(0.85 * look.vignette, 0.95);
    }
    if (look.grain > kOn) {
        plan.grain = true;
        plan.grainTile = static_cast<int>(rng.next() % GrainTiles::kCount);
        const double T = k * std::max(look.grainSize, 0.5) * GrainTiles::kSide;
        plan.grainTileSize = T;
        plan.grainX = -rng.unit() * T;
        plan.grainY = -rng.unit() * T;
        plan.grainOverlay = std::min(0.9 * look.grain, 1.0);
        plan.grainScreen = std::min(0.16 * look.grain, 1.0);
    }
    return plan;
}

void renderScreen(QPainter& ctx, Size size, const ViewMap& map, const ScreenLook& look,
                  long long frameIndex, const DrawLines& drawLines, int blurThreads,
                  const DrawLinesAndCores& drawBoth) {
    const double w = size.width, h = size.height;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    const ScreenPlan plan = planScreen(look, map.k, frameIndex);

    double density = 1;
    if (QImage* target = directTarget(ctx, density)) {
        renderScreenInto(*target, density, size, plan, drawLines, drawBoth, blurThreads);
        return;
    }
    // Layers are made at the pixel density the surface reaches the device with, so
    // compositing them back is pixel for pixel.
    density = ctx.device() ? ctx.device()->devicePixelRatio() : 1.0;
    const QTransform xf = ctx.worldTransform();
    if (xf.type() <= QTransform::TxScale)
        density *= std::max(std::abs(xf.m11()), std::abs(xf.m22()));
    if (!(density > 0) || !std::isfinite(density)) density = 1;
    renderScreenPainter(ctx, size, density, plan, drawLines, blurThreads);
}

} // namespace orvane
