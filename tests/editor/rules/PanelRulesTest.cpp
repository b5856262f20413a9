// The side panels' pure rules: slider steps and rounding, reset values, timing gaps, the
// pixel and look field rules, and the names of the look and size menus.
#include "editor/rules/PanelRules.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::panel;

// The steps are compared exactly, so sliderStep must return the very double each literal gives,
// with no arithmetic that could disturb its last bit. On a failure the message names the
// parameter, as the loop would otherwise hide which row was wrong.
TEST(PanelRules, SliderStepTable) {
    const struct {
        Param p;
        double step;
    } cases[] = {
        {Param::freq, 0.01},       {Param::stampAspect, 0.01}, {Param::radiusDepth, 0.01},
        {Param::decay, 0.05},      {Param::radiusFreq, 0.1},   {Param::loops, 0.1},
        {Param::strokeWidth, 0.5}, {Param::samplesPerLoop, 10}, {Param::posX, 1},
        {Param::posY, 1},          {Param::scale, 1},          {Param::rotation, 1},
        {Param::opacity, 1},       {Param::guideRadius, 1},    {Param::guideSides, 1},
        {Param::R0, 1},            {Param::phase, 1},          {Param::stampCount, 1},
        {Param::stampSides, 1},    {Param::penSize, 1},        {Param::cometLen, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(sliderStep(c.p), c.step) << toString(c.p);
}

// A value is divided by the step, rounded and multiplied back: 365 by 10 is 36.5, which goes to 37
// and gives 370, while -0.25 by 0.5 is -0.5, which goes to -1 and gives -0.5. The expected 3 *
// 0.05 and 778 * 0.01 are written as products because the product can differ from the decimal
// literal in its last bit. A zero or negative step returns the value as it came.
TEST(PanelRules, SnapRoundsToTheStepGridHalvesAwayFromZero) {
    const struct {
        double v, step, expected;
    } cases[] = {
        {-2.5, 1, -3},   {2.5, 1, 3},       {2.49, 1, 2},    {2.3, 0.5, 2.5},  {2.2, 0.5, 2},
        {-0.25, 0.5, -0.5}, {364, 10, 360}, {365, 10, 370}, {0.12, 0.05, 0.1}, {0.13, 0.05, 3 * 0.05},
        {7.777, 0.01, 778 * 0.01}, {4, 0, 4}, {4, -1, 4},
    };
    for (const auto& c : cases) EXPECT_EQ(snapToStep(c.v, c.step), c.expected) << c.v << " step " << c.step;
}

TEST(PanelRules, ResetTableCoversEveryNumericParameterAndNoColour) {
    const struct {
        Param p;
        double v;
    } cases[] = {
        {Param::posX, 0},         {Param::posY, 0},         {Param::scale, 100},      {Param::rotation, 0},
        {Param::opacity, 100},    {Param::guideRadius, 200}, {Param::guideSides, 5},  {Param::R0, 80},
        {Param::freq, 7},         {Param::phase, 0},        {Param::stampCount, 60},  {Param::stampSides, 4},
        {Param::stampAspect, 0.45}, {Param::decay, 0},      {Param::radiusDepth, 0},  {Param::radiusFreq, 0},
        {Param::strokeWidth, 3},  {Param::loops, 1},        {Param::samplesPerLoop, 360}, {Param::penSize, 14},
        {Param::cometLen, 12},
    };
    // Ties the table to the parameter count: a new numeric parameter raises the count and fails
    // here until it gets a row. A row listed twice would still count, so each parameter must
    // appear once.
    EXPECT_EQ(std::size(cases), kNumericParamCount);
    for (const auto& c : cases) {
        // Stops the test before an empty optional is dereferenced on the next line.
        ASSERT_TRUE(resetValue(c.p).has_value()) << toString(c.p);
        EXPECT_EQ(*resetValue(c.p), c.v) << toString(c.p);
    }
    EXPECT_FALSE(resetValue(Param::colorA));
    EXPECT_FALSE(resetValue(Param::colorB));
}

// The gap is 0.05 s. A start lies between 0 and its end less the gap, so 10 against 4 gives 3.95;
// an end is at least its start plus the gap, so 1 against 3 gives 3.05. Where the two limits on a
// start conflict, zero wins: 0.02 - 0.05 is negative, and the result is 0.
TEST(PanelRules, TimingPairsKeepTheirGap) {
    // Start typed against its end, end typed against its start.
    EXPECT_DOUBLE_EQ(clampedStart(10, 4), 3.95);
    EXPECT_EQ(clampedStart(-2, 4), 0);
    EXPECT_EQ(clampedStart(1.5, 4), 1.5);
    EXPECT_EQ(clampedStart(1, 0.02), 0); // an end below the gap still never gives a negative start
    EXPECT_DOUBLE_EQ(clampedEnd(1, 3), 3.05);
    EXPECT_EQ(clampedEnd(7, 3), 7);
    EXPECT_DOUBLE_EQ(clampedEnd(-5, 0), 0.05);
}

// The result lies in 64 to 8192, with halves going up: 998.5 gives 999. Converting 1e300, an
// infinity or NaN to int is undefined in C++, so the limits must apply while the value is still a
// double. NaN ends at the lower limit.
TEST(PanelRules, PixelFieldRoundsAndNeverOverflows) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double typed;
        int expected;
    } cases[] = {
        {1001, 1001}, {20, 64}, {998.5, 999}, {998.4, 998}, {1e300, 8192}, {-1e300, 64},
        {inf, 8192},  {-inf, 64}, {nan, 64},  {8192.4, 8192}, {64, 64},   {65.5, 66},
    };
    for (const auto& c : cases) EXPECT_EQ(pixelFieldValue(c.typed), c.expected) << c.typed;
}

