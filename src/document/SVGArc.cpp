#include "document/SVGArc.h"

#include "model/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvane::SVGLoader {

namespace {

// Beyond the float range the point is infinite, so the shape holding it is left out.
float toFloat(double v) {
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

} // namespace

PointF EllipseArc::at(int k) const {
    const double theta = start + sweep * static_cast<double>(k) / static_cast<double>(steps);
    const double ex = rx * std::cos(theta);
    const double ey = ry * std::sin(theta);
    return {toFloat(cx + ex * cosPhi - ey * sinPhi), toFloat(cy + ex * sinPhi + ey * cosPhi)};
}

int arcSteps(double sweep) {
    // A sweep computed as a whole half turn may come out a hair above it: that must not
    // cost a step more. A sweep that is not a number gets the fewest steps: the count is
    // in range before it becomes an integer.
    const double steps = std::ceil(std::fabs(sweep) * 32.0 / std::numbers::pi - 1e-3);
    return static_cast<int>(clampTo(steps, 8.0, 64.0));
}

// The conversion from the end-point form follows the SVG implementation notes (F.6.5
// and F.6.6), in double precision: single-precision inputs cannot overflow it.
std::optional<EllipseArc> arcBetween(PointF from, PointF to, float rxIn, float ryIn, float degrees, bool largeArc,
                                     bool sweep) {
    // An end beyond single precision (a relative end added to a far current point) is no
    // curve: the caller's straight line carries the overflow, and the shape is left out.
    for (const float v : {from.x, from.y, to.x, to.y, rxIn, ryIn, degrees})
        if (!std::isfinite(v)) return std::nullopt;
    if (from == to) return std::nullopt;
    double rx = std::fabs(static_cast<double>(rxIn));
    double ry = std::fabs(static_cast<double>(ryIn));
    if (!(rx > 0) || !(ry > 0)) return std::nullopt;
    const double phi = std::fmod(static_cast<double>(degrees), 360.0) * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double hx = (static_cast<double>(from.x) - to.x) / 2;
    const double hy = (static_cast<double>(from.y) - to.y) / 2;
    const double x1 = cosPhi * hx + sinPhi * hy;
    const double y1 = -sinPhi * hx + cosPhi * hy;

    // Radii that cannot span the chord grow until the chord is a diameter.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        const double grow = std::sqrt(lambda);
        rx *= grow;
        ry *= grow;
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
    arc.rx = rx;
    arc.ry = ry;
    arc.cosPhi = cosPhi;
    arc.sinPhi = sinPhi;
    arc.cx = cosPhi * cxp - sinPhi * cyp + (static_cast<double>(from.x) + to.x) / 2;
    arc.cy = sinPhi * cxp + cosPhi * cyp + (static_cast<double>(from.y) + to.y) / 2;
    arc.start = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    const double end = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
    double turn = end - arc.start;
    if (sweep && turn < 0) turn += 2 * std::numbers::pi;
    if (!sweep && turn > 0) turn -= 2 * std::numbers::pi;
    arc.sweep = turn;
    for (const double v : {arc.cx, arc.cy, arc.rx, arc.ry, arc.start, arc.sweep})
        if (!std::isfinite(v)) return std::nullopt;
    arc.steps = arcSteps(turn);
    return arc;
}

} // namespace orvane::SVGLoader
