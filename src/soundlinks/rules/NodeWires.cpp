/*
 * Turns a finished layout into curves and answers where the pointer hits. Links are joined to the
 * layout's band and target ports, and each pair becomes a cubic that leaves and arrives
 * horizontally. Picking measures the pointer against sampled points of those curves, while
 * dropping measures it against row ports. The layout's lookups must be filled before link wires
 * are built, since a port that is not found means no wire. Both searches keep the nearest hit so
 * far and replace it only on a strictly smaller distance, so earlier entries win ties.
 */
#include "NodeWires.h"

#include "model/ProjectModel.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace orvane::nodes {

namespace {

constexpr double kDropRadius = 16;
constexpr double kDropSlackLeft = 10;

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance from a point to a box, 0 inside it.
double distanceToBox(const Rect& r, Point p) {
    // Past one side, that side's gap is positive; between the sides both are negative and the 0
    // wins. A point 3 left of and 4 above the box is 5 away.
    const double dx = std::max({r.x - p.x, 0.0, p.x - (r.x + r.width)});
    const double dy = std::max({r.y - p.y, 0.0, p.y - (r.y + r.height)});
    return std::hypot(dx, dy);
}

} // namespace

Point Cubic::at(double t) const {
    const double u = 1 - t;
    // The four weights add up to 1, and at t = 0 or t = 1 only the matching end point has any
    // weight.
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p1.x, b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p1.y};
}

