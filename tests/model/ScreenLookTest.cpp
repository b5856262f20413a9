/*
 * Pins down the numbers and rules of a screen look: its defaults, its presets, when it counts as
 * active, and the arithmetic of its tint and afterglow. Tests start from ScreenLook::clean, a
 * neutral value, and change a few fields on a copy, so a failure points at the field just changed.
 * Expected results are written out as formulas or literals, which means that changing a default, a
 * preset or the order of the enums requires changing the tables here too.
 */
#include "model/ScreenLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;

namespace {

// Values go into ScreenLook by position, so this order must follow the order of its fields;
// swapping two doubles would still compile. The look is always switched on.
ScreenLook look(double glow, double glowSize, double core, double afterglow, double fadeTo, double grain,
                double grainSize, double scanlines, double vignette, double curve, double flicker,
                PhosphorTint tint, double tintAmount) {
    return ScreenLook{true,      glow,     glowSize, core,  afterglow, fadeTo, grain,
                      grainSize, scanlines, vignette, curve, flicker,   tint,   tintAmount};
}

// Colour channels come out of floating-point blending and get a tiny tolerance. Alpha is compared
// exactly because tinting must pass it through unchanged.
void expectColor(const RGBA& got, const RGBA& want) {
    EXPECT_NEAR(got.r, want.r, 1e-12);
    EXPECT_NEAR(got.g, want.g, 1e-12);
    EXPECT_NEAR(got.b, want.b, 1e-12);
    EXPECT_EQ(got.a, want.a);
}

} // namespace

// Neutral does not mean all zero: the sizes, fadeTo and tintAmount keep non-zero values, which
// have no effect while the strengths are 0 and the tint is none. A default-constructed look must
// equal it, so the field defaults and the clean constant have to change together.
TEST(ScreenLook, CleanIsTheNeutralLook) {
    const ScreenLook& c = ScreenLook::clean;
    EXPECT_EQ(c, look(0, 0.4, 0, 0, 0.3, 0, 1.5, 0, 0, 0, 0, PhosphorTint::none, 0.6));
    EXPECT_TRUE(c.on);
    EXPECT_EQ(c, ScreenLook{});
    EXPECT_FALSE(c.active());
}

TEST(ScreenLook, PresetsHoldTheirExactValues) {
    const auto presets = ScreenLook::presets();
    // Stops the test on a wrong count, since the loop below indexes seven presets.
    ASSERT_EQ(presets.size(), 7u);
    struct Row {
        const char* name;
        ScreenLook look;
    };
    // Rows are matched to presets by index, so the order of the presets is checked as well as
    // their values.
    const Row rows[] = {
        {"Clean", look(0, 0.4, 0, 0, 0.3, 0, 1.5, 0, 0, 0, 0, PhosphorTint::none, 0.6)},
        {"Phosphor", look(0.9, 0.45, 0.55, 1.2, 0.3, 0.25, 1.5, 0.18, 0.55, 0.35, 0.12, PhosphorTint::none, 0.6)},
        {"Green Scope",
         look(0.9, 0.45, 0.55, 0.6, 0.12, 0.25, 1.5, 0.18, 0.55, 0.35, 0.12, PhosphorTint::green, 0.85)},
        {"Amber Scope",
         look(0.9, 0.45, 0.55, 1.2, 0.3, 0.25, 1.5, 0.18, 0.55, 0.35, 0.12, PhosphorTint::amber, 0.8)},
        {"Neon", look(1.3, 0.6, 0.45, 0, 0.3, 0, 1.5, 0, 0.3, 0, 0, PhosphorTint::none, 0.6)},
        {"Film Grain", look(0.25, 0.4, 0, 0, 0.3, 0.5, 2.2, 0, 0.4, 0, 0.15, PhosphorTint::none, 0.6)},
        {"Soft Glow", look(0.5, 0.3, 0, 0, 0.3, 0.15, 1.5, 0, 0.25, 0, 0, PhosphorTint::none, 0.6)},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(presets[i].name, rows[i].name);
        EXPECT_EQ(presets[i].look, rows[i].look);
        EXPECT_TRUE(presets[i].look.on);
        // Only the first preset, Clean, is inactive.
        EXPECT_EQ(presets[i].look.active(), i != 0);
    }
    EXPECT_EQ(presets[0].look, ScreenLook::clean);
}

