/*
 * Judges a number's text from its characters alone, with no conversion: one function drops a
 * leading plus, the other places the first non-zero digit against the decimal point.
 */
#include "model/NumberText.h"

#include <algorithm>

namespace orvane {

std::string_view withoutPlusSign(std::string_view text) {
    if (text.size() >= 2 && text[0] == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

bool decimalBelowOne(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    long long magnitude = 0; // decimal exponent of the first non-zero digit
    bool found = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (found) ++magnitude;
        else if (text[i] != '0') found = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        long long place = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            --place;
            if (!found && text[i] != '0') {
                found = true;
                magnitude = place;
            }
        }
    }
    if (!found) return true; // zero
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // The cap keeps a long run of exponent digits from overflowing; the sign is applied
        // afterwards.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    // "0.05e2" has magnitude -2 and exponent 2, sum 0, so it is not below 1; "12e-2" gives 1 - 2 =
    // -1, so it is.
    return magnitude + exponent < 0;
}

} // namespace orvane
