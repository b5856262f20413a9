#pragma once
// Small numeric rules shared by every layer: rounding, clamping and saturating
// conversions. Kept literal because later checks compare exact doubles.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace orvane {

// Nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
inline double roundHalfAway(double x) { return std::round(x); }

// Fraction clamp: anything not >= 0 (NaN included) becomes 0, anything not below 1 becomes 1.
inline double clamp01(double x) {
    const double lo = x >= 0 ? x : 0.0;
    return lo < 1 ? lo : 1.0;
}

// Clamp to a closed range: v when lo <= v, else lo (so NaN becomes lo); then capped at hi.
inline double clampTo(double v, double lo, double hi) {
    const double a = lo <= v ? v : lo;
    return a < hi ? a : hi;
}

// Times kept not below 0: negative and NaN become 0.
inline double nonNegativeTime(double t) { return t >= 0 ? t : 0.0; }

// Double to integer that never overflows: NaN gives `nanValue`, values beyond the
// type's range give its nearest end; otherwise truncation toward zero.
template <class Int = std::int64_t>
constexpr Int saturatingTrunc(double x, Int nanValue = 0) {
    static_assert(std::is_integral_v<Int>);
    if (std::isnan(x)) return nanValue;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    // The largest double below 2^(bits): max() itself is not representable for 64 bits.
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (x <= lo) return std::numeric_limits<Int>::min();
    if (x >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(x);
}

// Rounded (halves away from zero) then converted with saturation.
template <class Int = std::int64_t>
Int saturatingRound(double x, Int nanValue = 0) {
    return saturatingTrunc<Int>(roundHalfAway(x), nanValue);
}

// Double-to-double with -0 read as 0, so hashes of equal geometry agree.
inline double positiveZero(double x) { return x == 0 ? 0.0 : x; }

} // namespace orvane
