#pragma once
// Numbers written as text in the C locale's notation (a full stop as the decimal mark,
// exponents allowed), as the command line and SVG files give them: one rule for what
// counts as a number's text.

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace orvane {

// `text` without a plus sign before the number, which std::from_chars does not take. Only
// a plus followed by the number itself goes: "+-3" and "++3" keep theirs, and so never
// read as a number.
std::string_view withoutPlusSign(std::string_view text);

// Whether a decimal number's text (an optional sign, digits with at most one point, an
// optional exponent) stands for a value below 1 in magnitude, judged from its digits and
// exponent alone, so it holds for numbers beyond what any floating-point type holds.
bool decimalBelowOne(std::string_view text);

// The whole of `text` as one number of type T (an optional sign, then the number, nothing
// before or after it); none otherwise. For floating-point types "inf", "infinity" and
// "nan" (any case) are numbers too, and a number beyond the type's range reads as the
// nearest value would round: an infinity of its sign when too large, a zero of its sign
// when too small. Callers that take only finite values say so. An integer that does not
// fit T is none.
template <class T>
std::optional<T> numberFromText(std::string_view text) {
    text = withoutPlusSign(text);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (stop != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (error == std::errc::result_out_of_range) {
            const bool negative = text.front() == '-';
            if (decimalBelowOne(text)) return negative ? -T(0) : T(0);
            return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        }
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

} // namespace orvane
