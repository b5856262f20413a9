#pragma once
// Keyframes and their timing: eases, custom Bezier timing, loop modes, colours, and
// the pure functions that turn a sorted key track and a time into a value.

#include "Enums.h"
#include "Param.h"

#include <QUuid>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace orvane {

// A colour: four doubles 0...1 in sRGB. Never passed through QColor inside the model,
// whose 16-bit channels would drift.
struct RGBA {
    double r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// The eased value of a fraction (clamped to 0...1). `custom` is linear here: the
// custom curve applies only through Keyframe::shape.
double easeApply(Ease e, double x);

// The fraction whose eased value is y: 40 bisection steps (exact for linear/custom).
double easeInverse(Ease e, double y);

// The handle numbers (x1, y1, x2, y2) that draw an ease in the curves editor.
std::array<double, 4> easeBezier(Ease e);

inline constexpr std::array<double, 4> kStraightHandles{1.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};

// A cubic timing curve from (0, 0) to (1, 1) with inner control points (x1, y1) and
// (x2, y2); x1 and x2 lie in 0...1, y1 and y2 may overshoot.
struct Bezier {
    double x1 = kStraightHandles[0], y1 = kStraightHandles[1];
    double x2 = kStraightHandles[2], y2 = kStraightHandles[3];

    // Any list that does not hold exactly four numbers gives the straight default.
    static Bezier fromList(std::span<const double> h);
    double yAtX(double x) const;
};

struct Keyframe {
    QUuid id;
    double time = 0;
    double value = 0;
    Ease ease = Ease::linear;
    std::optional<RGBA> rgba;               // colour keys only
    std::optional<std::vector<double>> bez; // custom handles, kept as stored

    // Eased fraction of the segment that starts at this key.
    double shape(double fraction) const;
    // Always four numbers: a stored `bez` of any other length reads as straight handles.
    std::array<double, 4> handles() const;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

using KeyTrack = std::vector<Keyframe>;

// The time a track is evaluated at, after the loop mode wraps times past the last key.
double loopedTime(std::span<const Keyframe> keys, LoopMode mode, double t);

// The track's value at t; none for an empty track.
std::optional<double> interpolate(std::span<const Keyframe> keys, double t, LoopMode mode);

// The track's colour at t; none when empty or when a bracketing key has no colour.
std::optional<RGBA> interpolateColor(std::span<const Keyframe> keys, double t, LoopMode mode);

} // namespace orvane
