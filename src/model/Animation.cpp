/*
 * Evaluates keyframe tracks at a given time. The time is first folded back into the keyed range
 * for the repeating modes, then the two keys around it are found, and the left key's easing turns
 * the position between them into a mixing fraction for numbers or colours. Keys must be sorted by
 * time, since the first and last elements are taken as the ends of the range. An empty track gives
 * no value.
 */
#include "Animation.h"

#include "Numeric.h"

#include <algorithm>
#include <cmath>

namespace orvane {

double easeApply(Ease e, double raw) {
    const double x = clamp01(raw);
    switch (e) {
    case Ease::linear: return x;
    case Ease::easeIn: return x * x * x;
    // Mirrors easeIn: 0.5 gives 1 - 0.125 = 0.875.
    case Ease::easeOut: {
        const double u = 1 - x;
        return 1 - u * u * u;
    }
    case Ease::easeInOut: {
        // The two halves meet at 0.5; 0.25 gives 0.0625 and 0.75 gives 0.9375.
        if (x < 0.5) return 4 * x * x * x;
        const double u = 2 - 2 * x;
        return 1 - 0.5 * (u * u * u);
    }
    // Stays at the left key's value until the segment is complete, then jumps.
    case Ease::hold: return x >= 1 ? 1.0 : 0.0;
    case Ease::custom: return x;
    }
    return x;
}

double easeInverse(Ease e, double raw) {
    const double y = clamp01(raw);
    if (e == Ease::linear || e == Ease::custom) return y;
    double lo = 0, hi = 1;
    // Bisection works because easeApply never falls as its input grows. Forty halvings narrow the
    // interval to 2^-40.
    for (int step = 0; step < 40; ++step) {
        const double mid = (lo + hi) * 0.5;
        if (y > easeApply(e, clamp01(mid)))
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) * 0.5;
}

std::array<double, 4> easeBezier(Ease e) {
    switch (e) {
    case Ease::easeIn: return {0.55, 0.055, 0.675, 0.19};
    case Ease::easeOut: return {0.215, 0.61, 0.355, 1};
    case Ease::easeInOut: return {0.645, 0.045, 0.355, 1};
    case Ease::linear:
    case Ease::hold:
    case Ease::custom: return kStraightHandles;
    }
    return kStraightHandles;
}

Bezier Bezier::fromList(std::span<const double> h) {
    if (h.size() != 4) return Bezier{};
    // Keeping both x handles within 0 to 1 makes x rise steadily along the curve, so yAtX finds
    // one point for each x. The y handles stay free, which lets a curve overshoot.
    return Bezier{clamp01(h[0]), h[1], clamp01(h[2]), h[3]};
}

double Bezier::yAtX(double x) const {
    if (!(x >= 0)) return 0;
    if (x >= 1) return 1;
    if (x <= 0) return 0;

    const auto bx = [this](double t) {
        const double u = 1 - t;
        return 3 * t * u * u * x1 + 3 * u * t * t * x2 + t * t * t;
    };
    const auto by = [this](double t) {
        const double u = 1 - t;
        return 3 * t * u * u * y1 + 3 * u * t * t * y2 + t * t * t;
    };

    // Newton's method, starting from t = x, usually ends within a few steps. Where the curve is
    // nearly flat in x the division would throw t far off, so the loop stops and the bisection
    // below takes over.
    double t = x;
    for (int step = 0; step < 8; ++step) {
        const double err = bx(t) - x;
        if (std::fabs(err) < 1e-7) return by(t);
        const double u = 1 - t;
        const double slope = 3 * u * u * x1 + 6 * t * u * (x2 - x1) + 3 * t * t * (1 - x2);
        if (std::fabs(slope) < 1e-6) break;
        t -= err / slope;
    }

    // Slower but steady: x runs from 0 to 1 along the curve, so the root stays between lo and hi.
    double lo = 0, hi = 1;
    t = x;
    for (int step = 0; step < 60; ++step) {
        const double err = bx(t) - x;
        if (std::fabs(err) < 1e-9) break;
        if (err > 0)
            hi = t;
        else
            lo = t;
        t = (lo + hi) * 0.5;
    }
    return by(t);
}

double Keyframe::shape(double fraction) const {
    const double x = clamp01(fraction);
    if (ease != Ease::custom) return easeApply(ease, x);
    if (!bez) return Bezier{}.yAtX(x);
    return Bezier::fromList(*bez).yAtX(x);
}

std::array<double, 4> Keyframe::handles() const {
    if (ease != Ease::custom) return easeBezier(ease);
    // Returned as stored, whereas shape() clamps the x values through fromList.
    if (bez && bez->size() == 4) return {(*bez)[0], (*bez)[1], (*bez)[2], (*bez)[3]};
    return kStraightHandles;
}

double loopedTime(std::span<const Keyframe> keys, LoopMode mode, double t) {
    if (mode != LoopMode::loop && mode != LoopMode::pingPong) return t;
    if (keys.size() < 2) return t;
    const double first = keys.front().time;
    const double last = keys.back().time;
    if (!(t > last)) return t;
    const double span = last - first;
    // Keys at practically the same time leave no period to repeat, and fmod by zero would give
    // NaN.
    if (!(span > 1e-6)) return t;
    if (mode == LoopMode::loop) return first + std::fmod(t - first, span);
    // One period runs forward and back. With keys at 1 and 3, time 4.5 is 3.5 into a period of 4
    // and reads the track at 1.5; `loop` would read it at 2.5.
    const double l = std::fmod(t - first, 2 * span);
    return l <= span ? first + l : first + (2 * span - l);
}

namespace {

// The keys on either side of a time, pointing into the caller's span, and the eased fraction
// between them. Outside the keyed range both are the same key and f is 0.
struct Bracket {
    const Keyframe* a;
    const Keyframe* b;
    double f;
};

std::optional<Bracket> bracket(std::span<const Keyframe> keys, double t) {
    if (keys.empty()) return std::nullopt;
    const Keyframe& first = keys.front();
    const Keyframe& last = keys.back();
    if (t <= first.time) return Bracket{&first, &first, 0};
    if (t >= last.time) return Bracket{&last, &last, 0};
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Keyframe& a = keys[i];
        const Keyframe& b = keys[i + 1];
        // At the exact time of an inner key the earlier segment wins. The lower limit on the
        // divisor covers two keys at the same time.
        if (a.time <= t && t <= b.time)
            return Bracket{&a, &b, a.shape((t - a.time) / std::max(b.time - a.time, 1e-9))};
    }
    // Reached when t is NaN, which fails the comparisons above.
    return Bracket{&last, &last, 0};
}

} // namespace

