#pragma once
// String forms of the closed sets: every enumeration is stored and written as its
// case name; reading any other string (case-sensitive) gives none.

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

template <class E>
struct EnumNames; // specialise with `static constexpr std::array<std::string_view, N> names`

template <class E>
constexpr std::string_view toString(E e) {
    return EnumNames<E>::names[static_cast<std::size_t>(e)];
}

template <class E>
constexpr std::optional<E> enumFromString(std::string_view s) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) return static_cast<E>(i);
    return std::nullopt;
}

// All cases in declaration order.
template <class E>
constexpr auto allCases() {
    constexpr std::size_t n = EnumNames<E>::names.size();
    std::array<E, n> out{};
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<E>(i);
    return out;
}

#define ORVANE_ENUM_NAMES(Type, ...)                                                  \
    template <>                                                                       \
    struct EnumNames<Type> {                                                          \
        static constexpr std::array names{__VA_ARGS__};                               \
    };

using namespace std::string_view_literals;

// --- Layer enumerations -------------------------------------------------------

// A layer draws a continuous line (pen) or copies of an outline (stamp).
enum class LayerMode { pen, stamp };
ORVANE_ENUM_NAMES(LayerMode, "pen"sv, "stamp"sv)

// What the arm's centre travels around.
enum class GuideType { circle, polygon, path };
ORVANE_ENUM_NAMES(GuideType, "circle"sv, "polygon"sv, "path"sv)

// The outline stamped in stamp mode.
enum class StampShape { ellipse, polygon, star };
ORVANE_ENUM_NAMES(StampShape, "ellipse"sv, "polygon"sv, "star"sv)

// How the decay parameter scales the arm or the stamps along the curve.
enum class DecayType { none, exponential, linear, grow };
ORVANE_ENUM_NAMES(DecayType, "none"sv, "exponential"sv, "linear"sv, "grow"sv)

// How colours A and B colour a line.
enum class ColorMode { solid, linear, radial, rainbow };
ORVANE_ENUM_NAMES(ColorMode, "solid"sv, "linear"sv, "radial"sv, "rainbow"sv)

// --- Animation enumerations ----------------------------------------------------

// Timing of the segment that starts at a key (and of clip spans).
enum class Ease { linear, easeIn, easeOut, easeInOut, hold, custom };
ORVANE_ENUM_NAMES(Ease, "linear"sv, "easeIn"sv, "easeOut"sv, "easeInOut"sv, "hold"sv, "custom"sv)

// The eases offered in menus (custom comes from editing handles).
inline constexpr std::array<Ease, 5> kEasePresets{Ease::linear, Ease::easeIn, Ease::easeOut,
                                                  Ease::easeInOut, Ease::hold};

// What a key track does after its last key.
enum class LoopMode { off, loop, pingPong, continue_ };
ORVANE_ENUM_NAMES(LoopMode, "off"sv, "loop"sv, "pingPong"sv, "continue"sv)

} // namespace orvane
