/*
 * Maps between frequencies and places on a logarithmic strip and builds the bars and band
 * highlight from that scale. The two mappings are inverses within the strip, and both fall back to
 * the low end when the ceiling gives no usable scale.
 */
#include "SpectrumGeometry.h"

#include "model/Numeric.h"

#include <algorithm>
#include <cmath>

namespace orvane::nodes {

namespace {

// A ceiling of exactly 20 would make the logarithm's divisor zero; NaN fails the comparison as
// well.
bool hasScale(double fMax) { return fMax > kSpectrumFloor && std::isfinite(fMax); }

} // namespace

double spectrumX(double f, double fMax, double width) {
    if (!hasScale(fMax)) return 0;
    const double lifted = f > kSpectrumFloor ? f : kSpectrumFloor; // NaN reads as the floor
    // With a ceiling of 20000, 200 Hz lies at log 10 / log 1000, a third of the width.
    return width * clamp01(std::log(lifted / kSpectrumFloor) / std::log(fMax / kSpectrumFloor));
}

double spectrumFrequency(double u, double fMax) {
    if (!hasScale(fMax)) return kSpectrumFloor;
    return kSpectrumFloor * std::pow(fMax / kSpectrumFloor, clamp01(u));
}

SpectrumPicture spectrumPicture(const std::array<double, kSpectrumBins>& heights,
                                const std::array<double, kSpectrumBins + 1>& edges, double fMax,
                                std::optional<FrequencyRange> band, double width, double height) {
    SpectrumPicture out;
    double lo = 0, hi = INFINITY;
    if (band) {
        lo = std::min(band->low, band->high);
        hi = std::max(band->low, band->high);
        const double x0 = spectrumX(lo, fMax, width);
        // A very narrow range still gets a highlight 2 points wide.
        out.highlight = Rect{x0, 0, std::max(spectrumX(hi, fMax, width) - x0, 2.0), height};
    }
    const double bw = width / kSpectrumBins;
    out.bars.reserve(kSpectrumBins);
    for (int i = 0; i < kSpectrumBins; ++i) {
        // Even a silent bin keeps a bar 1 point high, drawn up from the bottom edge.
        const double h = std::max(clamp01(heights[static_cast<std::size_t>(i)]) * height, 1.0);
        const double centre = (edges[static_cast<std::size_t>(i)] + edges[static_cast<std::size_t>(i) + 1]) * 0.5;
        // Bars are evenly spaced by bin and coloured by the midpoint of their edges, ends
        // included: edges of 100 and 140 count as 120.
        out.bars.push_back({{i * bw + 0.5, height - h, std::max(bw - 1, 1.0), h}, !band || (lo <= centre && centre <= hi)});
    }
    return out;
}

RGBA spectrumBarColor(bool inBand, const RGBA& accent) { return inBand ? accent : RGBA{1, 1, 1, 0.22}; }

FrequencyRange rangeFromDrag(double startX, double x, double width, double fMax) {
    // Avoids dividing by zero on a strip without width.
    const double w = std::max(width, 1.0);
    const double a = spectrumFrequency(clamp01(startX / w), fMax);
    const double b = spectrumFrequency(clamp01(x / w), fMax);
    // Sorting lets a leftward drag give the same range; a drag with no movement gives equal ends.
    return {roundHalfAway(std::min(a, b)), roundHalfAway(std::max(a, b))};
}

} // namespace orvane::nodes
