/*
 * Builds guides either as an exact circle or as a polyline with cumulative lengths, and samples
 * both by a fraction u of their length. A unit path is scaled, optionally smoothed by catmullRom,
 * closed by repeating its first point and then handed to the polyline form. The stamp outlines,
 * the divisor and the bounding box are free functions that share no state with the guides.
 */
#include "Guides.h"

#include "Numeric.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <numbers>

namespace orvane {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
}

Guide Guide::circle(double cx, double cy, double r) {
    Guide g;
    g.isCircle_ = true;
    g.closed_ = true;
    g.length_ = kTwoPi * r;
    g.cx_ = cx;
    g.cy_ = cy;
    g.r_ = r;
    return g;
}

Guide Guide::polyline(std::vector<Point> points, bool closed) {
    Guide g;
    g.closed_ = closed;
    g.pts_ = std::move(points);
    g.cum_.resize(g.pts_.size());
    double c = 0;
    for (std::size_t k = 0; k < g.pts_.size(); ++k) {
        if (k > 0) c += std::hypot(g.pts_[k].x - g.pts_[k - 1].x, g.pts_[k].y - g.pts_[k - 1].y);
        g.cum_[k] = c;
    }
    // Coincident or missing points add up to 0; the floor keeps a polyline's length positive.
    g.length_ = std::max(c, 1e-9);
    return g;
}

Guide::Sample Guide::sample(double u) const {
    if (isCircle_) {
        // Only the fractional part of u counts, negative values included: -0.25 and 0.75 give the
        // same angle.
        const double theta = kTwoPi * (u - std::floor(u));
        const double c = std::cos(theta), s = std::sin(theta);
        return {{cx_ + r_ * c, cy_ + r_ * s}, {-s, c}};
    }
    if (pts_.size() < 2) {
        const Point p = pts_.empty() ? Point{} : pts_.front();
        return {p, {0, 0}};
    }
    // u = 1 wraps to 0, so on an open guide it gives the first point, not the last.
    const double d = clamp01(u - std::floor(u)) * length_;
    const std::size_t n = pts_.size() - 1;
    std::size_t lo = 0, hi = n;
    // Finds the first point whose cumulative length is at least d. With cum_ 0, 3, 7 and d = 5
    // that is index 2, so the segment runs from point 1 to point 2 and f is (5 - 3) / 4 = 0.5.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (d > cum_[mid])
            lo = mid + 1;
        else
            hi = mid;
    }
    // d = 0 finds index 0, which has no segment before it, so the clamp picks the first segment.
    const std::size_t k = std::clamp<std::size_t>(lo, 1, n);
    const Point a = pts_[k - 1], b = pts_[k];
    const double f = (d - cum_[k - 1]) / std::max(cum_[k] - cum_[k - 1], 1e-9);
    const Point delta = b - a;
    const double len = std::hypot(delta.x, delta.y);
    const double inv = std::max(len, 1e-9);
    return {a + delta * f, {delta.x / inv, delta.y / inv}};
}

Guide circleGuide(double cx, double cy, double r) { return Guide::circle(cx, cy, r); }

Guide buildArcGuide(std::vector<Point> points, bool closed) {
    return Guide::polyline(std::move(points), closed);
}

Guide pathGuide(std::span<const Point> unit, bool closed, bool smooth, double radius) {
    if (unit.size() < 2) return circleGuide(0, 0, radius);
    std::vector<Point> pts;
    pts.reserve(unit.size() + 1);
    for (const Point& p : unit) pts.push_back({p.x * radius, p.y * radius});
    // Smoothing must come before the closing point is added: catmullRom wraps a closed path
    // itself, and a repeated first point would give it a segment of no length.
    if (smooth && pts.size() >= 3) pts = catmullRom(pts, closed, 12);
    if (closed) pts.push_back(pts.front());
    return buildArcGuide(std::move(pts), closed);
}

