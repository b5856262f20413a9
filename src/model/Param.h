#pragma once
// The 23 layer parameters: labels, slider ranges, hard limits, defaults, and a
// fixed-size map keyed by parameter.

#include "Enums.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvane {

// Fixed order: iteration order of every list derived from it.
enum class Param {
    posX, posY, scale, rotation, opacity, guideRadius, guideSides, R0, freq, phase,
    stampCount, stampSides, stampAspect, decay, radiusDepth, radiusFreq, strokeWidth,
    loops, samplesPerLoop, penSize, cometLen, colorA, colorB
};
ORVANE_ENUM_NAMES(Param, "posX"sv, "posY"sv, "scale"sv, "rotation"sv, "opacity"sv,
                  "guideRadius"sv, "guideSides"sv, "R0"sv, "freq"sv, "phase"sv,
                  "stampCount"sv, "stampSides"sv, "stampAspect"sv, "decay"sv,
                  "radiusDepth"sv, "radiusFreq"sv, "strokeWidth"sv, "loops"sv,
                  "samplesPerLoop"sv, "penSize"sv, "cometLen"sv, "colorA"sv, "colorB"sv)

inline constexpr std::size_t kParamCount = 23;
inline constexpr std::size_t kNumericParamCount = 21;

struct Range {
    double lo;
    double hi;
    friend bool operator==(const Range&, const Range&) = default;
};

struct ParamInfo {
    std::string_view penLabel;
    std::string_view stampLabel;
    Range range;    // what editors offer
    Range limit;    // hard clamp of edits and of sound offsets
    bool animatable;
    double builtInDefault; // meaningless for the colours (see hasDefault)
};

const ParamInfo& paramInfo(Param p);

inline constexpr std::size_t index(Param p) { return static_cast<std::size_t>(p); }
inline constexpr bool isColor(Param p) { return p == Param::colorA || p == Param::colorB; }
inline bool isAnimatable(Param p) { return paramInfo(p).animatable; }
inline Range paramRange(Param p) { return paramInfo(p).range; }
inline Range paramLimit(Param p) { return paramInfo(p).limit; }
std::string_view paramLabel(Param p, LayerMode mode);

// The value a numeric parameter reads without key track or base value; none for colours.
inline std::optional<double> builtInDefault(Param p) {
    if (isColor(p)) return std::nullopt;
    return paramInfo(p).builtInDefault;
}

// The 21 non-colour parameters, and the five transform parameters, in case order.
const std::array<Param, kNumericParamCount>& numericParams();
inline constexpr std::array<Param, 5> kTransformParams{Param::posX, Param::posY, Param::scale,
                                                       Param::rotation, Param::opacity};
inline constexpr bool isTransform(Param p) { return index(p) <= index(Param::opacity); }

// A map from parameter to T without allocation: a slot per parameter, each present or
// absent. Iteration runs in parameter order.
template <class T>
class ParamMap {
public:
    bool contains(Param p) const { return slots_[index(p)].has_value(); }
    const T* find(Param p) const { return slots_[index(p)] ? &*slots_[index(p)] : nullptr; }
    T* find(Param p) { return slots_[index(p)] ? &*slots_[index(p)] : nullptr; }
    // Inserts a value-initialised entry when absent.
    T& operator[](Param p) {
        auto& slot = slots_[index(p)];
        if (!slot) slot.emplace();
        return *slot;
    }
    void set(Param p, T value) { slots_[index(p)] = std::move(value); }
    bool erase(Param p) {
        auto& slot = slots_[index(p)];
        const bool had = slot.has_value();
        slot.reset();
        return had;
    }
    void clear() { slots_ = {}; }
    std::size_t size() const {
        std::size_t n = 0;
        for (const auto& s : slots_) n += s.has_value();
        return n;
    }
    bool empty() const { return size() == 0; }

    // f(Param, const T&) for each present entry, in parameter order.
    template <class F>
    void forEach(F&& f) const {
        for (std::size_t i = 0; i < kParamCount; ++i)
            if (slots_[i]) f(static_cast<Param>(i), *slots_[i]);
    }

    friend bool operator==(const ParamMap&, const ParamMap&) = default;

private:
    std::array<std::optional<T>, kParamCount> slots_{};
};

} // namespace orvane