TEST(ScreenLook, ActiveNeedsAnEffectAboveTheThreshold) {
    struct Case {
        const char* what;
        ScreenLook look;
        bool active;
    };
    // Edits a fresh copy of the clean look, so no case inherits a change from another.
    const auto with = [](auto edit) {
        ScreenLook l = ScreenLook::clean;
        edit(l);
        return l;
    };
    const Case cases[] = {
        {"glow", with([](ScreenLook& l) { l.glow = 0.002; }), true},
        {"glow at threshold", with([](ScreenLook& l) { l.glow = 0.001; }), false},
        {"core", with([](ScreenLook& l) { l.core = 0.5; }), true},
        {"afterglow", with([](ScreenLook& l) { l.afterglow = 0.5; }), true},
        {"grain", with([](ScreenLook& l) { l.grain = 0.5; }), true},
        {"scanlines", with([](ScreenLook& l) { l.scanlines = 0.5; }), true},
        {"vignette", with([](ScreenLook& l) { l.vignette = 0.5; }), true},
        {"curve", with([](ScreenLook& l) { l.curve = 0.5; }), true},
        {"flicker", with([](ScreenLook& l) { l.flicker = 0.5; }), true},
        {"sizes alone", with([](ScreenLook& l) { l.glowSize = 3; l.grainSize = 3; l.fadeTo = 1; }), false},
        {"tint 0.001", with([](ScreenLook& l) { l.tint = PhosphorTint::green; l.tintAmount = 0.001; }), false},
        {"tint 0.002", with([](ScreenLook& l) { l.tint = PhosphorTint::green; l.tintAmount = 0.002; }), true},
        {"no tint colour", with([](ScreenLook& l) { l.tintAmount = 1; }), false},
        {"off", with([](ScreenLook& l) { l.on = false; l.glow = 1; l.tint = PhosphorTint::amber; }), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.look.active(), c.active) << c.what;
}

// The tint colour is scaled by a level, min(1, 1.6 * L + 0.15), where L is the weighted brightness
// of the input; the result is then mixed with the input by tintAmount.
TEST(ScreenLook, TintMovesColoursTowardsThePhosphor) {
    ScreenLook l = ScreenLook::clean;
    l.tint = PhosphorTint::green;
    l.tintAmount = 1;
    const RGBA green{57 / 255.0, 1, 122 / 255.0, 1};
    // White has L = 1, so the level would be 1.75 and is capped at 1: the full green, with the
    // input's alpha of 0.5.
    expectColor(l.tinted({1, 1, 1, 0.5}), {green.r, green.g, green.b, 0.5});
    // Black has L = 0 and still gets the level 0.15, so it is lifted to a dim green.
    expectColor(l.tinted({0, 0, 0, 1}), {0.15 * green.r, 0.15 * green.g, 0.15 * green.b, 1});

    // Amounts above 1 act as 1.
    l.tintAmount = 7;
    expectColor(l.tinted({1, 1, 1, 1}), green);

    // Half way, amber divided by its largest component (red 255).
    l.tint = PhosphorTint::amber;
    l.tintAmount = 0.5;
    const RGBA in{0.2, 0.4, 0.6, 0.9};
    // Here L = 0.37192 and the level is 0.745072, so red goes half way from 0.2 to 0.745072,
    // giving 0.472536.
    const double L = 0.2126 * 0.2 + 0.7152 * 0.4 + 0.0722 * 0.6;
    const double level = std::min(1.0, 1.6 * L + 0.15);
    expectColor(l.tinted(in), {0.2 + (1 * level - 0.2) * 0.5, 0.4 + (178 / 255.0 * level - 0.4) * 0.5,
                               0.6 + (30 / 255.0 * level - 0.6) * 0.5, 0.9});
}

// Compared exactly: when no tint applies, the colour must come back untouched, without rounding.
// The amount is set back to 1 before the look is switched off, so that the switch alone explains
// the last result.
TEST(ScreenLook, TintLeavesColoursAloneWhenItCannotApply) {
    const RGBA c{0.1, 0.7, 0.3, 0.4};
    ScreenLook l = ScreenLook::clean;
    l.tintAmount = 1;
    EXPECT_EQ(l.tinted(c), c); // tint none
    l.tint = PhosphorTint::blue;
    l.tintAmount = 0;
    EXPECT_EQ(l.tinted(c), c);
    l.tintAmount = -1;
    EXPECT_EQ(l.tinted(c), c);
    l.tintAmount = 1;
    l.on = false;
    EXPECT_EQ(l.tinted(c), c);
}

TEST(ScreenLook, TintColours) {
    EXPECT_FALSE(tintColor(PhosphorTint::none));
    EXPECT_EQ(*tintColor(PhosphorTint::white), (RGBA{238 / 255.0, 243 / 255.0, 1, 1}));
    EXPECT_EQ(*tintColor(PhosphorTint::blue), (RGBA{92 / 255.0, 200 / 255.0, 1, 1}));
}

// Brightness is floor + (1 - floor) * 0.5^(age / afterglow), with fadeTo as the floor. With an
// afterglow of 2 and a floor of 0.3, age 2 gives 0.3 + 0.7 * 0.5 = 0.65 and age 4 gives 0.475.
// Ages of zero or below stay at full brightness.
TEST(ScreenLook, AfterglowBrightnessHalvesTowardsTheFloor) {
    ScreenLook l = ScreenLook::clean;
    l.afterglow = 2;
    l.fadeTo = 0.3;
    EXPECT_DOUBLE_EQ(l.brightness(2), 0.65);
    EXPECT_DOUBLE_EQ(l.brightness(4), 0.3 + 0.7 * 0.25);
    EXPECT_EQ(l.brightness(0), 1);
    EXPECT_EQ(l.brightness(-3), 1);
    EXPECT_NEAR(l.brightness(1e6), 0.3, 1e-12);

    l.fadeTo = 1.7; // floor clamped to 1
    EXPECT_EQ(l.brightness(5), 1);
    l.fadeTo = -1; // floor clamped to 0
    EXPECT_DOUBLE_EQ(l.brightness(2), 0.5);

    // The floor is still 0 from the step above, so a fade this short would be almost black at age
    // 5; the result 1 shows that it is skipped.
    l.afterglow = 0.001; // at the threshold: no afterglow
    EXPECT_EQ(l.brightness(5), 1);
    l.afterglow = 2;
    l.on = false;
    for (double age : {0.0, 1.0, 100.0}) EXPECT_EQ(l.brightness(age), 1);
}

// Equality has no tolerance: a difference of 1e-10 in one field is enough. Resetting b between
// steps keeps a single difference at a time.
TEST(ScreenLook, EqualityComparesEveryField) {
    ScreenLook a = ScreenLook::clean, b = a;
    EXPECT_EQ(a, b);
    b.tintAmount = 0.6000000001;
    EXPECT_NE(a, b);
    b = a;
    b.tint = PhosphorTint::white;
    EXPECT_NE(a, b);
    b = a;
    b.on = false;
    EXPECT_NE(a, b);
}

// Names are matched case-sensitively, and an unknown one gives nullopt. The joined strings also
// fix the order in which allCases visits the values.
TEST(ScreenLook, StringForms) {
    EXPECT_EQ(enumFromString<LookParam>("vignette"), LookParam::vignette);
    EXPECT_EQ(enumFromString<LookParam>("Glow"), std::nullopt);
    EXPECT_EQ(enumFromString<LookParam>("GLOW"), std::nullopt);
    EXPECT_EQ(enumFromString<PhosphorTint>("amber"), PhosphorTint::amber);
    EXPECT_EQ(enumFromString<PhosphorTint>("Amber"), std::nullopt);
    std::string names;
    for (LookParam p : allCases<LookParam>()) names += std::string(toString(p)) + " ";
    EXPECT_EQ(names, "glow core grain flicker vignette curve ");
    names.clear();
    for (PhosphorTint t : allCases<PhosphorTint>()) names += std::string(toString(t)) + " ";
    EXPECT_EQ(names, "none green amber blue white ");
}

TEST(ScreenLook, LookParamsAddressTheirFields) {
    ScreenLook l = ScreenLook::clean;
    double v = 1;
    // Numbers the fields in allCases order, so two parameters addressing the same field would show
    // up as a wrong value. Indexing does not clamp: flicker keeps 4 although its limit is 1.5.
    for (LookParam p : allCases<LookParam>()) l[p] = v++;
    EXPECT_EQ(l.glow, 1);
    EXPECT_EQ(l.core, 2);
    EXPECT_EQ(l.grain, 3);
    EXPECT_EQ(l.flicker, 4);
    EXPECT_EQ(l.vignette, 5);
    EXPECT_EQ(l.curve, 6);
    // Reads through the const form of the index operator.
    EXPECT_EQ(std::as_const(l)[LookParam::grain], 3);
    EXPECT_EQ(lookParamLimit(LookParam::glow), (Range{0, 3}));
    for (LookParam p : {LookParam::core, LookParam::grain, LookParam::flicker, LookParam::vignette, LookParam::curve})
        EXPECT_EQ(lookParamLimit(p), (Range{0, 1.5})) << toString(p);
}
