#pragma once
// The built-in layer presets and the random look. A preset writes a fixed set of
// values into a layer: base values unclamped (an animated parameter keeps following
// its track), enumerations through their comparing setters, colours as base colours.

#include "Animation.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

class LayerModel;

struct Preset {
    QUuid id;     // drawn once when the list is built
    QString name; // shown in menus (UTF-8 middle dots and accents included)
    std::function<void(LayerModel&)> apply;
};

struct PresetGroup {
    QUuid id;
    QString label;
    std::vector<Preset> items;
};

// An opaque sRGB colour from hue, saturation and brightness (each 0...1; a hue of 1
// is the same red as 0). Computed in doubles so the result is exact and repeatable.
RGBA hsbColor(double hue, double saturation, double brightness, double alpha = 1);

// Where random draws come from: a uniform whole number in 0...maxInclusive.
// Injectable so tests can script every draw; the default is the system generator.
using RandomSource = std::function<std::uint64_t(std::uint64_t maxInclusive)>;

namespace Presets {

// The three groups in menu order: "Fun looks", "Kits & Machines", "Stamps".
const std::vector<PresetGroup>& groups();
const std::vector<Preset>& funLooks();
const std::vector<Preset>& machines();
const std::vector<Preset>& stamps();

// Writes a random look into the layer, drawing from `source`.
void random(LayerModel& layer, const RandomSource& source);
// The same with the system's random generator.
void random(LayerModel& layer);

// The system generator behind random(layer).
RandomSource systemRandom();

// Draw helpers shared with the random look, exposed for tests.
// A uniform whole number in a...b (a <= b).
long long randomWhole(const RandomSource& source, long long a, long long b);
// A uniform number in the closed range a...b: a + (b - a)·k/2^53, k whole in 0...2^53.
double randomNumber(const RandomSource& source, double a, double b);

inline constexpr std::uint64_t kRandomSteps = std::uint64_t{1} << 53;

} // namespace Presets

} // namespace orvane
