#include "Blur.h"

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
ORVANE_CLONES("avx512f", "avx2", "default") void threePassesRows(
    float* a, float* b, long long padded, const std::array<int, 3>& radii, float* sum) {
    threePassesOf<16>(a, b, padded, 16, radii, sum);
}
ORVANE_CLONES("avx512f", "avx2", "default") void threePassesStrip(
    float* a, float* b, long long padded, int ch, const std::array<int, 3>& radii, float* sum) {
    threePassesOf<0>(a, b, padded, ch, radii, sum);
}

constexpr int kStripWidth = 32;               // columns per vertical job
constexpr std::size_t kStripBudget = 1 << 20; // floats per strip buffer, whatever the padding

} // namespace

float* scratch(int which, std::size_t n) {
    static thread_local std::vector<float> buffers[3];
    std::vector<float>& b = buffers[which];
    if (b.size() < n) b.resize(n);
    return b.data();
}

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


int blurReduction(double radius) {
    int d = 1;
    while (d < 32 && radius / (2 * d) >= 2.25) d *= 2;
    return d;
}

namespace {

// Row y of plane p, w samples wide: the samples outside its light (all of them where it
// has none) are dark and set to 0; returns the samples [lo, hi) left to work out.
Span clearOutsideLight(const Plane& p, int y, const std::vector<Span>* light) {
    float* row = p.row(y);
    if (!light) return {0, p.w};
    const int lo = std::clamp((*light)[y].lo, 0, p.w);
    const int hi = (*light)[y].empty() ? lo : std::clamp((*light)[y].hi, lo, p.w);
    std::fill(row, row + std::size_t(lo) * 4, 0.0f);
    std::fill(row + std::size_t(hi) * 4, row + p.rowFloats(), 0.0f);
    return {lo, hi};
}

} // namespace

void shrinkRow(const ImageRows& img, int d, int y, int lo, int hi, float* acc) {
    const uchar* bits = img.bits;
    const qsizetype bytesPerLine = img.bytesPerLine;
    const int w = img.w, h = img.h;
    const float inv = 1.0f / static_cast<float>(d * d);
    if (d == 1) {
        const uchar* row = bits + bytesPerLine * y;
        for (std::size_t i = std::size_t(lo) * 4; i < std::size_t(hi) * 4; ++i) acc[i] = row[i];
        return;
    }
    if (d == 2 && 2 * y + 1 < h) {
        // Whole 2 x 2 blocks: byte sums are exact, so adding them as integers
        // first gives the same means as adding floats one by one.
        const uchar* r0 = bits + bytesPerLine * (2 * y);
        const uchar* r1 = r0 + bytesPerLine;
        const int whole = std::min(w / 2, hi);
        int i = lo * 4;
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
        if (whole < hi && whole == w / 2)
            for (int c = 0; c < 4; ++c)
                acc[whole * 4 + c] = static_cast<float>(r0[whole * 8 + c] + r1[whole * 8 + c]) * inv;
        return;
    }
    int from = lo;
#if defined(__SSE2__)
    if (d == 4 && 4 * y + 3 < h) {
        // Whole 4 x 4 blocks, a block's row of pixels in one load: byte sums are
        // exact (as the float sums below are), so the means are the same.
        const uchar* r0 = bits + bytesPerLine * (4 * y);
        const __m128i zero = _mm_setzero_si128();
        const __m128 vinv = _mm_set1_ps(inv);
        const int whole = std::min(w / 4, hi);
        for (; from < whole; ++from) {
            __m128i lo16 = zero, hi16 = zero; // channels of pixels 0, 1 and 2, 3
            for (int r = 0; r < 4; ++r) {
                const __m128i a =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + bytesPerLine * r + from * 16));
                lo16 = _mm_add_epi16(lo16, _mm_unpacklo_epi8(a, zero));
                hi16 = _mm_add_epi16(hi16, _mm_unpackhi_epi8(a, zero));
            }
            __m128i sum = _mm_add_epi16(lo16, hi16);
            sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
            _mm_storeu_ps(acc + std::size_t(from) * 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(sum, zero)), vinv));
        }
    }
#endif
    std::fill(acc + std::size_t(from) * 4, acc + std::size_t(hi) * 4, 0.0f);
    for (int yy = y * d; yy < std::min(h, (y + 1) * d); ++yy) {
        const uchar* row = bits + bytesPerLine * yy;
        for (int bx = from; bx < hi; ++bx) {
            float* a = acc + std::size_t(bx) * 4;
            for (int x = bx * d; x < std::min(w, (bx + 1) * d); ++x)
                for (int c = 0; c < 4; ++c) a[c] += row[x * 4 + c];
        }
    }
    for (std::size_t i = std::size_t(from) * 4; i < std::size_t(hi) * 4; ++i) acc[i] *= inv;
}

namespace {

// Row y of plane q, the m x m block means of plane p (missing samples past its edges
// counting as transparent), within q's light.
void meanRow(const Plane& p, const Plane& q, int m, int y, const std::vector<Span>* light) {
    const auto [lo, hi] = clearOutsideLight(q, y, light);
    float* o = q.row(y);
    const float inv = 1.0f / static_cast<float>(m * m);
    const int r1 = std::min(p.h, (y + 1) * m);
    for (int x = lo; x < hi; ++x) {
        float sum[4] = {0, 0, 0, 0};
        const int c1 = std::min(p.w, (x + 1) * m);
        for (int r = y * m; r < r1; ++r) {
            const float* row = p.row(r);
            for (int c = x * m; c < c1; ++c)
                for (int k = 0; k < 4; ++k) sum[k] += row[c * 4 + k];
        }
        for (int k = 0; k < 4; ++k) o[x * 4 + k] = sum[k] * inv;
    }
}

} // namespace

