#pragma once
// Wires stroked straight into an image's pixels: thick antialiased polylines with flat
// ends, optionally dashed, written without QPainter.
//
// Why not QPainter: Qt 6.4's raster engine hands every fill of 96 spans or more to the
// global thread pool and waits for it. A wire glow is such a fill, so each played frame
// woke pool threads two dozen times; on a loaded machine those waits, not the drawing,
// were the frame's cost. Coverage here is worked out from the distance to the wire, one
// pass serving all the strokes of a wire (its glow and its core).

#include "NodeWires.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace orvane::nodes {

// A wire flattened to a polyline that keeps within a tenth of a point of the curve, with
// the arc length at every point and the box holding it.
struct Polyline {
    std::vector<Point> points;
    std::vector<double> arc;
    Rect bounds;
};
Polyline flatten(const Cubic& c);

// One stroke of a wire: premultiplied colour, width, and a dash pattern (none when `on`
// is 0), all in the image's pixels.
struct WireStroke {
    float r = 0, g = 0, b = 0, a = 0; // premultiplied, 0...1
    double width = 1;
    double on = 0, off = 0;
};
WireStroke wireStroke(double r, double g, double b, double opacity, double width, double on = 0, double off = 0);

// Reused between wires so a frame allocates nothing once warm.
struct RasterScratch {
    std::vector<float> distance, arc, end;
};

// Strokes the polyline (in the image's pixel space) into an ARGB32 premultiplied image,
// touching only pixels inside `clip`; the strokes are laid one over the other, in order.
void strokeWire(QImage& image, const QRect& clip, const Polyline& line, const std::vector<WireStroke>& strokes,
                RasterScratch& scratch);

// The polyline moved and scaled into an image's pixel space: pixel (0, 0) of the image
// covers `origin`, `scale` pixels per point.
Polyline toPixels(const Polyline& line, Point origin, double scale);

} // namespace orvane::nodes
