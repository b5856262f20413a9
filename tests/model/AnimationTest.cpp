/*
 * Checks how a track of keyframes becomes a number or a colour at a given time. The time is first
 * mapped by the loop mode, then the segment's ease shapes the progress between two keys, and a
 * custom ease gets its shape from a cubic curve. The loop modes share one linear two-key track, so
 * their results can be worked out by hand; eases, curves and single keyframes are then tested
 * directly. Empty tracks, NaN and keys almost at the same time have cases of their own. Each test
 * builds its own keys, so the order of the tests does not matter.
 */
#include "model/Animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each call draws a new id, so two keys made from the same arguments still differ in it. A test
// that needs equal keys has to copy one.
Keyframe key(double time, double value, Ease ease = Ease::linear) {
    Keyframe k;
    k.id = QUuid::createUuid();
    k.time = time;
    k.value = value;
    k.ease = ease;
    return k;
}

// The number stays 0 and only the colour matters. A key made by key() alone has no colour, which
// the test of a missing colour relies on.
Keyframe colorKey(double time, RGBA c) {
    Keyframe k = key(time, 0);
    k.rgba = c;
    return k;
}

// Keys (1 s, 0) and (3 s, 10), linear: the track of most loop-mode cases.
KeyTrack twoKeys() { return {key(1, 0), key(3, 10)}; }

} // namespace

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct LoopCase {
    const char* name;
    LoopMode mode;
    double t;
    double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LoopCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class InterpolateLoops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(InterpolateLoops, GivesTheValueOfTheLoopedTime) {
    const auto& c = GetParam();
    const auto v = interpolate(twoKeys(), c.t, c.mode);
    ASSERT_TRUE(v.has_value());
    EXPECT_DOUBLE_EQ(*v, c.expected);
}

// The track spans 2 s and rises 5 per second. Looping at 4 s is 3 s past the first key, 1 s after
// wrapping, so time 2 and value 5. Ping-pong repeats every 4 s: 5.5 s is 4.5 s in, which leaves
// 0.5 s on the way out and gives 2.5. Continuing to 4 s adds one more second of slope, 10 + 5 =
// 15.
INSTANTIATE_TEST_SUITE_P(
    Modes, InterpolateLoops,
    ::testing::Values(LoopCase{"beforeFirstHoldsFirst", LoopMode::off, 0, 0},
                      LoopCase{"offHoldsLast", LoopMode::off, 9, 10},
                      LoopCase{"midSegment", LoopMode::off, 2, 5},
                      LoopCase{"loopWraps", LoopMode::loop, 4, 5},
                      LoopCase{"loopAtLastKeyDoesNotWrap", LoopMode::loop, 3, 10},
                      LoopCase{"pingPongComesBack", LoopMode::pingPong, 4, 5},
                      LoopCase{"pingPongGoesOut", LoopMode::pingPong, 5.5, 2.5},
                      LoopCase{"continueExtrapolates", LoopMode::continue_, 4, 15},
                      LoopCase{"continueBeforeLastInterpolates", LoopMode::continue_, 2, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Interpolate, EmptyTrackGivesNothing) {
    EXPECT_FALSE(interpolate({}, 1, LoopMode::off).has_value());
    EXPECT_FALSE(interpolateColor({}, 1, LoopMode::off).has_value());
}

TEST(Interpolate, OneKeyHoldsInEveryMode) {
    const KeyTrack one{key(2, 7)};
    for (LoopMode m : allCases<LoopMode>())
        for (double t : {-5.0, 2.0, 100.0}) EXPECT_EQ(interpolate(one, t, m), 7.0) << toString(m) << " " << t;
}

TEST(Interpolate, KeysTooCloseNeverLoopAndNeverDivideByZero) {
    const KeyTrack close{key(1, 0), key(1 + 1e-6, 10)};
    // A span this short is not looped, so the time comes back unchanged.
    EXPECT_EQ(loopedTime(close, LoopMode::loop, 5), 5);
    const KeyTrack same{key(1, 0), key(1, 10)};
    const auto v = interpolate(same, 1, LoopMode::off);
    ASSERT_TRUE(v);
    // Two keys at one time have no progress between them, and dividing by their distance would
    // give NaN or infinity. Only a finite result is required; which key wins is left open.
    EXPECT_TRUE(std::isfinite(*v));
    // continue with final keys 1e-9 apart or closer holds the last value
    const KeyTrack nearly{key(0, 0), key(1e-9, 10)};
    // The slope here would be 1e10 per second, so extrapolating to 5 s would give about 5e10
    // instead of 10.
    EXPECT_EQ(interpolate(nearly, 5, LoopMode::continue_), 10);
}

// Extrapolation uses the straight slope between the last two keys, (10 - 0) / (3 - 1) = 5 per
// second, so 1 s past the end gives 15 whatever their eases are.
TEST(Interpolate, ContinueIgnoresTheFinalEase) {
    const KeyTrack t{key(1, 0, Ease::hold), key(3, 10, Ease::easeIn)};
    EXPECT_EQ(interpolate(t, 4, LoopMode::continue_), 15);
}

// The third key makes 1 s an inner time, where one segment ends and the next begins. Hold is the
// critical ease, as it must have let go of the earlier value 1 by then.
TEST(Interpolate, InnerKeyTimeReachesTheNextValueForEveryEase) {
    for (Ease e : allCases<Ease>()) {
        const KeyTrack t{key(0, 1, e), key(1, 4, e), key(2, 9)};
        EXPECT_EQ(interpolate(t, 1, LoopMode::off), 4.0) << toString(e);
    }
}

TEST(Interpolate, HoldKeepsTheEarlierValueUntilTheNextKey) {
    const KeyTrack t{key(0, 1, Ease::hold), key(2, 5)};
    EXPECT_EQ(interpolate(t, 1.999, LoopMode::off), 1);
    EXPECT_EQ(interpolate(t, 2, LoopMode::off), 5);
}

// Every ordered comparison with NaN is false, so the time is neither before a key nor after it.
// The result must still be a real value, here the last key's.
TEST(Interpolate, NaNTimeFallsBackToTheLastKey) {
    EXPECT_EQ(interpolate(twoKeys(), kNaN, LoopMode::off), 10);
}

// Each channel is mixed on its own, without weighting by alpha: halfway, red is 0.5, where a mix
// weighted by alpha would give 1. Colours are not extrapolated either, so continuing past the end
// holds the last one.
TEST(InterpolateColor, MixesStraightAndHoldsAfterTheLastKey) {
    const KeyTrack t{colorKey(0, {0, 0, 0, 0}), colorKey(2, {1, 0.5, 0.25, 1})};
    const auto mid = interpolateColor(t, 1, LoopMode::off);
    ASSERT_TRUE(mid);
    EXPECT_EQ(*mid, (RGBA{0.5, 0.25, 0.125, 0.5}));
    EXPECT_EQ(interpolateColor(t, 9, LoopMode::continue_), (RGBA{1, 0.5, 0.25, 1}));
}

TEST(InterpolateColor, KeyWithoutColourGivesNothing) {
    const KeyTrack t{colorKey(0, {0, 0, 0, 1}), key(2, 0)};
    EXPECT_FALSE(interpolateColor(t, 1, LoopMode::off).has_value());
}

// The curves are cubic: easing in at 0.5 gives 0.5³ = 0.125, and easing in and out at 0.25 gives 4
// · 0.25³ = 0.0625. Input is limited to 0 to 1, with NaN taken as 0. A custom ease has no handles
// here and acts as linear.
TEST(Ease, ApplyClampsAndShapes) {
    struct Case { Ease e; double x; double y; };
    const Case cases[] = {
        {Ease::linear, kNaN, 0},   {Ease::linear, 2, 1},       {Ease::easeIn, 0.5, 0.125},
        {Ease::easeOut, 0.5, 0.875}, {Ease::easeInOut, 0.25, 0.0625}, {Ease::easeInOut, 0.75, 0.9375},
        {Ease::hold, 0.999, 0},    {Ease::hold, 1, 1},         {Ease::custom, 0.3, 0.3},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(easeApply(c.e, c.x), c.y) << toString(c.e) << " " << c.x;
}

TEST(Ease, InverseIsPreciseToFortyBits) {
    const double tol = std::ldexp(1.0, -40);
    EXPECT_NEAR(easeInverse(Ease::easeIn, 0.125), 0.5, tol);
    EXPECT_NEAR(easeInverse(Ease::hold, 0.5), 1.0, tol);
    // After 40 halvings of 0 to 1 towards the low end, the interval left is 0 to 2^-40, and its
    // midpoint is 2^-41. An exact 0 is therefore not expected.
    EXPECT_EQ(easeInverse(Ease::hold, 0), std::ldexp(1.0, -41));
    EXPECT_EQ(easeInverse(Ease::linear, 0.3), 0.3);
    EXPECT_EQ(easeInverse(Ease::custom, kNaN), 0);
    // The curve is steepest at the middle, with slope 3, so an error of 2^-40 in x grows to about
    // 2.7e-12 in y, well inside the tolerance.
    for (double y : {0.1, 0.5, 0.9})
        EXPECT_NEAR(easeApply(Ease::easeInOut, easeInverse(Ease::easeInOut, y)), y, 1e-11);
}

TEST(Bezier, EndsAreExactAndTheDefaultIsStraight) {
    const Bezier straight;
    for (double x : {-1.0, 0.0, kNaN}) EXPECT_EQ(straight.yAtX(x), 0);
    for (double x : {1.0, 3.0}) EXPECT_EQ(straight.yAtX(x), 1);
    for (double x = 0.05; x < 1; x += 0.05) EXPECT_NEAR(straight.yAtX(x), x, 1e-7);
}

// A list of any other length gives the straight default, with nothing taken from it. Keeping both
// x handles in 0 to 1 means x never runs backwards along the curve, so each x has one y; y is free
// to overshoot.
TEST(Bezier, FromListNeedsFourNumbersAndClampsOnlyX) {
    EXPECT_EQ(Bezier::fromList(std::vector<double>{0.1, 0.2, 0.3}).x1, 1.0 / 3.0);
    EXPECT_EQ(Bezier::fromList(std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5}).y2, 2.0 / 3.0);
    const Bezier b = Bezier::fromList(std::vector<double>{-0.5, -2, 1.5, 3});
    EXPECT_EQ(b.x1, 0);
    EXPECT_EQ(b.y1, -2);
    EXPECT_EQ(b.x2, 1);
    EXPECT_EQ(b.y2, 3);
}

TEST(Bezier, SteepCurveFallsBackToBisection) {
    // x1 = x2 = 1 flattens X'(t) near 0: Newton gives up and bisection must still land.
    const Bezier b{1, 0, 1, 1};
    const double y = b.yAtX(0.5);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 1);
}

// A custom ease uses its stored list only when it has exactly four numbers, and the straight
// handles otherwise. A named ease returns its own handles and ignores the stored list.
TEST(Keyframe, HandlesAreAlwaysFourNumbers) {
    Keyframe k = key(0, 0, Ease::custom);
    EXPECT_EQ(k.handles(), kStraightHandles);
    k.bez = std::vector<double>{0.1, 0.2};
    EXPECT_EQ(k.handles(), kStraightHandles);
    EXPECT_EQ(k.bez->size(), 2u); // kept as stored
    k.bez = std::vector<double>{0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(k.handles(), (std::array<double, 4>{0.1, 0.2, 0.3, 0.4}));
    k.ease = Ease::easeOut;
    EXPECT_EQ(k.handles(), (std::array<double, 4>{0.215, 0.61, 0.355, 1}));
}

TEST(Keyframe, CustomShapeUsesItsHandles) {
    Keyframe k = key(0, 0, Ease::custom);
    // With these handles x is t³ and y is 1 - (1 - t)³, so x = 0.25 is reached at t of about 0.63,
    // where y is already about 0.95.
    k.bez = std::vector<double>{0, 1, 0, 1}; // rises fast
    EXPECT_GT(k.shape(0.25), 0.5);
    k.bez.reset();
    EXPECT_NEAR(k.shape(0.25), 0.25, 1e-7);
}

TEST(Keyframe, EqualityTreatsNaNAsUnequal) {
    Keyframe a = key(kNaN, 1);
    Keyframe b = a;
    EXPECT_NE(a, b);
    // The keys differed only through the NaN time, so giving both the same real time must make
    // them equal.
    a.time = b.time = 1;
    EXPECT_EQ(a, b);
}
