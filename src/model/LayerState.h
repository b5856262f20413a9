#pragma once
// A layer evaluated at one time, and the points computed for it.

#include "Animation.h"
#include "Enums.h"
#include "Geometry.h"
#include "Param.h"

#include <memory>
#include <vector>

namespace orvane {

using PointList = std::vector<Point>;
// Geometry shared between the model and the renderer: immutable, never copied per frame.
using SharedPoints = std::shared_ptr<const PointList>;

inline const SharedPoints& emptyPoints() {
    static const SharedPoints none = std::make_shared<const PointList>();
    return none;
}

struct LayerState {
    ParamMap<double> v; // every numeric parameter when built by LayerModel::state
    LayerMode mode = LayerMode::pen;
    StampShape stampShape = StampShape::ellipse;
    GuideType guideType = GuideType::circle;
    double spin = 1;        // only the sign matters: below 0 reverses the arm's turning
    bool followTangent = false;
    DecayType decayType = DecayType::none;
    SharedPoints pathPoints = emptyPoints(); // unit space
    bool pathClosed = true;
    bool pathSmooth = true;
    RGBA colorA;
    RGBA colorB;

    // The entry of `v`, else the built-in default (0 for the colours).
    double operator[](Param p) const {
        if (const double* x = v.find(p)) return *x;
        return builtInDefault(p).value_or(0.0);
    }
    void set(Param p, double x) { v.set(p, x); }
};

// The computed points of a layer: a pen line (sub 0), or `sub` consecutive points per
// stamp outline, stamp after stamp.
struct Curve {
    SharedPoints pts = emptyPoints();
    int sub = 0;

    std::size_t size() const { return pts->size(); }
};

} // namespace orvane
