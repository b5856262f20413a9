/*
 * Covers the way from a layer to its curve: the points of pen and stamp layers, the guides they
 * run along, the clip's head and tail, the cached curve and the gear setup. The tests of the
 * generators take the state of a default layer, change a few values and check counts or positions
 * worked out by hand. The cache tests go through LayerModel instead, and tell a kept curve from a
 * recomputed one by the address of its points or by the cached signature.
 */
#include "model/Engine.h"
#include "model/LayerModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

void expectNear(Point a, Point b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// The numbers below rest on these defaults: a circle of radius 200, an arm of 80 that turns seven
// times per loop, and one loop of 360 samples.
LayerState defaultState() { return LayerModel().state(0); }

} // namespace

TEST(ComputePoints, DefaultLayerStartsAtTheArmTipAndCloses) {
    const PointList pts = computePoints(defaultState());
    ASSERT_EQ(pts.size(), 361u);
    expectNear(pts[0], {280, 0});
    expectNear(pts[360], pts[0], 1e-9);
}

TEST(ComputePoints, CountsHaveFloorsAndCaps) {
    struct Case {
        double samples, loops;
        std::size_t points;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The number of points is round(samples * loops) + 1, with each factor limited before the
    // product is taken. In the last row 2000 samples and loops capped at 200 give 400000 segments.
    const Case cases[] = {
        {360, 0.001, 5},       // loops raised to 0.01: round(3.6) = 4 segments
        {1.4, 1, 3},           // samples raised to 2
        {nan, 1, 3},           // NaN samples take the floor
        {360, nan, 5},         // NaN loops take the floor
        {1e12, 1, 2001},       // samples capped
        {2000, 1e9, 400001},   // loops capped
    };
    for (const auto& c : cases) {
        LayerState s = defaultState();
        s.set(Param::samplesPerLoop, c.samples);
        s.set(Param::loops, c.loops);
        EXPECT_EQ(computePoints(s).size(), c.points) << c.samples << " x " << c.loops;
    }
}

TEST(ComputePoints, SpinSignOnlyMirrorsTheTurning) {
    // Only the sign of spin counts: 0.5 gives exactly the points of 1, while -1 turns the arm the
    // other way and leaves the guide's direction alone.
    LayerState a = defaultState(), b = defaultState(), c = defaultState();
    b.spin = 0.5;
    c.spin = -1;
    const PointList pa = computePoints(a), pb = computePoints(b), pc = computePoints(c);
    EXPECT_EQ(pa, pb);
    // Point 1: guide at angle g, arm at +7g (spin 1) or -7g (spin -1).
    const double g = 2 * std::numbers::pi / 360;
    expectNear(pc[1], {200 * std::cos(g) + 80 * std::cos(-7 * g), 200 * std::sin(g) + 80 * std::sin(-7 * g)});
}

TEST(ComputePoints, OpenPathGoesOutAndComesBack) {
    LayerState s = defaultState();
    s.guideType = GuideType::path;
    s.pathPoints = std::make_shared<const PointList>(PointList{{-1, 0}, {1, 0}});
    s.pathClosed = false;
    // Without an arm the points lie on the guide itself, so the positions show the walk alone. The
    // path points are scaled by the guide radius: -1 and 1 become -200 and 200.
    s.set(Param::R0, 0);
    s.set(Param::loops, 2);
    s.set(Param::samplesPerLoop, 4);
    const PointList pts = computePoints(s); // u = 0, .25, ..., 2
    ASSERT_EQ(pts.size(), 9u);
    expectNear(pts[0], {-200, 0});
    expectNear(pts[2], {0, 0});
    expectNear(pts[4], {-200 + 400 * 0.999999, 0}, 1e-6); // far end sampled just short of 1
    // Here u is 1.5, halfway back, so the point falls on the same spot as index 2.
    expectNear(pts[6], {0, 0});
    expectNear(pts[8], {-200, 0});
}

TEST(ComputeStamps, CountsAndPlacement) {
    struct Case {
        double count;
        bool openPath;
        std::size_t stamps;
    };
    // The count is held between 1 and 1500, so zero and negative counts still give one stamp. An
    // open guide changes where the stamps sit, not how many there are.
    const Case cases[] = {{1, false, 1}, {0, false, 1}, {-3, false, 1}, {4, false, 4}, {4, true, 4}, {1e9, false, 1500}};
    for (const auto& c : cases) {
        LayerState s = defaultState();
        s.mode = LayerMode::stamp;
        s.set(Param::stampCount, c.count);
        if (c.openPath) {
            s.guideType = GuideType::path;
            s.pathPoints = std::make_shared<const PointList>(PointList{{-1, 0}, {1, 0}});
            s.pathClosed = false;
        }
        const Curve curve = computeStamps(s);
        // The stamps share one list of points, and sub is the length of each one's part: stamp k
        // starts at k * 49.
        EXPECT_EQ(curve.sub, 49);
        EXPECT_EQ(curve.size(), c.stamps * 49) << c.count;
    }
}

TEST(ComputeStamps, SpreadsEvenlyOnClosedGuidesAndEndToEndOnOpenOnes) {
    LayerState s = defaultState();
    s.mode = LayerMode::stamp;
    s.set(Param::stampCount, 4);
    s.set(Param::R0, 0); // stamps collapse onto their guide points
    const Curve closed = computeStamps(s);
    // Four stamps on a closed guide sit a quarter turn apart, because one at the very end would
    // cover the first.
    expectNear((*closed.pts)[0], {200, 0});
    expectNear((*closed.pts)[49], {0, 200});
    expectNear((*closed.pts)[98], {-200, 0});

    s.guideType = GuideType::path;
    s.pathPoints = std::make_shared<const PointList>(PointList{{-1, 0}, {1, 0}});
    s.pathClosed = false;
    const Curve open = computeStamps(s);
    // On an open guide the stamps reach both ends, so four of them leave three gaps of 400 / 3.
    // The last is sampled just short of the end.
    expectNear((*open.pts)[0], {-200, 0});
    expectNear((*open.pts)[49], {-200 + 400.0 / 3, 0});
    expectNear((*open.pts)[3 * 49], {-200 + 400 * 0.999999, 0}, 1e-6);
}

TEST(ComputeStamps, SixtyEllipsesHaveFortyNinePointsEach) {
    LayerState s = defaultState();
    s.mode = LayerMode::stamp;
    const Curve c = computeCurve(s);
    // The default count of 60 stamps times 49 points.
    EXPECT_EQ(c.size(), 2940u);
    EXPECT_EQ(c.sub, 49);
    EXPECT_EQ(computeCurve(defaultState()).sub, 0);
}

TEST(MakeGuide, PolygonSidesTruncateAndStartAtTheTop) {
    struct Case {
        double sides;
        double perimeterOverR;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Perimeter of a regular polygon with its corners on a circle of radius 1: each of the n sides
    // is a chord of length 2 * sin(pi / n).
    const auto perimeter = [](int n) { return 2 * n * std::sin(std::numbers::pi / n); };
    // Sides are cut rather than rounded and held between 3 and 16: 5.99 makes a pentagon, while
    // 2.9 and NaN both make a triangle.
    const Case cases[] = {{2.9, perimeter(3)}, {5.99, perimeter(5)}, {nan, perimeter(3)}, {1e9, perimeter(16)}};
    for (const auto& c : cases) {
        LayerState s = defaultState();
        s.guideType = GuideType::polygon;
        s.set(Param::guideRadius, 100);
        s.set(Param::guideSides, c.sides);
        const Guide g = makeGuide(s);
        EXPECT_NEAR(g.length(), 100 * c.perimeterOverR, 1e-9) << c.sides;
        expectNear(g.sample(0).point, {0, -100});
    }
}

TEST(LayerClip, HeadAndTail) {
    LayerModel layer;
    layer.setClipStart(2);
    // A clip without length has no progress to divide, so the head jumps from 0 at the start to 1
    // right after it.
    layer.setClipEnd(2);
    EXPECT_EQ(layer.head(2), 0);
    EXPECT_EQ(layer.head(2.0001), 1);
    layer.setClipEnd(4);
    layer.setClipEase(Ease::easeIn);
    // Halfway through the clip from 2 to 4, easeIn gives 0.5 cubed.
    EXPECT_DOUBLE_EQ(layer.head(3), 0.125);
    EXPECT_EQ(layer.tail(100), 0); // dissolve off
    layer.setDissolve(true);
    EXPECT_EQ(layer.tail(5), 0);   // exactly at outStart
    // 7 lies halfway between outStart at 5 and outEnd at 9, which again comes out as 0.5 cubed.
    EXPECT_DOUBLE_EQ(layer.tail(7), 0.125);
    EXPECT_EQ(layer.tail(9), 1);
}

class CurveCache : public ::testing::Test {
protected:
    LayerModel layer;
    // An equal address means that curve() handed back the same list without recomputing. The
    // pointer owns nothing, so the tests compare it and never read through it.
    const PointList* pointsNow() { return layer.curve(layer.state(0)).pts.get(); }
};

TEST_F(CurveCache, NonGeometryChangesKeepThePoints) {
    const PointList* first = pointsNow();
    layer.setBaseValue(Param::posX, 50);
    layer.setBaseValue(Param::scale, 20);
    layer.setBaseValue(Param::rotation, 9);
    layer.setBaseValue(Param::opacity, 10);
    layer.setBaseValue(Param::strokeWidth, 7);
    layer.setBaseValue(Param::penSize, 3);
    layer.setBaseValue(Param::cometLen, 3);
    layer.setColorA({0, 0, 0, 1});
    layer.setColorMode(ColorMode::rainbow);
    EXPECT_EQ(pointsNow(), first);
}

TEST_F(CurveCache, GeometryChangesRecompute) {
    // The edits pile up on one layer, so their order matters: the path guide is chosen before the
    // path points, which count only for that guide.
    const std::vector<std::function<void(LayerModel&)>> edits{
        [](LayerModel& l) { l.setR0(81); },
        [](LayerModel& l) { l.setFreq(3); },
        [](LayerModel& l) { l.setSamplesPerLoop(100); },
        [](LayerModel& l) { l.setMode(LayerMode::stamp); },
        [](LayerModel& l) { l.setStampShape(StampShape::star); },
        [](LayerModel& l) { l.setDecayType(DecayType::grow); },
        [](LayerModel& l) { l.setSpin(-1); },
        [](LayerModel& l) { l.setFollowTangent(true); },
        [](LayerModel& l) { l.setGuideType(GuideType::path); },
        [](LayerModel& l) { l.setPathPoints({{0, 0}, {1, 1}}); },
        [](LayerModel& l) { l.setPathClosed(false); },
        [](LayerModel& l) { l.setPathSmooth(false); },
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // The call to curve() in the condition brings the cache up to date before cachedSig() is
        // read, so each edit is measured against the state just before it.
        const std::int64_t before = layer.curve(layer.state(0)).pts ? layer.cachedSig() : 0;
        edits[i](layer);
        layer.curve(layer.state(0));
        // An address would not do here, since a new list may be placed where a freed one was.
        EXPECT_NE(layer.cachedSig(), before) << "edit " << i;
    }
}

TEST_F(CurveCache, NegativeZeroIsZero) {
    const PointList* first = pointsNow();
    // -0.0 equals 0 but has different bits, so a signature built from raw bits must bring both to
    // one form.
    layer.setPhase(-0.0);
    EXPECT_EQ(pointsNow(), first);
}

TEST_F(CurveCache, PathPointsOnlyCountForPathGuides) {
    const PointList* first = pointsNow();
    layer.setPathPoints({{0, 0}, {1, 1}});
    EXPECT_EQ(pointsNow(), first);
}

struct GearCase {
    long long ring, wheel;
    double hole;
    GearType type;
    double radius, r0, freq, loops, samples, spin;
};

TEST(ApplyGear, SetsUpTheRingAndWheel) {
    // Loops are the wheel's teeth over the common divisor: 36 / 12 = 3. The frequency is the
    // difference of the teeth for an inside wheel and the sum for an outside one, over the wheel:
    // 60 / 36 = 1.667 and 135 / 30 = 4.5. Equal gears, whose difference is zero, get 1. Samples
    // per loop fall as loops rise, 2600 / 3 = 867 and 2600 / 2 = 1300, and stop at 1600.
    const GearCase cases[] = {
        {96, 36, 0.8, GearType::inside, 190, 84, 1.667, 3, 867, -1},
        {105, 30, 0.7, GearType::outside, 190, 27, 4.5, 2, 1300, 1},
        {60, 60, 0.5, GearType::inside, 190, 0, 1, 1, 1600, -1},
    };
    for (const auto& c : cases) {
        LayerModel layer;
        // Mode and guide start out different from what a gear needs, so the checks show that
        // applyGear sets both.
        layer.setMode(LayerMode::stamp);
        layer.setGuideType(GuideType::polygon);
        applyGear(layer, c.ring, c.wheel, c.hole, c.type);
        EXPECT_EQ(layer.mode(), LayerMode::pen);
        EXPECT_EQ(layer.guideType(), GuideType::circle);
        EXPECT_EQ(layer.guideRadius(), c.radius) << c.ring << "/" << c.wheel;
        EXPECT_EQ(layer.freq(), c.freq) << c.ring << "/" << c.wheel;
        EXPECT_EQ(layer.loops(), c.loops) << c.ring << "/" << c.wheel;
        EXPECT_EQ(layer.samplesPerLoop(), c.samples) << c.ring << "/" << c.wheel;
        EXPECT_EQ(layer.spin(), c.spin);
        if (c.ring != 60) {
            EXPECT_EQ(layer.R0(), c.r0) << c.ring << "/" << c.wheel;
        }
    }
}

TEST(ApplyGear, WheelWithoutTeethStaysFinite) {
    LayerModel layer;
    applyGear(layer, 96, 0, 0.8, GearType::inside);
    // The wheel's teeth are the divisor of the frequency, so zero teeth need a case of their own.
    EXPECT_TRUE(std::isfinite(layer.freq()));
    EXPECT_EQ(computePoints(layer.state(0)).size(), 1601u); // one loop at the most samples
}

TEST(ApplyGear, KeepsTracksAndDoesNotClamp) {
    LayerModel layer;
    layer.setTrack(Param::R0, KeyTrack{Keyframe{QUuid::createUuid(), 0, 5, Ease::linear, {}, {}}});
    applyGear(layer, 96, 36, 0.8, GearType::inside);
    EXPECT_EQ(layer.value(Param::R0, 0), 5); // the track still wins
    EXPECT_EQ(layer.baseValue(Param::R0), 84);
}
