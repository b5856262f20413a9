/*
 * Checks the guides that pens and stamps move along and the geometry under them: smoothing, stamp
 * outlines, the common divisor, bounds, and the defaults of LayerState and Curve. A guide is built
 * from a circle or a list of points, then sampled with a fraction of its length, which yields a
 * point and a tangent. The y axis grows downwards, so a circle runs from its right side to its
 * bottom.
 */
#include "model/Guides.h"
#include "model/LayerState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace orvane;

namespace {
void expectNear(Point a, Point b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}
} // namespace

TEST(Guide, CircleStartsRightAndTurnsDown) {
    const Guide g = circleGuide(10, 20, 100);
    EXPECT_DOUBLE_EQ(g.length(), 200 * std::numbers::pi);
    EXPECT_TRUE(g.closed());
    const auto s0 = g.sample(0);
    expectNear(s0.point, {110, 20});
    expectNear(s0.tangent, {0, 1});
    // 1.25 wraps to a quarter turn, which is straight below the centre: 20 + 100 = 120.
    expectNear(g.sample(1.25).point, {10, 120}); // period 1
}

TEST(Guide, PolylineWalksByArcLength) {
    // An L: 30 units right, then 10 down.
    const Guide g = buildArcGuide({{0, 0}, {30, 0}, {30, 10}}, false);
    EXPECT_DOUBLE_EQ(g.length(), 40);
    // Half of 40 units is 20, still on the first segment; 0.875 is 35, which is 5 units down the
    // second. Fractions measure distance, not segments.
    expectNear(g.sample(0.5).point, {20, 0});
    expectNear(g.sample(0.5).tangent, {1, 0});
    expectNear(g.sample(0.875).point, {30, 5});
    expectNear(g.sample(0.875).tangent, {0, 1});
    expectNear(g.sample(0).point, {0, 0});
}

TEST(Guide, ZeroLengthSegmentGivesZeroTangent) {
    const Guide g = buildArcGuide({{5, 5}, {5, 5}}, false);
    // The length is held at a tiny positive value, so that dividing by it stays defined; a segment
    // without direction gives a zero tangent.
    EXPECT_EQ(g.length(), 1e-9);
    const auto s = g.sample(0.5);
    expectNear(s.point, {5, 5});
    EXPECT_EQ(s.tangent, (Point{0, 0}));
}

TEST(Guide, ShortPathIsACircleOfTheRadius) {
    // A path needs two points to have a length. With fewer, the radius argument makes a circle: 2
    // * pi * 50.
    for (std::size_t n : {0u, 1u}) {
        const std::vector<Point> pts(n, Point{0.3, 0.3});
        const Guide g = pathGuide(pts, true, true, 50);
        EXPECT_DOUBLE_EQ(g.length(), 100 * std::numbers::pi) << n;
    }
}

TEST(Guide, TwoPointPathStaysStraightWhenSmooth) {
    const std::vector<Point> pts{{-1, 0}, {1, 0}};
    const Guide g = pathGuide(pts, false, true, 10);
    // Path points are scaled by the radius argument, so the 2 units between them become 20.
    EXPECT_DOUBLE_EQ(g.length(), 20);
    expectNear(g.sample(0.25).point, {-5, 0});
}

TEST(Guide, ClosedSmoothFourPointPathIsFortyEightPointsPlusTheClose) {
    const std::vector<Point> square{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const auto smooth = catmullRom(square, true, 12);
    // Four segments of 12 steps each. A closed result doesn't repeat its first point, and the
    // given points sit at every twelfth index.
    EXPECT_EQ(smooth.size(), 48u);
    expectNear(smooth[0], {-1, -1});
    expectNear(smooth[12], {1, -1});
    // The guide appends the first point again: starting and ending at the same place.
    const Guide g = pathGuide(square, true, true, 1);
    expectNear(g.sample(0).point, {-1, -1});
    // A fraction of exactly 1 could wrap to the start and say nothing about the end, so the sample
    // is taken just before it.
    expectNear(g.sample(0.9999999999).point, {-1, -1}, 1e-6);
}

TEST(CatmullRom, OpenKeepsTheLastPoint) {
    const std::vector<Point> pts{{0, 0}, {1, 2}, {3, 3}};
    const auto out = catmullRom(pts, false, 4);
    // Two segments of 4 steps, plus the last point.
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out.back(), (Point{3, 3}));
    expectNear(out[4], {1, 2});
}

