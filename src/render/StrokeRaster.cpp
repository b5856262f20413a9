#include "StrokeRaster.h"

#include "LightMask.h"
#include "Parallel.h"
#include "StrokeSurface.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Consecutive segments of a polyline are grouped this many at a time, with the rows
// they reach, so that a band of rows skips the groups that cannot touch it.
constexpr int kGroup = 32;

} // namespace

void StrokeList::measure(const std::vector<DevicePoint>& dev, int start) {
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

void StrokeList::paint(StrokeSurface& surface, StrokeSurface* core, const std::vector<DevicePoint>& dev, int start) const {
    const auto at = [&](int i) -> const DevicePoint& { return dev[static_cast<std::size_t>(i - start)]; };
    const float top = static_cast<float>(surface.top()), bottom = static_cast<float>(surface.bottom());
    // The strokes being folded into one group, all of this shading.
    const Shading* folding = nullptr;
    const auto finishGroup = [&] {
        if (folding) surface.finishGroup(*folding);
        folding = nullptr;
    };
    for (std::size_t i = 0; i < strokes_.size(); ++i) {
        const Stroke& st = strokes_[i];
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
        if (st.core) {
            if (core) core->finish(st.shading, st.alpha);
        } else if (st.fold && StrokeSurface::foldable(st.shading)) {
            if (folding && *folding != st.shading) finishGroup();
            // Its core, built alongside (a core stroke of no parts of its own next), is
            // finished in the same pass.
            const Stroke* next = i + 1 < strokes_.size() ? &strokes_[i + 1] : nullptr;
            if (core && next && next->core && next->partBegin == next->partEnd) {
                surface.foldWithCore(st.shading, st.alpha, *core, next->shading, next->alpha);
                ++i;
            } else {
                surface.fold(st.shading, st.alpha);
            }
            folding = &st.shading;
        } else {
            finishGroup();
            surface.finish(st.shading, st.alpha);
        }
    }
    finishGroup();
}

// Paints the strokes into w x h device pixels from (ox, oy), held at `bits`, in bands of
// rows shared out among up to `threads` workers (0: one per core). Every pixel goes
// through the same strokes in the same order however the rows are cut into bands and
// whichever worker paints its band, so the result does not depend on either.
// The core strokes go into `coreBits` (the same pixels of a one-byte picture, row stride
// `coreStride`), when given; `marks`, when given, learns the tiles they reach.
void paintInBands(StrokeList& strokes, const std::vector<DevicePoint>& dev, int start, std::uint32_t* bits,
                  qsizetype stride, std::uint8_t* coreBits, qsizetype coreStride, int ox, int oy, int w, int h,
                  int threads, LightMarks* marks) {
    strokes.measure(dev, start);
    // Small layers are not worth waking workers for.
    if (strokes.segments() < 2000) threads = 1;
    // Bands of rows share the work out, a dozen or so to a worker so that the busy middle of
    // a picture is shared too. Taller bands visit each segment fewer times (a segment
    // crossing a band's edge is set up for each band it reaches), but no taller than lets
    // a band's pixels, its cores' and its coverage (a byte a pixel) stay in the cache while
    // its strokes are finished one after another: an afterglow's many strokes would
    // otherwise fetch the picture from memory again each.
    constexpr int kBandBytes = 128 << 10;
    const int tallest = std::max(16, std::min(h, kBandBytes / std::max(w, 1)));
    const int bandRows = parallelLoopsInline(threads) ? tallest
                                                       : std::clamp(h / (12 * parallelThreads(threads)), 16, tallest);
    const int bands = (h + bandRows - 1) / bandRows;
    parallelFor(bands, threads, [&](int k) {
        const int r0 = k * bandRows, r1 = std::min(h, r0 + bandRows);
        // The strokes reach the band's pixels (and its cores') in no useful order: fetch
        // them into the cache in one sequential sweep first rather than one miss at a time.
        for (int r = r0; r < r1; ++r) {
            const char* row = reinterpret_cast<const char*>(bits + static_cast<qsizetype>(r) * stride);
            for (int b = 0; b < w * 4; b += 64) __builtin_prefetch(row + b, 1, 3);
            if (!coreBits) continue;
            const char* coreRow = reinterpret_cast<const char*>(coreBits + static_cast<qsizetype>(r) * coreStride);
            for (int b = 0; b < w; b += 64) __builtin_prefetch(coreRow + b, 1, 3);
        }
        StrokeSurface surface(bits + static_cast<qsizetype>(r0) * stride, nullptr, stride, ox, oy + r0, w, r1 - r0, 0,
                              marks);
        if (!coreBits) {
            strokes.paint(surface, nullptr, dev, start);
            return;
        }
        StrokeSurface core(nullptr, coreBits + static_cast<qsizetype>(r0) * coreStride, coreStride, ox, oy + r0, w,
                           r1 - r0, 1, marks);
        strokes.paint(surface, &core, dev, start);
    });
}

} // namespace orvane
