// The stroke rasteriser's groups: strokes of one shading folded and blended once give the
// picture of blending them one by one.
#include "render/Parallel.h"
#include "render/StrokeRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace orvane;

namespace {

constexpr int kSide = 64;

// Strokes through the points `dev`: each part a polyline [a, b) at its alpha, all of
// `shading` except where `other` is given for a part.
struct Stroke {
    int a, b;
    double alpha;
    const Shading* other = nullptr;
};

std::vector<std::uint32_t> paint(const std::vector<DevicePoint>& dev, const std::vector<Stroke>& strokes,
                                 const Shading& shading, bool fold, int threads) {
    std::vector<std::uint32_t> px(kSide * kSide, 0);
    StrokeList list;
    list.reset(1);
    for (const Stroke& s : strokes) {
        list.polyline(s.a, s.b, 6);
        list.finish(s.other ? *s.other : shading, s.alpha, fold && !s.other);
    }
    paintInBands(list, dev, 0, px.data(), kSide, nullptr, 0, 0, 0, kSide, kSide, threads);
    return px;
}

int largestChannelDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int most = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            most = std::max(most, std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff)));
    return most;
}

std::uint32_t alphaAt(const std::vector<std::uint32_t>& px, int x, int y) { return px[y * kSide + x] >> 24; }

TEST(StrokeGroup, FoldedStrokesGiveThePictureOfBlendingThemOneByOne) {
    // A horizontal, a vertical and a diagonal line crossing at (32, 32), then the
    // horizontal one again, fainter.
    const std::vector<DevicePoint> dev = {{4, 32}, {60, 32}, {32, 4}, {32, 60}, {8, 8}, {56, 56}, {4, 32}, {60, 32}};
    const std::vector<Stroke> strokes = {{0, 2, 0.9}, {2, 4, 0.6}, {4, 6, 0.35}, {6, 8, 0.5}};
    Shading solid;
    solid.a = {0.2, 0.9, 0.4, 0.8};
    Shading linear;
    linear.kind = Shading::linear;
    linear.a = {1, 0.5, 0, 0.9};
    linear.b = {0, 0.3, 1, 0.9};
    linear.x0 = 4, linear.y0 = 4, linear.x1 = 60, linear.y1 = 60;
    Shading radial = linear;
    radial.kind = Shading::radial;
    radial.x0 = radial.y0 = 32;
    radial.radius = 30;
    for (const Shading& shading : {solid, linear, radial}) {
        SCOPED_TRACE(int(shading.kind));
        const auto oneByOne = paint(dev, strokes, shading, false, 1);
        const auto folded = paint(dev, strokes, shading, true, 1);
        EXPECT_LE(largestChannelDifference(folded, oneByOne), 1);
        // Where the strokes cross, the light of each is composed with the others', not
        // merged as one stroke's.
        EXPECT_GT(alphaAt(folded, 32, 32), alphaAt(folded, 32, 12));
        EXPECT_GT(alphaAt(folded, 32, 32), alphaAt(folded, 12, 32));
        // The same with the narrower vector units.
        allowWideVectors(false);
        EXPECT_EQ(paint(dev, strokes, shading, true, 1), folded);
        allowWideVectors(true);
    }
}

TEST(StrokeGroup, AStrokeOfAnotherShadingBlendsBetweenTheGroups) {
    // The second stroke, opaque red, is not folded: the group before it goes under it and
    // the stroke after it over it, as blending them one by one would.
    const std::vector<DevicePoint> dev = {{4, 32}, {60, 32}, {32, 4}, {32, 60}, {4, 32}, {60, 32}};
    Shading green;
    green.a = {0, 1, 0, 1};
    Shading red;
    red.a = {1, 0, 0, 1};
    const std::vector<Stroke> strokes = {{0, 2, 0.5}, {2, 4, 1.0, &red}, {4, 6, 0.5}};
    const auto oneByOne = paint(dev, strokes, green, false, 1);
    const auto folded = paint(dev, strokes, green, true, 1);
    EXPECT_LE(largestChannelDifference(folded, oneByOne), 1);
    // At the crossing the last green half covers the red: red and green about equal.
    const std::uint32_t c = folded[32 * kSide + 32];
    EXPECT_NEAR(int((c >> 16) & 0xff), 128, 2);
    EXPECT_NEAR(int((c >> 8) & 0xff), 128, 2);
}

TEST(StrokeGroup, AGradientOfTwoOpacitiesIsBlendedStrokeByStroke) {
    // Its opacity varies over the picture, so its strokes cannot share one group's
    // coverage: they are blended one by one, byte for byte.
    const std::vector<DevicePoint> dev = {{4, 32}, {60, 32}, {32, 4}, {32, 60}};
    Shading fading;
    fading.kind = Shading::linear;
    fading.a = {1, 1, 1, 1};
    fading.b = {1, 1, 1, 0.2};
    fading.x0 = 0, fading.y0 = 0, fading.x1 = 64, fading.y1 = 64;
    const std::vector<Stroke> strokes = {{0, 2, 0.7}, {2, 4, 0.7}};
    EXPECT_EQ(paint(dev, strokes, fading, true, 1), paint(dev, strokes, fading, false, 1));
}

} // namespace
