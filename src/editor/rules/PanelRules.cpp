/*
 * Converts between what the panel controls hold (typed numbers, slider positions) and the values
 * and texts that go with them. The functions share no state and can be called in any order;
 * sliderPosition and sliderValue are a pair that must agree on the same integer scale. Several
 * tests are written in negated form so that NaN ends in the same branch as a value out of range.
 */
#include "editor/rules/PanelRules.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/Numeric.h"

#include <cmath>

namespace orvane::panel {

double sliderStep(Param p) {
    switch (p) {
    case Param::freq:
    case Param::stampAspect:
    case Param::radiusDepth: return 0.01;
    case Param::decay: return 0.05;
    case Param::radiusFreq:
    case Param::loops: return 0.1;
    case Param::strokeWidth: return 0.5;
    case Param::samplesPerLoop: return 10;
    // A parameter without a case of its own steps by whole numbers, and so will a new one until it
    // is listed here.
    default: return 1;
    }
}

double snapToStep(double v, double step) {
    // The negated test also catches a NaN step, and it keeps zero out of the division. For
    // example, 0.37 on a step of 0.05 is 7.4 steps, rounds to 7 and gives 0.35.
    if (!(step > 0)) return v;
    return roundHalfAway(v / step) * step;
}

std::optional<double> resetValue(Param p) {
    switch (p) {
    case Param::posX: return 0;
    case Param::posY: return 0;
    case Param::scale: return 100;
    case Param::rotation: return 0;
    case Param::opacity: return 100;
    case Param::guideRadius: return 200;
    case Param::guideSides: return 5;
    case Param::R0: return 80;
    case Param::freq: return 7;
    case Param::phase: return 0;
    case Param::stampCount: return 60;
    case Param::stampSides: return 4;
    case Param::stampAspect: return 0.45;
    case Param::decay: return 0;
    case Param::radiusDepth: return 0;
    case Param::radiusFreq: return 0;
    case Param::strokeWidth: return 3;
    case Param::loops: return 1;
    case Param::samplesPerLoop: return 360;
    case Param::penSize: return 14;
    case Param::cometLen: return 12;
    case Param::colorA:
    case Param::colorB: return std::nullopt;
    }
    return std::nullopt;
}

// The inner minimum keeps the gap and the outer maximum then applies the floor: an end of 2 turns
// a typed 3 into 1.95, while an end of 0.03 gives -0.02 and then 0.
double clampedStart(double typed, double end) { return std::max(0.0, std::min(typed, end - kTimingGap)); }

double clampedEnd(double typed, double start) { return std::max(typed, start + kTimingGap); }

int pixelFieldValue(double typed) {
    constexpr double lo = 64, hi = 8192;
    if (!(typed > lo)) return static_cast<int>(lo); // NaN and -inf included
    if (!(typed < hi)) return static_cast<int>(hi);
    return saturatingRound<int>(typed);
}

double lookFieldValue(double typed) { return typed >= 0 ? typed : 0.0; }

QString currentLookName(const ScreenLook& look) {
    for (const LookPreset& preset : ScreenLook::presets()) {
        if (!preset.look.on) continue;
        ScreenLook compared = look;
        // Copying the switch before comparing takes it out of the match, so a look that is turned
        // off still shows its preset's name.
        compared.on = preset.look.on;
        if (compared == preset.look) return QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size()));
    }
    return QStringLiteral("Custom look");
}

QString canvasSizeTitle(int w, int h) {
    if (const auto preset = CanvasPresets::named(w, h)) return QString::fromStdString(preset->name);
    return QStringLiteral("Custom");
}

QString canvasRatioText(int w, int h, const QLocale& locale) {
    const CanvasPresets::AspectRatio r = CanvasPresets::aspectRatio(w, h);
    if (r.reduced)
        return formatDecimals(double(r.p), locale, 0) + QLatin1Char(':') + formatDecimals(double(r.q), locale, 0);
    return formatDecimals(r.value, locale, 2) + QStringLiteral(":1");
}

} // namespace orvane::panel

namespace orvane::panel {

namespace {
// Guarantees a finite, positive width, which sliderPosition divides by.
bool usable(Range r) { return std::isfinite(r.lo) && std::isfinite(r.hi) && r.hi > r.lo; }
} // namespace

int sliderPosition(double v, Range range) {
    if (!usable(range)) return 0;
    // In a range of 0 to 200, a value of 50 is the fraction 0.25 and lands on position 2500.
    const double f = (clampTo(v, range.lo, range.hi) - range.lo) / (range.hi - range.lo);
    return saturatingRound<int>(clamp01(f) * kSliderSteps);
}

double sliderValue(int position, Range range) {
    if (!usable(range)) return std::isfinite(range.lo) ? range.lo : 0.0;
    // The two ends are returned as they are, so a slider pushed to its end gives the exact bound
    // with no rounding error. Positions outside the scale count as the nearer end.
    if (position <= 0) return range.lo;
    if (position >= kSliderSteps) return range.hi;
    return range.lo + (range.hi - range.lo) * (static_cast<double>(position) / kSliderSteps);
}

} // namespace orvane::panel