std::optional<double> interpolate(std::span<const Keyframe> keys, double t, LoopMode mode) {
    // Extends the straight line through the last two keys, whatever their easing: values 10 at
    // time 1 and 20 at time 3 give 30 at time 5.
    if (mode == LoopMode::continue_ && keys.size() >= 2 && t > keys.back().time) {
        const Keyframe& last = keys[keys.size() - 1];
        const Keyframe& prev = keys[keys.size() - 2];
        const double dt = last.time - prev.time;
        if (dt > 1e-9) return last.value + (t - last.time) * (last.value - prev.value) / dt;
        return last.value;
    }
    const auto br = bracket(keys, loopedTime(keys, mode, t));
    if (!br) return std::nullopt;
    return br->a->value + (br->b->value - br->a->value) * br->f;
}

std::optional<RGBA> interpolateColor(std::span<const Keyframe> keys, double t, LoopMode mode) {
    const auto br = bracket(keys, loopedTime(keys, mode, t));
    // Both keys need a colour; if either has none, there is no result.
    if (!br || !br->a->rgba || !br->b->rgba) return std::nullopt;
    const RGBA& a = *br->a->rgba;
    const RGBA& b = *br->b->rgba;
    const double f = br->f;
    return RGBA{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                a.a + (b.a - a.a) * f};
}

} // namespace orvane