struct OutlineCase {
    StampShape shape;
    int sides;
    std::size_t points;
};

TEST(StampOutline, PointCountsFollowTheSubdivision) {
    // Each edge gets 48 / edges steps, rounded down, and one closing point is added: 5 sides give
    // 9 * 5 + 1 = 46. A star has two edges per side, so 7 gives 3 * 14 + 1 = 43. A polygon of 1
    // side is raised to 3.
    const OutlineCase cases[] = {
        {StampShape::polygon, 3, 49}, {StampShape::polygon, 4, 49}, {StampShape::polygon, 5, 46},
        {StampShape::polygon, 7, 43}, {StampShape::polygon, 9, 46}, {StampShape::polygon, 10, 41},
        {StampShape::polygon, 11, 45}, {StampShape::polygon, 12, 49}, {StampShape::star, 3, 49},
        {StampShape::star, 5, 41}, {StampShape::star, 7, 43}, {StampShape::star, 9, 37},
        {StampShape::star, 12, 49}, {StampShape::ellipse, 5, 49}, {StampShape::polygon, 1, 49},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stampOutline(c.shape, c.sides, 0.5).size(), c.points)
            << toString(c.shape) << " " << c.sides;
}

TEST(StampOutline, PolygonClosesExactlyOnItsFirstCorner) {
    for (int sides = 3; sides <= 12; ++sides) {
        const auto o = stampOutline(StampShape::polygon, sides, 0.7);
        // Exact equality is meant here: a corner computed again after a full turn could be off by
        // rounding.
        EXPECT_EQ(o.front(), o.back()) << sides;
    }
}

TEST(StampOutline, StarAlternatesOuterAndInnerCorners) {
    const double aspect = 0.5;
    const auto o = stampOutline(StampShape::star, 5, aspect);
    ASSERT_EQ(o.size(), 41u);
    expectNear(o[0], {0, -aspect}); // first corner is outer, at the top
    // Ten corners lie a tenth of a turn apart, counted from the top. Inner ones have 0.45 of the
    // outer radius, and aspect scales only y.
    const double a1 = 2 * std::numbers::pi / 10 - std::numbers::pi / 2;
    expectNear(o[4], {0.45 * std::cos(a1), aspect * 0.45 * std::sin(a1)}); // corner 1 (4 points per edge)
}

TEST(StampOutline, EllipseStartsAndEndsAtOne) {
    const auto o = stampOutline(StampShape::ellipse, 3, 0.45);
    EXPECT_EQ(o.front(), (Point{1, 0}));
    expectNear(o.back(), {1, 0});
    expectNear(o[12], {0, 0.45});
}

TEST(Utilities, GcdIsNeverZero) {
    EXPECT_EQ(gcdInt(0, 0), 1);
    EXPECT_EQ(gcdInt(-12, 18), 6);
    EXPECT_EQ(gcdInt(7, 0), 7);
    EXPECT_EQ(gcdInt(0, -9), 9);
    EXPECT_EQ(gcdInt(96, 60), 12);
    // LLONG_MIN has no positive counterpart in long long, so simply negating it would overflow.
    EXPECT_GT(gcdInt(LLONG_MIN, 0), 0);
}

TEST(Utilities, BoundsOfNoneOneAndMany) {
    EXPECT_EQ(orvanBounds({}), Rect{});
    const std::vector<Point> one{{3, 4}};
    EXPECT_EQ(orvanBounds(one), (Rect{3, 4, 0, 0}));
    const std::vector<Point> many{{3, 4}, {-1, 10}, {2, -2}};
    // The last two numbers are width and height: -1 to 3 is 4, and -2 to 10 is 12.
    EXPECT_EQ(orvanBounds(many), (Rect{-1, -2, 4, 12}));
}

TEST(LayerState, ReadsDefaultsAndCurveCounts) {
    LayerState s;
    EXPECT_EQ(s[Param::posX], 0);
    EXPECT_EQ(s[Param::guideRadius], 200);
    s.set(Param::guideRadius, 7);
    EXPECT_EQ(s[Param::guideRadius], 7);
    Curve pen;
    EXPECT_EQ(pen.sub, 0);
    EXPECT_EQ(pen.size(), 0u);
}
