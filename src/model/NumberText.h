#pragma once
// Numbers written as text in the C locale's notation (a full stop as the decimal mark,
// exponents allowed), as the command line and SVG files give them: one rule for what
// counts as a number's text.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace orvane {

// `text` without a plus sign before the number, which std::from_chars does not take. Only
// a plus followed by the number itself goes: "+-3" and "++3" keep theirs, and so never
// read as a number.
std::string_view withoutPlusSign(std::string_view text);

// The whole of `text` as one number of type T (an optional sign, then the number, nothing
// before or after it); none otherwise, or when it does not fit T. For floating-point
// types "inf", "infinity" and "nan" (any case) are numbers too: callers that take only
// finite values say so.
template <class T>
std::optional<T> numberFromText(std::string_view text) {
    text = withoutPlusSign(text);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace orvane
