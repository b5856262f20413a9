#pragma once
// The wires of the node editor: the curve a wire follows, which links have a wire and
// where, which wire a click picks, and which parameter row a released link drag lands
// on. Pure: no widgets.

#include "NodeLayout.h"

#include <QUuid>

#include <cstddef>
#include <optional>
#include <vector>

namespace orvane {
class ProjectModel;
}

namespace orvane::nodes {

// Distance in points within which a click picks a wire.
inline constexpr double kPickDistance = 7;
// Points sampled along a wire when picking: t = i / 40 for i = 0...40.
inline constexpr int kWireSamples = 41;

// One cubic segment that leaves p0 and enters p1 horizontally.
struct Cubic {
    Point p0, c1, c2, p1;
    Point at(double t) const;
    // Sample i of kWireSamples.
    Point sample(int i) const { return at(static_cast<double>(i) / (kWireSamples - 1)); }
    // The box of the four points, which holds the whole curve.
    Rect hull() const;
    // The same curve between parameters t0 and t1 (0 <= t0 <= t1 <= 1), as a cubic.
    Cubic part(double t0, double t1) const;
};

// The wire from p0 to p1: control points pushed out by max(|dx| / 2, 40).
Cubic wireCurve(Point p0, Point p1);

// A link that has a wire: its band card and its target row are both in the layout.
struct LinkWire {
    QUuid link;
    QUuid band;
    std::size_t bandIndex = 0; // index of the band in ProjectModel::bands()
    Cubic curve;
};

// The wires of the project's links, in link order; links without a band card, a
// decodable target or a row showing it have none.
std::vector<LinkWire> linkWires(const ProjectModel& project, const Layout& layout);

// The dashed feed wires from the sound card to every band card, in band order.
std::vector<Cubic> feedWires(const Layout& layout);

// The link whose wire passes nearest the point, within kPickDistance; measured to the
// sample points only. On equal distances the earlier sample and the earlier link win.
std::optional<QUuid> nearestLink(const std::vector<LinkWire>& wires, Point at);
std::optional<QUuid> nearestLink(const ProjectModel& project, const Layout& layout, Point at);

// The row a link drag released at `at` lands on.
struct DropHit {
    std::size_t card = 0; // index into Layout::targets
    std::size_t row = 0;
    LinkTarget target;
    double distance = 0;  // from the row's port
};

// A row is hit within 16 points of its port, or anywhere across its card's width (with
// 10 points of slack left of the port) less than 9 points above or below its middle;
// the nearest port wins, the first in card order on a tie.
std::optional<DropHit> dropTarget(const Layout& layout, Point at);

} // namespace orvane::nodes
