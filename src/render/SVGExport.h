#pragma once
// SVG export of the lines: one group per visible layer, the curve mapped into canvas
// pixels, reduced (0.1 pixel) and written with at most two decimals. Colours are those
// of the clean look; no screen effect reaches the file.
//
// Layer names are written with XML's special characters escaped and the control
// characters XML cannot hold (all but tab and line breaks) removed; a number that is
// not finite is written as 0, so the document is always well-formed.

#include "model/Animation.h"
#include "model/Geometry.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane {

class ProjectModel;

// The application's version text, named in the document's comment.
inline constexpr const char* kOrvaneVersion = "1.0.0";

namespace SVGExport {

struct Options {
    bool wholeLine = true;          // each layer's whole curve; false: only what is drawn at the time
    bool includeBackground = false; // a rectangle in the background colour behind the layers
};

// The document of the project's lines at `time` (seconds). Never fails.
QString make(ProjectModel& project, double time, const Options& options);

// Ramer-Douglas-Peucker reduction: the points farther than `tolerance` from the chord
// of their span stay, with both ends of the list.
std::vector<Point> simplify(std::span<const Point> points, double tolerance);

// Path data of points already in canvas pixels: "M10 20L30.5 40", "Z" at the end when
// closed; reduced at 0.1 pixel first; empty for no points.
std::string pathData(std::span<const Point> points, bool closed);

// A number with at most two decimals: 4, -12, 0.5, 12.35, 1.05; -0 prints 0.
std::string num(double x);

// The group id of a layer: "layer", its number from 1 and a hyphen with the lower-cased
// name where every run of characters that are neither letters nor numbers is one hyphen
// (trimmed at both ends), when anything of the name remains.
QString ident(const QString& name, int index);

// #rrggbb of the colour's red, green and blue (alpha is not written).
std::string hex(const RGBA& color);

// Builds the document of the project at its playhead and writes it to `path` as UTF-8,
// atomically. On failure sets the project's exportError to "Could not save the SVG: "
// and the reason (naming the file), and returns false. A file written whose folder could
// not be synced is saved (true), and exportError says so.
bool save(ProjectModel& project, const QString& path, const Options& options);

} // namespace SVGExport
} // namespace orvane
