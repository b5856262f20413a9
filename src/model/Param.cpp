/*
 * Holds the table behind the labels, ranges, limits and defaults that Param.h's inline helpers
 * read through paramInfo, and derives the list of numeric parameters from the enum.
 */
#include "Param.h"

namespace orvane {

namespace {

// Looked up by the enum's numeric value, so the rows must stand in the order of Param. A swapped
// row still compiles and gives a parameter its neighbour's limits; a missing one leaves an empty
// last row.
constexpr std::array<ParamInfo, kParamCount> kTable{{
    {"X", "X", {-540, 540}, {-5000, 5000}, true, 0},
    {"Y", "Y", {-540, 540}, {-5000, 5000}, true, 0},
    {"Scale %", "Scale %", {1, 300}, {0, 3000}, true, 100},
    {"Rotation", "Rotation", {-180, 180}, {-36000, 36000}, true, 0},
    {"Opacity %", "Opacity %", {0, 100}, {0, 100}, true, 100},
    {"Radius", "Radius", {20, 600}, {1, 3000}, true, 200},
    {"Sides", "Sides", {3, 16}, {3, 16}, false, 5},
    {"R0", "Size", {0, 400}, {0, 3000}, true, 80},
    {"Freq", "Turns", {0, 60}, {0, 500}, true, 7},
    {"Phase", "Angle", {0, 360}, {-36000, 36000}, true, 0},
    {"Count", "Count", {2, 300}, {1, 1500}, true, 60},
    {"Points", "Points", {3, 12}, {3, 12}, false, 4},
    {"Squash", "Squash", {0.05, 1}, {0.05, 1}, true, 0.45},
    {"Amount", "Amount", {0, 6}, {0, 6}, true, 0},
    {"Osc depth", "Osc depth", {0, 1}, {0, 1}, true, 0},
    {"Osc freq", "Osc freq", {0, 40}, {0, 40}, true, 0},
    {"Width", "Width", {0.5, 12}, {0.1, 100}, true, 3},
    {"Loops", "Trips", {0.1, 48}, {0.01, 200}, true, 1},
    {"Samples", "Samples", {30, 2000}, {30, 2000}, false, 360},
    {"Head size", "Head size", {4, 60}, {1, 200}, true, 14},
    {"Trail %", "Trail %", {2, 40}, {1, 100}, true, 12},
    {"Color A", "Color A", {0, 1}, {0, 1}, true, 0},
    {"Color B", "Color B", {0, 1}, {0, 1}, true, 0},
}};

} // namespace

const ParamInfo& paramInfo(Param p) { return kTable[index(p)]; }

std::string_view paramLabel(Param p, LayerMode mode) {
    const ParamInfo& info = paramInfo(p);
    return mode == LayerMode::stamp ? info.stampLabel : info.penLabel;
}

const std::array<Param, kNumericParamCount>& numericParams() {
    // Built on the first call and shared afterwards. `out` has room for exactly the non-colour
    // parameters, so adding one means raising kNumericParamCount too, or the write below runs past
    // the end.
    static const auto list = [] {
        std::array<Param, kNumericParamCount> out{};
        std::size_t n = 0;
        for (Param p : allCases<Param>())
            if (!isColor(p)) out[n++] = p;
        return out;
    }();
    return list;
}

} // namespace orvane
