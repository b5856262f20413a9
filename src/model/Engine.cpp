/*
 * Turns a layer state into the points of its curve. computeCurve() picks the pen line or the
 * stamps; both take their arm from Arm::of() and their guide from makeGuide(), then walk a
 * distance u, counted in circuits of the guide, and place an arm or an outline at each step.
 * geometrySignature() hashes the same inputs, so an input added to a generator must be added there
 * as well. applyGear() works the other way round: it writes layer settings from which the pen
 * generator draws a gear figure.
 */
#include "Engine.h"

#include "LayerModel.h"
#include "Numeric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace orvane {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A 64-bit hash fed word by word (SplitMix64 finaliser over a running state).
class Hasher {
public:
    // The running state enters each step, so the order of the words matters as well as their
    // values.
    void word(std::uint64_t x) {
        h_ ^= x + 0x9e3779b97f4a7c15ULL + (h_ << 6) + (h_ >> 2);
        h_ = mix(h_);
    }
    // 0.0 and -0.0 compare equal but differ in their bits, so the sign of zero is dropped before
    // the bits are taken.
    void number(double x) { word(std::bit_cast<std::uint64_t>(positiveZero(x))); }
    void flag(bool b) { word(b ? 1 : 0); }
    void text(std::string_view s) {
        for (unsigned char c : s) word(c);
        word(0xff); // separator, so "ab"+"c" differs from "a"+"bc"
    }
    std::int64_t value() const { return static_cast<std::int64_t>(h_); }

private:
    static std::uint64_t mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t h_ = 0x6a09e667f3bcc909ULL;
};

// A parameter missing from this list leaves the signature unchanged when it changes. Stamp
// parameters count in pen mode too, so a signature can differ although the drawn curve does not.
bool entersGeometry(Param p) {
    switch (p) {
    case Param::guideRadius: case Param::guideSides: case Param::R0: case Param::freq:
    case Param::phase: case Param::stampCount: case Param::stampSides: case Param::stampAspect:
    case Param::decay: case Param::radiusDepth: case Param::radiusFreq: case Param::loops:
    case Param::samplesPerLoop:
        return true;
    default:
        return false;
    }
}

// The arm's inputs shared by both generators.
struct Arm {
    // of() fills these by position, so their order must match its return list.
    double loops, r0, fs, phi, depth, rf, decay;
    DecayType decayType;
    bool followTangent;

    static Arm of(const LayerState& s) {
        const double loopsRaw = s[Param::loops];
        // At least 0.01 (a NaN gives 0.01); capped so a stored value cannot explode the count.
        const double loops = std::min(loopsRaw >= 0.01 ? loopsRaw : 0.01, kMaxLoops);
        const double freq = s[Param::freq];
        return {loops,
                s[Param::R0],
                s.spin < 0 ? -freq : freq,
                s[Param::phase] * std::numbers::pi / 180,
                s[Param::radiusDepth],
                s[Param::radiusFreq],
                s[Param::decay],
                s.decayType,
                s.followTangent};
    }

    // f runs from 0 at the start to 1 at the end. With a decay of 2, exponential ends at about
    // 0.135, linear reaches 0 halfway and stays there, and grow ends at 3.
    double decayFactor(double f) const {
        switch (decayType) {
        case DecayType::none: return 1;
        case DecayType::exponential: return std::exp(-decay * f);
        case DecayType::linear: return std::max(0.0, 1 - decay * f);
        case DecayType::grow: return 1 + decay * f;
        }
        return 1;
    }
};

// Where on the guide a travelled distance u (in circuits) lands: an open guide is
// travelled there and back, and never sampled at 1 itself (that would wrap to the start).
double guidePosition(const Guide& guide, double u) {
    if (guide.closed()) return std::fmod(u, 1.0);
    // One there-and-back trip is 2 circuits long: u = 1.25 is a quarter of the way back, position
    // 0.75.
    const double m = std::fmod(u, 2.0);
    const double g = m <= 1 ? m : 2 - m;
    return std::min(g, 0.999999);
}

double tangentAngle(const Arm& arm, const Guide::Sample& s) {
    return arm.followTangent ? std::atan2(s.tangent.y, s.tangent.x) : 0.0;
}

} // namespace