ShrinkPass::ShrinkPass(const ImageRows& img, int d, float* out, const std::vector<Span>* light, Plane* further,
                       const std::vector<Span>* furtherLight)
    : plane{(img.w + d - 1) / d, (img.h + d - 1) / d, d, out}, img_(img), light_(light), further_(further),
      furtherLight_(furtherLight) {
    if (further) {
        const int m = further->d / d;
        further->w = (plane.w + m - 1) / m;
        further->h = (plane.h + m - 1) / m;
    }
}

void ShrinkPass::run(int job) const {
    const int y0 = job * kRowsPerJob, y1 = std::min(plane.h, y0 + kRowsPerJob);
    for (int y = y0; y < y1; ++y) {
        const Span lit = clearOutsideLight(plane, y, light_);
        if (!lit.empty()) shrinkRow(img_, plane.d, y, lit.lo, lit.hi, plane.row(y));
    }
    // The further plane's rows from these rows while they are at hand (a job's rows
    // start at a multiple of its factor over this one).
    if (further_) {
        const int m = further_->d / plane.d;
        for (int y = y0 / m; y * m < y1; ++y) meanRow(plane, *further_, m, y, furtherLight_);
    }
}

// The block means of d x d pixels of the picture into `out`.
// `light`, when given, holds for each sample row the samples outside which it is dark.
Plane shrinkImage(const ImageRows& img, int d, float* out, int threads, const std::vector<Span>* light,
                  Plane* further, const std::vector<Span>* furtherLight) {
    const ShrinkPass pass(img, d, out, light, further, furtherLight);
    parallelFor(pass.jobs(), threads, [&](int j) { pass.run(j); });
    return pass.plane;
}

// The same picture shrunk by a further 2: each sample the mean of a 2 x 2 block, missing
// samples past the edges counting as transparent.
Plane halvePlane(const Plane& in, float* out, int threads, const std::vector<Span>* light) {
    Plane p{(in.w + 1) / 2, (in.h + 1) / 2, in.d * 2, out};
    forRows(p.h, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const auto [lo, hi] = clearOutsideLight(p, y, light);
            if (lo >= hi) continue;
            float* o = p.row(y);
            const float* r0 = in.row(2 * y);
            const float* r1 = 2 * y + 1 < in.h ? in.row(2 * y + 1) : nullptr;
            int x = lo;
            if (r1) {
                // Whole 2 x 2 blocks, the four samples added in the same order as below.
                const int whole = std::min(in.w / 2, hi);
                for (; x < whole; ++x)
                    for (int c = 0; c < 4; ++c)
                        o[4 * x + c] =
                            (((r0[8 * x + c] + r0[8 * x + 4 + c]) + r1[8 * x + c]) + r1[8 * x + 4 + c]) * 0.25f;
            }
            for (; x < hi; ++x) {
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
void blurPlane(const Plane& p, const std::array<int, 3>& radii, int threads, const std::vector<Span>* light,
               const ImageRows* from) {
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
        float* shrunk[kLanes] = {}; // rows shrunk from the picture, when the plane starts there
        if (from)
            for (int r = 0; r < kLanes; ++r) shrunk[r] = scratch(2, p.rowFloats() * kLanes) + p.rowFloats() * r;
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
                if (s >= e) {
                    // A plane taken from the picture holds nothing here yet: dark.
                    if (from)
                        for (int r = 0; r < rows; ++r) std::fill(p.row(y + r), p.row(y + r) + p.rowFloats(), 0.0f);
                    continue;
                }
            }
            const long long n = e - s, paddedN = n + 2 * pad;
            // The middle pass writes into `a`, so its padding is cleared again each time.
            std::fill(a, a + pad * 4 * kLanes, 0.0f);
            std::fill(a + (pad + n) * 4 * kLanes, a + paddedN * 4 * kLanes, 0.0f);
            // Sample by sample, the rows' four floats side by side (missing rows as 0).
            const float* src[kLanes];
            for (int r = 0; r < kLanes; ++r) {
                src[r] = r < rows ? p.row(y + r) : nullptr;
                if (from && src[r]) {
                    shrinkRow(*from, p.d, y + r, s, e, shrunk[r]);
                    src[r] = shrunk[r];
                }
            }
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
            const int outBegin = static_cast<int>(std::max<long long>(0, s - pad));
            const int outEnd = static_cast<int>(std::min<long long>(w, e + pad));
            for (int x = outBegin; x < outEnd; ++x) {
                const float* blurredAt = b + (pad + x - s) * 4 * kLanes;
                for (int r = 0; r < rows; ++r)
                    std::memcpy(out[r] + std::size_t(x) * 4, blurredAt + r * 4, 4 * sizeof(float));
            }
            if (from)
                for (int r = 0; r < rows; ++r) {
                    std::fill(out[r], out[r] + std::size_t(outBegin) * 4, 0.0f);
                    std::fill(out[r] + std::size_t(outEnd) * 4, out[r] + p.rowFloats(), 0.0f);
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

Lerp locate(int x, int d, int n) {
    if (d == 1 || n < 2) return {std::min(x, n - 1), std::min(x, n - 1), 0.0f};
    const double u = (x + 0.5) / d - 0.5;
    // Between the two samples around it; beyond the outermost centres, on along the line
    // through the two outermost samples, as the blurred light goes on falling off towards
    // the edge rather than holding. (Whoever reads it keeps it from going below 0.)
    const double f = std::clamp(std::floor(u), 0.0, double(n - 2));
    return {static_cast<int>(f), static_cast<int>(f) + 1, static_cast<float>(u - f)};
}

namespace {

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
    const Plane p = shrinkImage(ImageRows{src.constBits(), src.bytesPerLine(), src.width(), src.height()}, d, storage,
                                threads);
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

} // namespace orvane
