#pragma once
// Curve geometry: the roulette of a pen on an arm travelling around a guide, stamps
// placed along a guide, and the ring-and-wheel set-up.

#include "Enums.h"
#include "Guides.h"
#include "LayerState.h"

#include <cstdint>

namespace orvane {

class LayerModel;

// Limits on what a stored value can make the generators allocate, whatever a file or
// preset holds; the parameter limits of the editors lie within them.
inline constexpr double kMaxSamplesPerLoop = 2000;
inline constexpr double kMaxLoops = 200;
inline constexpr double kMaxStampCount = 1500;
inline constexpr double kMaxStampSides = 12;
inline constexpr double kMaxGuideSides = 16;

// How the wheel rolls: inside the ring (centre distance ring - wheel) or outside it.
enum class GearType { inside, outside };
ORVANE_ENUM_NAMES(GearType, "inside"sv, "outside"sv)

// A hash of every input of the geometry; equal geometry gives equal signatures.
std::int64_t geometrySignature(const LayerState& s);

Guide makeGuide(const LayerState& s);
PointList computePoints(const LayerState& s);
Curve computeStamps(const LayerState& s);
// Pen line or stamps, as the state's mode says.
Curve computeCurve(const LayerState& s);

// Sets the layer up as a ring-and-wheel drawing toy from tooth counts.
void applyGear(LayerModel& layer, long long ring, long long wheel, double hole, GearType type);

} // namespace orvane
