#pragma once
// The path data of SVG shapes ("M10 20 l5 5 a5 5 0 0010 0 z") read into polylines, and the
// number reading the loader shares: linear in the input whatever it holds, text that is
// no number skipped as a whole, a number too large to use told, arc flags read as single
// characters, and a budget of commands and points shared by every shape of one file.

#include "document/SVGLoader.h"

#include <QStringView>

#include <bit>

#include <optional>
#include <string_view>
#include <vector>

namespace orvane::SVGLoader {

// One unit in the last place below the single-precision value nearest to pi: the angle
// constant circles and rotations use, so both agree.
inline const double kSinglePi = static_cast<double>(std::bit_cast<float>(0x40490FDAu));

bool isSeparator(QChar c);

// ASCII text of a decimal number (digits, a point, an exponent and signs only: no "inf"
// or "nan") as a double, by the one rule of model/NumberText; none for text that is no
// number. A number too large for a double reads as an infinity of its sign: a coordinate
// too large to use. One too small reads as a zero of its sign.
std::optional<double> numberFromAscii(std::string_view text);

// What one file may still produce; shared by every shape of the file.
struct Budget {
    std::size_t points = kMaxPoints;
    std::size_t commands = kMaxPathCommands;
    bool exceeded = false;

    bool takePoints(std::size_t n) {
        if (exceeded || n > points) {
            exceeded = true;
            return false;
        }
        points -= n;
        return true;
    }
    bool takeCommand() {
        if (exceeded || commands == 0) {
            exceeded = true;
            return false;
        }
        --commands;
        return true;
    }
};

// The polylines of one path's data, within `budget` (which is marked exceeded when the
// file asks for more). `tooLarge` is set when the data holds a number too large to use,
// whether or not it reaches a point.
std::vector<Polyline> parsePath(QStringView d, Budget& budget, bool& tooLarge);

} // namespace orvane::SVGLoader