std::int64_t geometrySignature(const LayerState& s) {
    Hasher h;
    for (Param p : numericParams())
        if (entersGeometry(p)) h.number(s[p]);
    h.text(toString(s.mode));
    h.text(toString(s.stampShape));
    h.text(toString(s.guideType));
    h.number(s.spin);
    h.flag(s.followTangent);
    h.text(toString(s.decayType));
    // Path data counts only while the path is the guide, so changes to an unused path keep the
    // signature.
    if (s.guideType == GuideType::path) {
        h.flag(s.pathClosed);
        h.flag(s.pathSmooth);
        h.word(s.pathPoints->size());
        for (const Point& p : *s.pathPoints) {
            h.number(p.x);
            h.number(p.y);
        }
    }
    return h.value();
}

Guide makeGuide(const LayerState& s) {
    const double r = s[Param::guideRadius];
    switch (s.guideType) {
    case GuideType::circle: return circleGuide(0, 0, r);
    case GuideType::polygon: {
        const double sides = std::min(s[Param::guideSides], kMaxGuideSides);
        // Fractions are cut off, so 5.9 sides make a pentagon; fewer than three sides become
        // three.
        const int n = std::max(3, saturatingTrunc<int>(sides, 3));
        std::vector<Point> pts;
        pts.reserve(static_cast<std::size_t>(n) + 1);
        for (int k = 0; k < n; ++k) {
            // The quarter turn back puts the first corner at (0, -r).
            const double a = kTwoPi * k / n - std::numbers::pi / 2;
            pts.push_back({r * std::cos(a), r * std::sin(a)});
        }
        // The first corner is repeated so that the last side is part of the outline.
        pts.push_back(pts.front());
        return buildArcGuide(std::move(pts), true);
    }
    case GuideType::path:
        return pathGuide(*s.pathPoints, s.pathClosed, s.pathSmooth, r);
    }
    return circleGuide(0, 0, r);
}

PointList computePoints(const LayerState& s) {
    const double samples = std::min(s[Param::samplesPerLoop], kMaxSamplesPerLoop);
    const long long S = std::max<long long>(2, saturatingRound<long long>(samples, 2));
    const Arm arm = Arm::of(s);
    // S is the steps per circuit and N the steps of the whole line: 200 samples and 3 loops give N
    // = 600 and 601 points. The caps hold N to 400000.
    const long long N = std::max<long long>(2, saturatingRound<long long>(static_cast<double>(S) * arm.loops));
    const Guide guide = makeGuide(s);

    PointList out;
    out.reserve(static_cast<std::size_t>(N) + 1);
    for (long long i = 0; i <= N; ++i) {
        // u counts circuits and drives position and rotation; f below is the fraction of the whole
        // line and drives the decay alone.
        const double u = static_cast<double>(i) / static_cast<double>(S);
        const Guide::Sample at = guide.sample(guidePosition(guide, u));
        const double tau = tangentAngle(arm, at);
        const double f = static_cast<double>(i) / static_cast<double>(N);
        const double theta = arm.fs * u * kTwoPi + (tau + arm.phi);
        // The wave swings the arm around its decayed length: a depth of 0.5 varies it between half
        // and one and a half times that.
        const double len = (1 + arm.depth * std::sin(kTwoPi * u * arm.rf)) * (arm.decayFactor(f) * arm.r0);
        out.push_back({at.point.x + len * std::cos(theta), at.point.y + len * std::sin(theta)});
    }
    return out;
}

