#pragma once
// Elliptical arcs as path data gives them (two end points, two radii, a rotation and the
// large-arc and sweep flags) turned into their centre form and sampled like the curves:
// 16 points per quarter turn, as a cubic gets, and at least 8, as a line gets. Rounded
// rectangle corners are sampled the same way.

#include "document/SVGLoader.h"

#include <optional>

namespace orvane::SVGLoader {

// One arc of an ellipse in centre form: centre, radii, the rotation of the x radius (as
// its cosine and sine), the start angle and the signed sweep (radians), and how many
// steps it is sampled in.
struct EllipseArc {
    double cx = 0, cy = 0;
    double rx = 0, ry = 0;
    double cosPhi = 1, sinPhi = 0;
    double start = 0, sweep = 0;
    int steps = 8;

    // The point after `k` of `steps` steps (k = 0 is the start, k = steps the end).
    PointF at(int k) const;
};

// Steps for an arc that turns `sweep` radians: 16 per quarter turn, 8 to 64 (8 for a
// sweep that is not a number).
int arcSteps(double sweep);

// The arc of path data from `from` to `to` with radii `rx`, `ry` (their signs dropped),
// the x radius turned `degrees`, and the two flags. Radii too small to reach from one end
// to the other are scaled up, keeping their ratio, until they just do. None when the arc
// is no curve: a radius is 0, or so large against the chord that the arc is a straight
// line within a double's precision, or a number is not finite (the caller draws a
// straight line then), or the end points coincide (the caller draws nothing). An arc
// whose centre lies beyond what a double holds keeps that centre, so its points are not
// finite.
std::optional<EllipseArc> arcBetween(PointF from, PointF to, double rx, double ry, double degrees, bool largeArc,
                                     bool sweep);

} // namespace orvane::SVGLoader
