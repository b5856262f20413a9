#pragma once
// The screen look: settings that make a frame look like a phosphor display (glow, hot
// core, afterglow, tint, scanlines, vignette, curved glass, flicker, grain), the named
// presets, the colour tint and the afterglow brightness law.

#include "Animation.h"
#include "Enums.h"
#include "Param.h"

#include <optional>
#include <span>
#include <string_view>

namespace orvane {

// The phosphor colour that layer colours move towards.
enum class PhosphorTint { none, green, amber, blue, white };
ORVANE_ENUM_NAMES(PhosphorTint, "none"sv, "green"sv, "amber"sv, "blue"sv, "white"sv)

// The look values that sound links can drive.
enum class LookParam { glow, core, grain, flicker, vignette, curve };
ORVANE_ENUM_NAMES(LookParam, "glow"sv, "core"sv, "grain"sv, "flicker"sv, "vignette"sv, "curve"sv)

// The sRGB colour of a tint (components 0...1); none for PhosphorTint::none.
std::optional<RGBA> tintColor(PhosphorTint tint);

struct LookPreset;

struct ScreenLook {
    bool on = true;         // master switch: off, nothing of the look applies
    double glow = 0;        // strength of the two blurred additive glow passes
    double glowSize = 0.4;  // glow radius R = (glowSize * 16 + 2.5) * k
    double core = 0;        // strength of the additive white hot-core pass
    double afterglow = 0;   // half-life in seconds of the dimming of older line parts
    double fadeTo = 0.3;    // brightness floor old line parts fade to, 0...1
    double grain = 0;       // film grain strength
    double grainSize = 1.5; // a grain tile covers 192 * max(grainSize, 0.5) * k
    double scanlines = 0;   // darkness of the scanlines
    double vignette = 0;    // darkness of the rim
    double curve = 0;       // glass curvature
    double flicker = 0;     // per-frame brightness flicker
    PhosphorTint tint = PhosphorTint::none;
    double tintAmount = 0.6; // values above 1 act as 1

    // The neutral look (equal to a default-constructed one): a new project's look and
    // that of renders made without the screen.
    static const ScreenLook clean;

    // The seven named looks, "Clean" first.
    static std::span<const LookPreset> presets();

    // Whether the look changes the picture at all.
    bool active() const;

    // A colour moved towards the tint: dark colours become a dim tint, bright ones the full tint.
    RGBA tinted(const RGBA& c) const;

    // Afterglow brightness of a line part drawn `age` seconds ago: 1 when the look is off,
    // has no afterglow or the age is not positive; else fadeTo + (1 - fadeTo) * 2^(-age / afterglow).
    double brightness(double age) const;

    // The field a sound-drivable value lives in.
    double& operator[](LookParam p);
    double operator[](LookParam p) const;

    // Exact, field by field.
    friend bool operator==(const ScreenLook&, const ScreenLook&) = default;
};

inline constexpr ScreenLook ScreenLook::clean{};

struct LookPreset {
    std::string_view name;
    ScreenLook look;
};

// The range a sound-driven look value is clamped to once its offset is added.
Range lookParamLimit(LookParam p);

} // namespace orvane
