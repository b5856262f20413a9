#pragma once
// The path data of SVG shapes ("M10 20 l5 5 a5 5 0 0010 0 z") read into polylines, and the
// number scanning the loader shares: linear in the input whatever it holds, a number that
// does not fit skipped as a whole, arc flags read as single characters, and a budget of
// commands and points shared by every shape of one file.

#include "document/SVGLoader.h"

#include <QStringView>

#include <bit>

#include <optional>
#include <string_view>
#include <vector>

namespace orvane::SVGLoader {

// One unit in the last place below the single-precision value nearest to pi: the angle
// constant circles and rotations use, so both agree.
inline const float kSinglePi = std::bit_cast<float>(0x40490FDAu);

bool isSeparator(QChar c);

// ASCII text of a number as a finite float; `text` holds only what a number may.
std::optional<float> floatFromAscii(std::string_view text);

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
// file asks for more).
std::vector<Polyline> parsePath(QStringView d, Budget& budget);

} // namespace orvane::SVGLoader
