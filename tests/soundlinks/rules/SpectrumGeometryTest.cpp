#include "soundlinks/rules/SpectrumGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::nodes;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Spectrum spectrumUpTo(double fMax) {
    Spectrum s;
    s.fMax = fMax;
    return s;
}

} // namespace

TEST(SpectrumX, MapsTwentyHertzToFMaxLogarithmicallyAcrossTheStrip) {
    struct Case {
        double f, fMax, width, x;
    };
    const Case cases[] = {
        {20, 20000, 640, 0},
        {20000, 20000, 640, 640},
        {632.455532033676, 20000, 640, 320}, // the geometric middle
        {5, 20000, 640, 0},                  // below 20 Hz: left edge
        {-100, 20000, 640, 0},
        {50000, 20000, 640, 640},            // above the ceiling: right edge
        {kNaN, 20000, 640, 0},
        {kInf, 20000, 640, 640},
        // A ceiling with no scale puts everything at the left edge (no division by 0).
        {1000, 20, 640, 0},
        {1000, 10, 640, 0},
        {1000, kNaN, 640, 0},
        {1000, kInf, 640, 0},
    };
    for (const Case& c : cases) EXPECT_NEAR(spectrumX(c.f, c.fMax, c.width), c.x, 1e-9) << c.f << " " << c.fMax;
    EXPECT_EQ(spectrumFrequency(0.5, 20), 20);
    EXPECT_EQ(spectrumFrequency(2, 20000), 20000);
    EXPECT_EQ(spectrumFrequency(kNaN, 20000), 20);
}

TEST(SpectrumDrag, PicksTheRangeBetweenStartAndPointerInEitherDirection) {
    struct Case {
        double start, x, width, fMax;
        FrequencyRange range;
    };
    const Case cases[] = {
        {0, 200, 200, 22050, {20, 22050}},
        {200, 0, 200, 22050, {20, 22050}},      // leftwards works the same
        {100, 100, 200, 20000, {632, 632}},     // back at the start: equal ends
        {-50, 500, 200, 20000, {20, 20000}},    // past both edges
        {0, 100, 0, 20000, {20, 20000}},        // a zero-wide strip reads as 1 point
        {0, 100, kNaN, 20000, {20, 20}},
        {0, 100, 200, 15, {20, 20}},            // no scale
    };
    for (const Case& c : cases) EXPECT_EQ(rangeFromDrag(c.start, c.x, c.width, c.fMax), c.range) << c.start << " " << c.x;
    EXPECT_EQ(rangeFromDrag(0, 200, 200, 20000.6).high, 20001); // rounded to whole Hz
}

TEST(SpectrumPicture, BarsAndTheBandHighlight) {
    const Spectrum s = spectrumUpTo(20000);
    std::array<double, kSpectrumBins> heights{};
    heights[0] = 1;
    heights[1] = 0.5;
    heights[2] = kNaN;
    const auto edges = s.edges();

    // Without a band every bar is coloured and nothing is highlighted.
    const SpectrumPicture plain = spectrumPicture(heights, edges, s.fMax, std::nullopt, 128, 36);
    EXPECT_FALSE(plain.highlight);
    ASSERT_EQ(plain.bars.size(), 64u);
    for (const SpectrumBar& b : plain.bars) EXPECT_TRUE(b.inBand);
    EXPECT_EQ(plain.bars[0].rect, (Rect{0.5, 0, 1, 36}));
    EXPECT_EQ(plain.bars[1].rect, (Rect{2.5, 18, 1, 18}));
    EXPECT_EQ(plain.bars[2].rect, (Rect{4.5, 35, 1, 1})); // silent and NaN bars stay 1 high
    EXPECT_EQ(plain.bars[63].rect, (Rect{126.5, 35, 1, 1}));

    // With a band, only bars whose centre lies in the range (ends inclusive) are coloured;
    // low above high is the same range.
    const double lo = (edges[10] + edges[11]) / 2, hi = (edges[20] + edges[21]) / 2;
    for (const FrequencyRange band : {FrequencyRange{lo, hi}, FrequencyRange{hi, lo}}) {
        const SpectrumPicture pic = spectrumPicture(heights, edges, s.fMax, band, 640, 36);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(pic.bars[static_cast<std::size_t>(i)].inBand, i >= 10 && i <= 20) << i;
        ASSERT_TRUE(pic.highlight);
        EXPECT_NEAR(pic.highlight->x, spectrumX(lo, s.fMax, 640), 1e-9);
        EXPECT_NEAR(pic.highlight->width, spectrumX(hi, s.fMax, 640) - spectrumX(lo, s.fMax, 640), 1e-9);
        EXPECT_EQ(pic.highlight->height, 36);
    }
    // A range of no width is drawn 2 points wide; one past the ceiling hugs the right edge.
    EXPECT_EQ(spectrumPicture(heights, edges, s.fMax, FrequencyRange{500, 500}, 640, 36).highlight->width, 2);
    EXPECT_EQ(spectrumPicture(heights, edges, s.fMax, FrequencyRange{30000, 90000}, 640, 36).highlight->x, 640);

    EXPECT_EQ(spectrumBarColor(true, RGBA{0.3, 0.8, 0.7, 1}), (RGBA{0.3, 0.8, 0.7, 1}));
    EXPECT_EQ(spectrumBarColor(false, RGBA{0.3, 0.8, 0.7, 1}), (RGBA{1, 1, 1, 0.22}));
}