Rect Cubic::hull() const {
    // For t in 0...1 a cubic stays within the convex hull of its four points, so their extremes
    // bound it without solving for the curve's own.
    const double x0 = std::min({p0.x, c1.x, c2.x, p1.x}), x1 = std::max({p0.x, c1.x, c2.x, p1.x});
    const double y0 = std::min({p0.y, c1.y, c2.y, p1.y}), y1 = std::max({p0.y, c1.y, c2.y, p1.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

Cubic Cubic::part(double t0, double t1) const {
    const auto lerp = [](Point a, Point b, double t) { return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    // De Casteljau at t1 keeps the first piece, then at t0 / t1 of it keeps the second.
    const auto head = [&lerp](const Cubic& c, double t) {
        const Point ab = lerp(c.p0, c.c1, t), bc = lerp(c.c1, c.c2, t), cd = lerp(c.c2, c.p1, t);
        const Point abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
        return Cubic{c.p0, ab, abc, lerp(abc, bcd, t)};
    };
    const auto tail = [&lerp](const Cubic& c, double t) {
        const Point ab = lerp(c.p0, c.c1, t), bc = lerp(c.c1, c.c2, t), cd = lerp(c.c2, c.p1, t);
        const Point abc = lerp(ab, bc, t), bcd = lerp(bc, cd, t);
        return Cubic{lerp(abc, bcd, t), bcd, cd, c.p1};
    };
    // Returning a single point here also keeps the division by t1 below from dividing by zero.
    if (t1 <= 0) return {p0, p0, p0, p0};
    const Cubic first = t1 >= 1 ? *this : head(*this, t1);
    // Cutting at t1 stretches the first piece to its own 0...1, so t0 must be rescaled: for 0.25
    // to 0.5 the head is cut at 0.5 and its tail at 0.25 / 0.5 = 0.5.
    return t0 <= 0 ? first : tail(first, std::min(t0 / t1, 1.0));
}

Cubic wireCurve(Point p0, Point p1) {
    // The minimum keeps short wires curved: from x 498 to x 536 half the gap is 19, so 40 is used
    // and the control points lie at 538 and 496. The absolute value makes a wire to a card on the
    // left still leave rightwards.
    const double d = std::max(std::abs(p1.x - p0.x) * 0.5, 40.0);
    return {p0, {p0.x + d, p0.y}, {p1.x - d, p1.y}, p1};
}

std::vector<LinkWire> linkWires(const ProjectModel& project, const Layout& layout) {
    QHash<QUuid, std::size_t> bandIndex;
    const auto& bands = project.bands();
    // The first band with an id wins, as in bandColorIndex, so a wire's index leads to the same
    // colour as its card.
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (!bandIndex.contains(bands[i].id)) bandIndex.insert(bands[i].id, i);

    std::vector<LinkWire> out;
    for (const AudioLink& l : project.links()) {
        const auto band = bandIndex.constFind(l.band);
        // The project and the layout are checked separately, so a link is skipped if its band is
        // missing from either.
        if (band == bandIndex.constEnd()) continue;
        const auto from = layout.bandOut(l.band);
        if (!from) continue;
        const auto target = l.target();
        if (!target) continue;
        const auto to = layout.port(*target);
        if (!to) continue;
        out.push_back({l.id, l.band, *band, wireCurve(*from, *to)});
    }
    return out;
}

// The result runs parallel to the layout's bands. Each wire ends on the card's left edge at the
// middle of its header, 13 points below the top.
std::vector<Cubic> feedWires(const Layout& layout) {
    std::vector<Cubic> out;
    out.reserve(layout.bands.size());
    for (const BandPlace& b : layout.bands)
        out.push_back(wireCurve(layout.soundOut(), {b.origin.x, b.origin.y + kHeaderHeight / 2}));
    return out;
}

std::optional<QUuid> nearestLink(const std::vector<LinkWire>& wires, Point at) {
    std::optional<QUuid> best;
    // Starting at the pick limit makes it exclusive: a wire exactly 7 points away is not picked.
    double bestDistance = kPickDistance;
    for (const LinkWire& w : wires) {
        // Every sample lies in the hull's box (to rounding): a box clearly farther away
        // than the best so far holds no sample that could win, so it is not sampled.
        if (!(distanceToBox(w.curve.hull(), at) < bestDistance + 1e-6)) continue;
        for (int i = 0; i < kWireSamples; ++i) {
            const double d = distance(w.curve.sample(i), at);
            if (d < bestDistance) {
                best = w.link;
                bestDistance = d;
            }
        }
    }
    return best;
}

std::optional<QUuid> nearestLink(const ProjectModel& project, const Layout& layout, Point at) {
    return nearestLink(linkWires(project, layout), at);
}

std::optional<DropHit> dropTarget(const Layout& layout, Point at) {
    std::optional<DropHit> best;
    for (std::size_t c = 0; c < layout.targets.size(); ++c) {
        const Target& card = layout.targets[c];
        // Without this, the last-row index below would wrap around, as the size is unsigned.
        if (card.rows.empty()) continue;
        // Rows can only be hit from this band of the card's left edge and rows.
        const double top = card.rowPort(0).y - kDropRadius;
        const double bottom = card.rowPort(card.rows.size() - 1).y + kDropRadius;
        // The 16-point margin also covers the row test, which reaches 10 points left and 9 up or
        // down, so this early exit loses no hit.
        if (!(at.y > top && at.y < bottom && at.x > card.origin.x - kDropRadius &&
              at.x <= card.origin.x + kTargetCardWidth))
            continue;
        for (std::size_t i = 0; i < card.rows.size(); ++i) {
            const Point port = card.rowPort(i);
            const double d = distance(port, at);
            // This lets a drop far from the port count: 150 points across the card, at the row's
            // middle, is a hit with distance 150.
            const bool onRow = card.origin.x - kDropSlackLeft <= at.x && at.x <= card.origin.x + kTargetCardWidth &&
                               std::abs(at.y - port.y) < kRowHeight / 2;
            if (!(d < kDropRadius || onRow)) continue;
            // Distance to the port decides even between overlapping cards, so a port 12 points
            // away beats a row whose port is 150 away.
            if (!best || d < best->distance) best = DropHit{c, i, card.rows[i].target, d};
        }
    }
    return best;
}

} // namespace orvane::nodes
