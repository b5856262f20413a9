#pragma once
// Placing points: a layer's curve into art space (LayerXf), art space onto the drawing
// surface (ViewMap), and cutting a drawn index range at stamp-outline boundaries (runs).

#include "model/Geometry.h"
#include "model/LayerState.h"

#include <utility>
#include <vector>

namespace orvane {

// Art space onto a surface: (x, y) lands at (cx + k·x, cy + k·y).
struct ViewMap {
    double k = 1;  // surface units per art unit
    double cx = 0; // surface position of the art origin
    double cy = 0;

    // 1080 art units on the shorter side, origin at the centre.
    static ViewMap forSurface(double w, double h);

    Point apply(Point art) const { return {cx + k * art.x, cy + k * art.y}; }

    friend bool operator==(const ViewMap&, const ViewMap&) = default;
};

// One layer's placement of its curve in art space: scale, rotation, translation.
struct LayerXf {
    double sc = 1; // scale factor
    double co = 1; // cosine of the rotation
    double si = 0; // sine of the rotation
    double px = 0; // translation in art units
    double py = 0;

    LayerXf() = default;
    // From the layer's scale (per cent, 100 when absent), rotation (degrees, 0 when
    // absent) and position (0 when absent).
    explicit LayerXf(const LayerState& s);

    // Curve point to art point.
    Point apply(double x, double y) const {
        return {sc * (x * co - y * si) + px, sc * (x * si + y * co) + py};
    }
    Point apply(Point p) const { return apply(p.x, p.y); }

    // Art point back to curve space; a scale smaller than 1e-6 in size divides by +1e-6.
    Point invert(double x, double y) const;
    Point invert(Point p) const { return invert(p.x, p.y); }
};

// The drawn index range a..b cut into pieces that never cross a boundary between stamp
// outlines of `sub` points each. sub <= 0 gives (a, b) as is; an empty range gives none.
std::vector<std::pair<int, int>> runs(int a, int b, int sub);

} // namespace orvane