std::vector<Point> catmullRom(std::span<const Point> points, bool closed, int steps) {
    const long long n = static_cast<long long>(points.size());
    if (n == 0 || steps <= 0) return {points.begin(), points.end()};
    const long long segments = closed ? n : n - 1;
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(std::max<long long>(segments, 0) * steps + 1));
    // Neighbours past the ends: a closed path wraps, index -1 becoming n - 1, while an open one
    // repeats its end point.
    const auto at = [&](long long i) -> const Point& {
        if (closed) return points[static_cast<std::size_t>(((i % n) + n) % n)];
        return points[static_cast<std::size_t>(std::clamp<long long>(i, 0, n - 1))];
    };
    for (long long i = 0; i < segments; ++i) {
        const Point p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // Each segment emits its start but not its end, which the next one emits at w = 0. A
        // closed path of 4 points at 12 steps gives 48 points, the first not repeated.
        for (int j = 0; j < steps; ++j) {
            const double w = static_cast<double>(j) / steps;
            const double w2 = w * w, w3 = w2 * w;
            const auto axis = [&](double a0, double a1, double a2, double a3) {
                return 0.5 * (2 * a1 + w * (a2 - a0) + w2 * (2 * a0 - 5 * a1 + 4 * a2 - a3) +
                              w3 * (3 * a1 - a0 - 3 * a2 + a3));
            };
            out.push_back({axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    // The last point of an open path starts no segment, so the loop has not emitted it.
    if (!closed) out.push_back(points.back());
    return out;
}

std::vector<Point> stampOutline(StampShape shape, int sides, double aspect) {
    std::vector<Point> out;
    if (shape == StampShape::ellipse) {
        out.reserve(49);
        out.push_back({1, 0});
        for (int k = 1; k <= 48; ++k) {
            const double b = kTwoPi * k / 48;
            out.push_back({std::cos(b), aspect * std::sin(b)});
        }
        return out;
    }
    const int base = std::max(3, sides);
    const int corners = shape == StampShape::star ? 2 * base : base;
    std::vector<Point> c(static_cast<std::size_t>(corners));
    for (int j = 0; j < corners; ++j) {
        // The quarter turn puts corner 0 at (0, -aspect).
        const double a = kTwoPi * j / corners - std::numbers::pi / 2;
        const double rho = (shape == StampShape::star && j % 2 == 1) ? 0.45 : 1.0;
        c[static_cast<std::size_t>(j)] = {rho * std::cos(a), aspect * rho * std::sin(a)};
    }
    // Edges are divided to keep the outline near 48 points: 5 corners get 9 points each, 45 in
    // all. From 25 corners on the division would give 1, so 2 is used.
    const int m = corners < 25 ? 48 / corners : 2;
    out.reserve(static_cast<std::size_t>(corners * m + 1));
    for (int j = 0; j < corners; ++j) {
        const Point a = c[static_cast<std::size_t>(j)];
        const Point b = c[static_cast<std::size_t>((j + 1) % corners)];
        for (int k = 0; k < m; ++k) out.push_back(a + (b - a) * (static_cast<double>(k) / m));
    }
    out.push_back(c.front());
    return out;
}

long long gcdInt(long long a, long long b) {
    // |LLONG_MIN| does not fit; such inputs only come from saturated conversions.
    const auto mag = [](long long x) -> unsigned long long {
        return x < 0 ? 0ULL - static_cast<unsigned long long>(x) : static_cast<unsigned long long>(x);
    };
    unsigned long long x = mag(a), y = mag(b);
    if (y == 0) return x == 0 ? 1 : static_cast<long long>(std::min<unsigned long long>(x, LLONG_MAX));
    while (y != 0) {
        const unsigned long long r = x % y;
        x = y;
        y = r;
    }
    // Two inputs of LLONG_MIN have the divisor 2^63, one more than the result type holds, hence
    // the cap.
    return static_cast<long long>(std::min<unsigned long long>(x, LLONG_MAX));
}

Rect orvanBounds(std::span<const Point> points) {
    if (points.empty()) return {};
    // Starting from the first point, not from 0, keeps the origin out of a box that does not reach
    // it.
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace orvane
