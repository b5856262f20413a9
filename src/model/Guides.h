#pragma once
// Guides sampled by arc length, stamp outlines, and two small utilities.

#include "Enums.h"
#include "Geometry.h"

#include <memory>
#include <span>
#include <vector>

namespace orvane {

// A guide the arm's centre travels around, sampled by arc length. Positions repeat
// with period 1; u = 0 is the start. An open guide is travelled there and back by the
// generators.
class Guide {
public:
    struct Sample {
        Point point;
        Point tangent; // unit vector along the travel; zero on a zero-length segment
    };

    static Guide circle(double cx, double cy, double r);
    // A polyline of at least two points walked by arc length.
    static Guide polyline(std::vector<Point> points, bool closed);

    double length() const { return length_; }
    bool closed() const { return closed_; }
    Sample sample(double u) const;

private:
    Guide() = default;
    bool isCircle_ = false;
    bool closed_ = true;
    double length_ = 0;
    double cx_ = 0, cy_ = 0, r_ = 0;
    std::vector<Point> pts_;
    std::vector<double> cum_; // cumulative lengths, cum_[0] = 0
};

Guide circleGuide(double cx, double cy, double r);
Guide buildArcGuide(std::vector<Point> points, bool closed);
// The layer's unit path scaled by the guide radius, smoothed and closed as asked;
// fewer than two points give the circle of that radius.
Guide pathGuide(std::span<const Point> unit, bool closed, bool smooth, double radius);

// Uniform Catmull-Rom through the points, `steps` points per segment.
std::vector<Point> catmullRom(std::span<const Point> points, bool closed, int steps);

// A stamp outline of radius 1 around (0, 0), y squashed by aspect.
std::vector<Point> stampOutline(StampShape shape, int sides, double aspect);

// Greatest common divisor of |a| and |b|; never 0.
long long gcdInt(long long a, long long b);

// The smallest rectangle holding every point; the zero rectangle for none.
Rect orvanBounds(std::span<const Point> points);

} // namespace orvane