// Two steps change the number: 998.5 first rounds to 999, then the canvas drops it to the even
// 998. In the same way 1001 becomes 1000. Each case takes a new project, so no width carries over
// from the case before.
TEST(PanelRules, PixelFieldThroughSetCanvas) {
    // What the width field stores, through setCanvas's bounds and evenness.
    const struct {
        double typed;
        int width;
    } cases[] = {{1001, 1000}, {20, 64}, {998.5, 998}, {std::numeric_limits<double>::infinity(), 8192}};
    for (const auto& c : cases) {
        ProjectModel project;
        project.setCanvas(pixelFieldValue(c.typed), project.canvasH());
        EXPECT_EQ(project.canvasW(), c.width) << c.typed;
    }
}

// Other values pass unrounded, as 0.35 shows. NaN equals nothing, itself included, so the NaN row
// passes only if the value was really replaced by 0.
TEST(PanelRules, LookFieldStoresZeroForNegativeOrNaN) {
    const struct {
        double typed, stored;
    } cases[] = {{-3, 0}, {-0.0001, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {0, 0}, {5, 5}, {0.35, 0.35}};
    for (const auto& c : cases) EXPECT_EQ(lookFieldValue(c.typed), c.stored) << c.typed;
}

// A look's name comes from comparing its settings with the presets, leaving out whether it is
// switched on. Any other difference, even 0.05 of glow, makes it a custom look.
TEST(PanelRules, CurrentLookNameIgnoresTheOnFlag) {
    EXPECT_EQ(currentLookName(ScreenLook::clean), "Clean");
    for (const LookPreset& preset : ScreenLook::presets()) {
        ScreenLook off = preset.look;
        off.on = false;
        EXPECT_EQ(currentLookName(off), QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size())));
    }
    // The indices need at least three presets, and the altered looks must not match another
    // preset. A preset at index 2 that was already blue would keep its own name and fail the last
    // check.
    ScreenLook changed = ScreenLook::presets()[1].look;
    changed.glow += 0.05;
    EXPECT_EQ(currentLookName(changed), "Custom look");
    changed = ScreenLook::presets()[2].look;
    changed.tint = PhosphorTint::blue;
    EXPECT_EQ(currentLookName(changed), "Custom look");
}

TEST(PanelRules, CanvasSizeTitleAndRatio) {
    const auto first = CanvasPresets::all().front();
    EXPECT_EQ(canvasSizeTitle(first.w, first.h), QString::fromStdString(first.name));
    EXPECT_EQ(canvasSizeTitle(1002, 1000), "Custom");
    // Both locales are fixed, so the result does not depend on the settings of the machine that
    // runs the test.
    const QLocale c = QLocale::c(), german(QLocale::German, QLocale::Germany);
    const struct {
        int w, h;
        const char* c;
        const char* german;
    } ratios[] = {
        {1920, 1080, "16:9", "16:9"}, {4096, 2160, "1.90:1", "1,90:1"}, {1000, 999, "1.00:1", "1,00:1"},
        {64, 8192, "0.01:1", "0,01:1"}, {33, 1, "33.00:1", "33,00:1"}, {0, 0, "0:0", "0:0"},
    };
    // 1920 x 1080 divides by 120 to give 16:9. 4096 x 2160 only comes down to 256:135, so it is
    // shown as a decimal against 1, and 33:1 takes that form too although it is already in lowest
    // terms. The locale changes just the decimal mark. A size of 0 x 0 must not divide by its zero
    // common divisor.
    for (const auto& r : ratios) {
        EXPECT_EQ(canvasRatioText(r.w, r.h, c), r.c) << r.w << "x" << r.h;
        EXPECT_EQ(canvasRatioText(r.w, r.h, german), r.german) << r.w << "x" << r.h;
    }
}

TEST(PanelRules, SliderScaleMapsTheRangeAndClamps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Range r{-540, 540};
    const struct {
        double v;
        int pos;
    } cases[] = {{-540, 0}, {540, kSliderSteps}, {0, kSliderSteps / 2}, {9999, kSliderSteps}, {-1e300, 0}, {nan, 0}};
    for (const auto& c : cases) EXPECT_EQ(sliderPosition(c.v, r), c.pos) << c.v;
    EXPECT_EQ(sliderValue(0, r), -540);
    EXPECT_EQ(sliderValue(kSliderSteps, r), 540);
    // A quarter of the way along is -540 + 1080 / 4 = -270. The exact match needs kSliderSteps to
    // divide by 4, since the integer division would otherwise drop a remainder; the centre case
    // above likewise needs an even count.
    EXPECT_EQ(sliderValue(kSliderSteps / 4, r), -270);
    // Degenerate ranges never divide by zero.
    EXPECT_EQ(sliderPosition(3, Range{2, 2}), 0);
    EXPECT_EQ(sliderValue(500, Range{2, 2}), 2);
    // A range whose ends are reversed is treated like an empty one and puts the slider at 0.
    EXPECT_EQ(sliderPosition(3, Range{5, 1}), 0);
}
