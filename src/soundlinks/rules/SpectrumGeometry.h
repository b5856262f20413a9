#pragma once
// The spectrum strip of the sound and band cards: where a frequency lies across the
// strip, the bars and which of them a band's range colours, and the range a drag
// across the bars picks. Pure: no widgets.

#include "model/Animation.h"
#include "model/AudioRecords.h"
#include "model/Geometry.h"

#include <array>
#include <optional>
#include <vector>

namespace orvane::nodes {

// The lowest frequency of the strip, Hz.
inline constexpr double kSpectrumFloor = 20;

// x of frequency f on a strip `width` wide: the logarithmic scale from 20 Hz at the left
// edge to fMax at the right, clamped to the strip. A ceiling at or below 20 Hz (or not a
// number) has no scale: every frequency lies at the left edge.
double spectrumX(double f, double fMax, double width);

// The frequency at fraction u (clamped to 0...1) of the strip: 20 * (fMax / 20)^u;
// 20 when the ceiling has no scale.
double spectrumFrequency(double u, double fMax);

struct FrequencyRange {
    double low = 0;
    double high = 0;
    friend bool operator==(const FrequencyRange&, const FrequencyRange&) = default;
};

struct SpectrumBar {
    Rect rect;
    bool inBand = true; // coloured: inside the band's range, or there is no band
};

struct SpectrumPicture {
    std::optional<Rect> highlight; // the band's range, with a band
    std::vector<SpectrumBar> bars;
};

// The strip for bar heights at one moment (0...1, low bins first) on a width x height
// strip, with the band's range (ends in either order) when there is a band.
SpectrumPicture spectrumPicture(const std::array<double, kSpectrumBins>& heights,
                                const std::array<double, kSpectrumBins + 1>& edges, double fMax,
                                std::optional<FrequencyRange> band, double width, double height);

// The colour of a bar: the accent when coloured, else white at 22 %.
RGBA spectrumBarColor(bool inBand, const RGBA& accent);

// The range a drag across the strip picks, from its start x to its current x on a strip
// `width` wide: the lower and upper frequency, each rounded to a whole Hz.
FrequencyRange rangeFromDrag(double startX, double x, double width, double fMax);

} // namespace orvane::nodes
