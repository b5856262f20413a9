/*
 * Builds the preset looks as compile-time data and does the colour and brightness arithmetic of a
 * look. Zero strengths mean "off" throughout, so a preset sets just the fields it needs and
 * inherits the neutral defaults for the rest. tinted() gets its target from tintColor(), while
 * active() and brightness() share one threshold for what counts as present.
 */
#include "ScreenLook.h"

#include "Numeric.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvane {

namespace {

// A strength of exactly 0.001 still counts as off. In brightness() this also keeps the divisor of
// the exponent away from zero.
constexpr double kActiveThreshold = 0.001;

// The shared body of the scope looks; only the listed fields differ between them.
constexpr ScreenLook scope(double afterglow, double fadeTo, PhosphorTint tint, double tintAmount) {
    ScreenLook l;
    l.glow = 0.9;
    l.glowSize = 0.45;
    l.core = 0.55;
    l.afterglow = afterglow;
    l.fadeTo = fadeTo;
    l.grain = 0.25;
    l.grainSize = 1.5;
    l.scanlines = 0.18;
    l.vignette = 0.55;
    l.curve = 0.35;
    l.flicker = 0.12;
    l.tint = tint;
    l.tintAmount = tintAmount;
    return l;
}

constexpr ScreenLook neon() {
    ScreenLook l;
    l.glow = 1.3;
    l.glowSize = 0.6;
    l.core = 0.45;
    l.vignette = 0.3;
    return l;
}

constexpr ScreenLook filmGrain() {
    ScreenLook l;
    l.glow = 0.25;
    l.grain = 0.5;
    l.grainSize = 2.2;
    l.vignette = 0.4;
    l.flicker = 0.15;
    return l;
}

constexpr ScreenLook softGlow() {
    ScreenLook l;
    l.glow = 0.5;
    l.glowSize = 0.3;
    l.grain = 0.15;
    l.vignette = 0.25;
    return l;
}

constexpr std::array<LookPreset, 7> kPresets{{
    {"Clean", ScreenLook::clean},
    {"Phosphor", scope(1.2, 0.3, PhosphorTint::none, 0.6)},
    {"Green Scope", scope(0.6, 0.12, PhosphorTint::green, 0.85)},
    {"Amber Scope", scope(1.2, 0.3, PhosphorTint::amber, 0.8)},
    {"Neon", neon()},
    {"Film Grain", filmGrain()},
    {"Soft Glow", softGlow()},
}};

} // namespace

std::optional<RGBA> tintColor(PhosphorTint tint) {
    const auto rgb = [](double r, double g, double b) { return RGBA{r / 255, g / 255, b / 255, 1}; };
    switch (tint) {
    case PhosphorTint::none: return std::nullopt;
    case PhosphorTint::green: return rgb(57, 255, 122);
    case PhosphorTint::amber: return rgb(255, 178, 30);
    case PhosphorTint::blue: return rgb(92, 200, 255);
    case PhosphorTint::white: return rgb(238, 243, 255);
    }
    // Reached just by a value cast from outside the enumerators, which then acts as no tint.
    return std::nullopt;
}

std::span<const LookPreset> ScreenLook::presets() { return kPresets; }

// The sizes and fadeTo are left out because they only shape an effect whose strength is tested
// here. The default tintAmount of 0.6 does not count without a tint, so the neutral look is
// inactive.
bool ScreenLook::active() const {
    if (!on) return false;
    for (double v : {glow, core, afterglow, grain, scanlines, vignette, curve, flicker})
        if (v > kActiveThreshold) return true;
    return tint != PhosphorTint::none && tintAmount > kActiveThreshold;
}

RGBA ScreenLook::tinted(const RGBA& c) const {
    const auto tc = tintColor(tint);
    if (!on || !tc || !(tintAmount > 0)) return c;
    const double L = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    const double top = std::max({tc->r, tc->g, tc->b});
    // Black gets level 0.15, so a tint lifts it a little; a luminance of 0.25 gives 0.55, and from
    // about 0.53 upwards the level stays at 1.
    const double level = std::min(1.0, 1.6 * L + 0.15);
    const double tr = tc->r / top * level, tg = tc->g / top * level, tb = tc->b / top * level;
    const double t = std::min(tintAmount, 1.0);
    return RGBA{c.r + (tr - c.r) * t, c.g + (tg - c.g) * t, c.b + (tb - c.b) * t, c.a};
}

double ScreenLook::brightness(double age) const {
    // The negated comparisons send NaN to full brightness too. With afterglow 1.2 and fadeTo 0.3,
    // an age of 1.2 gives 0.3 + 0.7 * 0.5 = 0.65.
    if (!on || !(afterglow > kActiveThreshold) || !(age > 0)) return 1;
    const double f = clamp01(fadeTo);
    return f + (1 - f) * std::exp2(-age / afterglow);
}

double& ScreenLook::operator[](LookParam p) {
    switch (p) {
    case LookParam::glow: return glow;
    case LookParam::core: return core;
    case LookParam::grain: return grain;
    case LookParam::flicker: return flicker;
    case LookParam::vignette: return vignette;
    case LookParam::curve: return curve;
    }
    return glow;
}

// The cast just reuses the switch above: the value is copied out and nothing is written, so it
// also holds for a const object such as `clean`.
double ScreenLook::operator[](LookParam p) const { return const_cast<ScreenLook&>(*this)[p]; }

Range lookParamLimit(LookParam p) {
    return p == LookParam::glow ? Range{0, 3} : Range{0, 1.5};
}

} // namespace orvane