Curve computeStamps(const LayerState& s) {
    const double sidesRaw = std::min(s[Param::stampSides], kMaxStampSides);
    const int sides = saturatingRound<int>(sidesRaw, 3);
    const PointList outline = stampOutline(s.stampShape, sides, s[Param::stampAspect]);
    const std::size_t M = outline.size();

    const long long c = saturatingRound<long long>(std::min(s[Param::stampCount], kMaxStampCount), 1);
    const long long count = std::max<long long>(1, c);
    const Arm arm = Arm::of(s);
    const Guide guide = makeGuide(s);
    // On a closed guide the end is the start, so 4 stamps over one loop sit at 0, 0.25, 0.5 and
    // 0.75 and none doubles the first. On an open guide they sit at 0, 1/3, 2/3 and 1, reaching
    // both ends; a single stamp divides by 1.
    const double divisor = guide.closed() ? static_cast<double>(count)
                                          : (c >= 2 ? static_cast<double>(count - 1) : 1.0);

    auto pts = std::make_shared<PointList>();
    pts->reserve(static_cast<std::size_t>(count) * M);
    for (long long i = 0; i < count; ++i) {
        // The first stamp has f = 0 and the last f = 1; the test avoids 0 / 0 for a single stamp.
        const double f = c >= 2 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        const double u = static_cast<double>(i) * arm.loops / divisor;
        const Guide::Sample at = guide.sample(guidePosition(guide, u));
        const double tau = tangentAngle(arm, at);
        const double rho = (tau + arm.phi) + arm.fs * u * kTwoPi;
        const double size = (1 + arm.depth * std::sin(kTwoPi * u * arm.rf)) * (arm.decayFactor(f) * arm.r0);
        const double cr = std::cos(rho), sr = std::sin(rho);
        for (const Point& o : outline)
            pts->push_back({at.point.x + size * (o.x * cr - o.y * sr), at.point.y + size * (o.x * sr + o.y * cr)});
    }
    // All stamps lie in one flat list, M points each, so M is needed to cut it apart. Pen curves
    // carry 0 here.
    return Curve{std::move(pts), static_cast<int>(M)};
}

Curve computeCurve(const LayerState& s) {
    if (s.mode == LayerMode::stamp) return computeStamps(s);
    return Curve{std::make_shared<const PointList>(computePoints(s)), 0};
}

// Example: ring 96, wheel 36, inside, hole 0.8. The distance d is 60, the scale k 190 / 60, the
// guide radius 190 and the arm 84; the frequency is 1.667 over 3 loops, with 867 samples each.
void applyGear(LayerModel& layer, long long ring, long long wheel, double hole, GearType type) {
    long long d = type == GearType::inside ? ring - wheel : ring + wheel;
    // Equal tooth counts inside would leave no centre distance, so the ring's count stands in.
    if (d == 0) d = ring;
    const long long g = gcdInt(d, wheel);
    // The figure closes after wheel / gcd circuits: with d = 60 and wheel 36 that is 36 / 12 = 3,
    // in which the arm makes 5 whole turns.
    const long long h = saturatingRound<long long>(static_cast<double>(wheel) / static_cast<double>(g));
    const double ad = std::fabs(static_cast<double>(d));
    const double k = std::clamp(190 / ad, 1.0, 9.0); // d = 0 (ring 0) gives +inf, lowered to 9
    double a = hole * static_cast<double>(wheel) * k * 0.92;
    double R = ad * k;
    // Caps the reach from the centre at 460; one factor for both lengths keeps the figure's shape.
    if (a + R > 460) {
        const double f = 460 / (a + R);
        a *= f;
        R *= f;
    }
    if (layer.mode() != LayerMode::pen) layer.setMode(LayerMode::pen);
    if (layer.guideType() != GuideType::circle) layer.setGuideType(GuideType::circle);
    layer.setGuideRadius(roundHalfAway(R));
    layer.setR0(roundHalfAway(a));
    // A wheel without teeth would turn infinitely often: it does not turn at all.
    const double freq = wheel == 0 ? 0.0
                                   : roundHalfAway(1000 * static_cast<double>(d) / static_cast<double>(wheel)) / 1000;
    layer.setFreq(freq);
    layer.setPhase(0);
    // Arm::of() negates the frequency for a negative spin, so a wheel inside the ring turns
    // against its travel.
    layer.setSpin(type == GearType::inside ? -1 : 1);
    layer.setFollowTangent(false);
    layer.setDecayType(DecayType::none);
    layer.setDecay(0);
    layer.setRadiusDepth(0);
    layer.setRadiusFreq(0);
    const double loops = std::max<double>(1, static_cast<double>(h));
    layer.setLoops(loops);
    // Aims at about 2600 steps in total: 3 loops get 867 each. The bounds win at the extremes: one
    // loop gets 1600, and 20 loops get 200 each, 4000 in all.
    layer.setSamplesPerLoop(std::clamp(roundHalfAway(2600 / loops), 200.0, 1600.0));
}

} // namespace orvane
