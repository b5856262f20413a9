#include "document/SVGArc.h"

#include "model/Numeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane::SVGLoader {

PointF EllipseArc::at(int k) const {
    const double theta = start + sweep * static_cast<double>(k) / static_cast<double>(steps);
    const double ex = rx * std::cos(theta);
    const double ey = ry * std::sin(theta);
    return {cx + ex * cosPhi - ey * sinPhi, cy + ex * sinPhi + ey * cosPhi};
}

int arcSteps(double sweep) {
    // A sweep computed as a whole half turn may come out a hair above it: that must not
    // cost a step more. A sweep that is not a number gets the fewest steps: the count is
    // in range before it becomes an integer.
    const double steps = std::ceil(std::fabs(sweep) * 32.0 / std::numbers::pi - 1e-3);
    return static_cast<int>(clampTo(steps, 8.0, 64.0));
}

// The conversion from the end-point form follows the SVG implementation notes (F.6.5
// and F.6.6).
std::optional<EllipseArc> arcBetween(PointF from, PointF to, double rxIn, double ryIn, double degrees, bool largeArc,
                                     bool sweep) {
    // An end that overflowed (a relative end added to a far current point) is no curve:
    // the caller's straight line carries the overflow, and the file is refused for it.
    for (const double v : {from.x, from.y, to.x, to.y, rxIn, ryIn, degrees})
        if (!std::isfinite(v)) return std::nullopt;
    if (from == to) return std::nullopt;
    double rx = std::fabs(rxIn);
    double ry = std::fabs(ryIn);
    if (!(rx > 0) || !(ry > 0)) return std::nullopt;
    const double phi = std::fmod(degrees, 360.0) * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    // Halves first: ends far apart keep a finite half chord.
    const double hx = from.x / 2 - to.x / 2;
    const double hy = from.y / 2 - to.y / 2;
    // Worked out in units of the half chord, so that ends and radii of any finite size
    // neither overflow nor underflow on the way; a radius so much larger than the chord
    // that its square overflows even so is a straight line.
    const double unit = std::max(std::fabs(hx), std::fabs(hy));
    if (!(unit > 0)) return std::nullopt;
    const double x1 = (cosPhi * hx + sinPhi * hy) / unit;
    const double y1 = (-sinPhi * hx + cosPhi * hy) / unit;
    const double ratio = rx / ry;
    rx /= unit;
    ry /= unit;

    // Radii that cannot span the chord grow, keeping their ratio, until the chord is a
    // diameter: the x radius that just spans it is `reach` (however small the radii were).
    const double reach = std::hypot(x1, y1 * ratio);
    if (reach > rx) {
        rx = reach;
        ry = reach / ratio;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    const double num = rx2 * ry2 - den;
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
    if (largeArc == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry;
    const double cyp = -coef * ry * x1 / rx;

    EllipseArc arc;
    arc.start = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    const double end = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
    double turn = end - arc.start;
    if (sweep && turn < 0) turn += 2 * std::numbers::pi;
    if (!sweep && turn > 0) turn -= 2 * std::numbers::pi;
    arc.sweep = turn;
    arc.rx = rx * unit;
    arc.ry = ry * unit;
    arc.cosPhi = cosPhi;
    arc.sinPhi = sinPhi;
    for (const double v : {arc.rx, arc.ry, arc.start, arc.sweep})
        if (!std::isfinite(v)) return std::nullopt;
    // A centre beyond what a double holds is kept so: the arc's points are then not
    // finite, and the file is refused for coordinates too large to use.
    arc.cx = (cosPhi * cxp - sinPhi * cyp) * unit + (from.x / 2 + to.x / 2);
    arc.cy = (sinPhi * cxp + cosPhi * cyp) * unit + (from.y / 2 + to.y / 2);
    arc.steps = arcSteps(turn);
    return arc;
}

} // namespace orvane::SVGLoader
