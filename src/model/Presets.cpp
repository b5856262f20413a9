/*
 * Builds the ready-made looks and the random ones, all by calling setters on a LayerModel. Each
 * preset starts as a row of plain values, which funLook, kit, machine or stamp turns into a
 * closure that runs when the preset is applied. The lists are built on first use and then kept, so
 * the ids made for presets and groups hold for one run of the program and differ in the next. The
 * random looks draw their numbers through a RandomSource, so the order and number of draws are
 * part of the result for a source that can be repeated.
 */
#include "Presets.h"

#include "Engine.h"
#include "LayerModel.h"
#include "Numeric.h"

#include <QRandomGenerator>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

namespace orvane {

// The hue circle is cut into six sectors. In each, one component stays at v, one at p, and the
// third falls along q or rises along t as f goes from 0 to 1. Hue 0.5 at full saturation and
// brightness gives h6 = 3, f = 0, p = 0, q = 1, hence (0, 1, 1), cyan. Alpha is passed on
// unclamped.
RGBA hsbColor(double hue, double saturation, double brightness, double alpha) {
    const double s = clamp01(saturation);
    const double v = clamp01(brightness);
    double h = hue - std::floor(hue); // wrap into 0...1: hue 1 is red again
    // An infinite hue ends here as well, since infinity minus its floor is NaN.
    if (!(h >= 0 && h < 1)) h = 0;    // NaN, and the 1 - tiny that rounds up to 1
    const double h6 = h * 6;
    const double sector = std::floor(h6);
    const double f = h6 - sector;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    // With h held below 1 the sector is 0 to 5, so the cast is defined and `default` stands for
    // sector 5.
    switch (static_cast<int>(sector)) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
    }
}

namespace Presets {

namespace {

// An opaque colour from 8-bit sRGB components.
constexpr RGBA rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

const RGBA kA1 = rgb8(225, 29, 143);
const RGBA kB1 = rgb8(27, 111, 214);
const RGBA kG = rgb8(22, 163, 74);
const RGBA kV = rgb8(59, 29, 143);
const RGBA kP = rgb8(225, 29, 214);
const RGBA kC = rgb8(6, 182, 212);
const RGBA kD = rgb8(6, 107, 255);
const RGBA kO = rgb8(245, 158, 11);

// The colour part of a preset: the mode, then colour A and B where the mode uses them
// (a solid look writes only A, a rainbow look neither, so the others stay as they were).
struct Colors {
    ColorMode mode = ColorMode::solid;
    std::optional<RGBA> a;
    std::optional<RGBA> b;

    void write(LayerModel& layer) const {
        layer.setColorMode(mode);
        if (a) layer.setColorA(*a);
        if (b) layer.setColorB(*b);
    }
};

Colors solid(RGBA a) { return {ColorMode::solid, a, std::nullopt}; }
Colors linear(RGBA a, RGBA b) { return {ColorMode::linear, a, b}; }
Colors radial(RGBA a, RGBA b) { return {ColorMode::radial, a, b}; }
Colors rainbow() { return {ColorMode::rainbow, std::nullopt, std::nullopt}; }

// The common reset most presets start from.
void base(LayerModel& layer) {
    // Guide, R0, freq, spin, loops, samples and stroke width are not touched, so a caller has to
    // set those its look depends on or they carry over from the layer's earlier look.
    layer.setMode(LayerMode::pen);
    layer.setPhase(0);
    layer.setDecayType(DecayType::none);
    layer.setDecay(0);
    layer.setRadiusDepth(0);
    layer.setRadiusFreq(0);
    layer.setFollowTangent(false);
}

// One row of funLooks(), filled by position: swapping two neighbouring doubles compiles and
// silently changes the look.
struct FunLook {
    const char* name;
    GuideType guide;
    double sides; // polygons only
    double radius, r0, freq, spin;
    bool follow;
    std::optional<std::pair<DecayType, double>> decay;
    std::optional<std::pair<double, double>> wobble; // radiusDepth, radiusFreq
    double loops, samples;
    Colors colors;
    double stroke;
};

// Names hold characters beyond ASCII, such as the middle dot and é, hence the UTF-8 reading. Each
// call makes a new id, so a preset has to be built once and kept to stay recognisable.
Preset make(const char* name, std::function<void(LayerModel&)> apply) {
    return Preset{QUuid::createUuid(), QString::fromUtf8(name), std::move(apply)};
}

// The closure copies the row, because the parameter is gone by the time the preset is applied.
Preset funLook(FunLook row) {
    return make(row.name, [row](LayerModel& layer) {
        base(layer);
        layer.setGuideType(row.guide);
        layer.setGuideRadius(row.radius);
        // Circle rows carry 0 sides, below the parameter's minimum of 3, so the layer's own number
        // is left alone instead.
        if (row.guide == GuideType::polygon) layer.setGuideSides(row.sides);
        layer.setR0(row.r0);
        layer.setFreq(row.freq);
        layer.setSpin(row.spin);
        // base has already cleared following, decay and wobble, so only the rows that use them
        // write them.
        if (row.follow) layer.setFollowTangent(true);
        if (row.decay) {
            layer.setDecayType(row.decay->first);
            layer.setDecay(row.decay->second);
        }
        if (row.wobble) {
            layer.setRadiusDepth(row.wobble->first);
            layer.setRadiusFreq(row.wobble->second);
        }
        layer.setLoops(row.loops);
        layer.setSamplesPerLoop(row.samples);
        row.colors.write(layer);
        layer.setStrokeWidth(row.stroke);
    });
}

struct Kit {
    const char* name;
    long long ring, wheel;
    double hole;
    GearType type;
    Colors colors;
    double stroke;
    std::optional<double> samples; // replaces what the gear set-up chose
};

// Does not go through base: apart from colours, stroke and an optional sample count, the whole
// set-up is left to applyGear.
Preset kit(Kit row) {
    return make(row.name, [row](LayerModel& layer) {
        applyGear(layer, row.ring, row.wheel, row.hole, row.type);
        row.colors.write(layer);
        layer.setStrokeWidth(row.stroke);
        // Has to come after applyGear, or the gear set-up's own choice would win.
        if (row.samples) layer.setSamplesPerLoop(*row.samples);
    });
}

// A pen look on a circle without decay, wobble or following, so base covers the rest and the row
// needs only these numbers.
struct Machine {
    const char* name;
    double radius, r0, freq, spin, loops, samples;
    Colors colors;
    double stroke;
};

Preset machine(Machine row) {
    return make(row.name, [row](LayerModel& layer) {
        base(layer);
        layer.setGuideType(GuideType::circle);
        layer.setGuideRadius(row.radius);
        layer.setR0(row.r0);
        layer.setFreq(row.freq);
        layer.setSpin(row.spin);
        layer.setLoops(row.loops);
        layer.setSamplesPerLoop(row.samples);
        row.colors.write(layer);
        layer.setStrokeWidth(row.stroke);
    });
}

// `size` goes to R0 and `turns` to freq, the parameters whose stamp labels are "Size" and "Turns".
struct Stamp {
    const char* name;
    StampShape shape;
    double radius, count, size, turns, aspect, sides;
    std::optional<std::pair<DecayType, double>> decay;
    Colors colors;
    double stroke;
};

Preset stamp(Stamp row) {
    return make(row.name, [row](LayerModel& layer) {
        base(layer);
        // Must follow base, which sets the pen mode.
        layer.setMode(LayerMode::stamp);
        layer.setStampShape(row.shape);
        layer.setGuideType(GuideType::circle);
        layer.setGuideRadius(row.radius);
        layer.setSpin(1);
        layer.setStampCount(row.count);
        layer.setR0(row.size);
        layer.setFreq(row.turns);
        layer.setStampAspect(row.aspect);
        layer.setStampSides(row.sides);
        layer.setLoops(1);
        if (row.decay) {
            layer.setDecayType(row.decay->first);
            layer.setDecay(row.decay->second);
        }
        row.colors.write(layer);
        layer.setStrokeWidth(row.stroke);
    });
}

constexpr auto kCircle = GuideType::circle;
constexpr auto kPolygon = GuideType::polygon;
constexpr std::nullopt_t kNone = std::nullopt;

// --- Random look -------------------------------------------------------------

template <class T, std::size_t N>
const T& pick(const RandomSource& source, const std::array<T, N>& options) {
    // Takes one draw, an index from 0 to N - 1. An entry listed twice is twice as likely, which
    // callers use as weights. The reference points into `options`, so a caller passing a temporary
    // array must copy the result within the same expression.
    return options[static_cast<std::size_t>(randomWhole(source, 0, static_cast<long long>(N) - 1))];
}

// 4.527 becomes 452.7, rounds to 453 and gives 4.53.
double hundredths(double x) { return roundHalfAway(100 * x) / 100; }
double tenths(double x) { return roundHalfAway(10 * x) / 10; }

// -1 or +1 with equal chance.
double randomSpin(const RandomSource& source) { return pick(source, std::array{-1.0, 1.0}); }

enum class Kind { offset, gear, moire, stamp };

void randomStamp(LayerModel& layer, const RandomSource& source) {
    const StampShape shape = pick(source, allCases<StampShape>());
    const double count = static_cast<double>(randomWhole(source, 30, 120));
    const double size = randomNumber(source, 120, 300);
    const double turns = pick(source, std::array{0.0, 0.5, 1.0, 1.5, 2.0});
    const double radius = randomNumber(source, 60, 220);
    // Only an ellipse takes a draw here, so with a repeatable source the sides below come from a
    // different answer for the other shapes.
    const double aspect = shape == StampShape::ellipse ? randomNumber(source, 0.3, 1) : 1.0;
    const double sides = static_cast<double>(randomWhole(source, 3, 7));
    // Called after the draws but before the setters, since it would put the mode back to pen and
    // clear what they write.
    base(layer);
    layer.setMode(LayerMode::stamp);
    layer.setStampShape(shape);
    layer.setGuideType(GuideType::circle);
    layer.setGuideRadius(radius);
    layer.setSpin(1);
    layer.setStampCount(count);
    layer.setR0(size);
    layer.setFreq(turns);
    layer.setStampAspect(aspect);
    layer.setStampSides(sides);
    layer.setLoops(1);
    // Replaces the width that random() drew before choosing this recipe.
    layer.setStrokeWidth(1);
}

void randomGear(LayerModel& layer, const RandomSource& source) {
    const long long ring = pick(source, std::array<long long, 3>{96, 144, 150});
    const long long w =
        pick(source, std::array<long long, 12>{24, 30, 36, 42, 45, 52, 60, 63, 72, 75, 80, 84});
    const long long wheel = w < ring ? w : 36;
    // An outside gear comes up about one time in four.
    const GearType type = randomNumber(source, 0, 1) < 0.25 ? GearType::outside : GearType::inside;
    const double hole = randomNumber(source, 0.5, 0.98);
    applyGear(layer, ring, wheel, hole, type);
}

// Writes out the resets that base would make, except the mode, which random() has already set to
// pen. Freq ends between 3.97 and 12.97 in steps of 0.01, and the many loops are drawn with a thin
// stroke of 1 in place of the drawn width.
void randomMoire(LayerModel& layer, const RandomSource& source) {
    layer.setGuideType(GuideType::circle);
    layer.setGuideRadius(randomNumber(source, 120, 200));
    layer.setR0(randomNumber(source, 120, 240));
    // Just short of a whole ratio, so the loops drift into a moiré.
    layer.setFreq(hundredths(randomNumber(source, 3, 12)) + 0.97);
    layer.setPhase(0);
    layer.setSpin(randomSpin(source));
    layer.setFollowTangent(false);
    layer.setDecayType(DecayType::none);
    layer.setDecay(0);
    layer.setRadiusDepth(0);
    layer.setRadiusFreq(0);
    layer.setLoops(static_cast<double>(randomWhole(source, 18, 32)));
    layer.setSamplesPerLoop(static_cast<double>(randomWhole(source, 220, 320)));
    layer.setStrokeWidth(1);
}

void randomOffset(LayerModel& layer, const RandomSource& source) {
    // About six in ten are circles. The sides are drawn and written for circles too, so this
    // choice does not shift the draws up to the phase and spin.
    const bool circle = randomNumber(source, 0, 1) < 0.6;
    layer.setGuideType(circle ? GuideType::circle : GuideType::polygon);
    layer.setGuideRadius(randomNumber(source, 140, 240));
    layer.setGuideSides(static_cast<double>(randomWhole(source, 3, 9)));
    layer.setR0(randomNumber(source, 40, 170));
    layer.setFreq(tenths(randomNumber(source, 2, 30)));
    layer.setPhase(static_cast<double>(randomWhole(source, 0, 360)));
    layer.setSpin(randomSpin(source));
    // A circle never follows the tangent and takes no draw for it; a polygon does so about six
    // times in ten.
    layer.setFollowTangent(circle ? false : randomNumber(source, 0, 1) < 0.6);
    // `none` fills two of the five entries, so two looks in five have no decay and each other type
    // gets one in five.
    const DecayType decayType = pick(source, std::array{DecayType::none, DecayType::none,
                                                        DecayType::exponential, DecayType::linear,
                                                        DecayType::grow});
    layer.setDecayType(decayType);
    const bool decays = decayType != DecayType::none;
    layer.setDecay(decays ? hundredths(randomNumber(source, 0.5, 3)) : 0.0);
    if (randomNumber(source, 0, 1) < 0.4) {
        layer.setRadiusDepth(hundredths(randomNumber(source, 0.15, 0.6)));
        layer.setRadiusFreq(static_cast<double>(randomWhole(source, 2, 12)));
    } else {
        // Needed because base is not called here: without these zeros a wobble from the layer's
        // earlier look would remain.
        layer.setRadiusDepth(0);
        layer.setRadiusFreq(0);
    }
    // Decaying looks get 2 to 5 loops, the others 1 or 2; either way it costs one draw.
    layer.setLoops(static_cast<double>(decays ? randomWhole(source, 2, 5) : randomWhole(source, 1, 2)));
    layer.setSamplesPerLoop(static_cast<double>(randomWhole(source, 400, 900)));
}

} // namespace

const std::vector<Preset>& funLooks() {
    // Rows follow FunLook's field order. Spiral Decay reads: circle, unused sides 0, radius 200,
    // R0 160, freq 9, spin 1, no following, exponential decay 2.2, no wobble, 4 loops, 480
    // samples, colours, stroke 2.
    static const std::vector<Preset> list{
        funLook({"Classic Rosette", kCircle, 0, 200, 80, 7, 1, false, kNone, kNone, 1, 360, solid(kA1), 3}),
        funLook({"Dense Web", kCircle, 0, 220, 130, 23, 1, false, kNone, kNone, 1, 900, rainbow(), 1.5}),
        funLook({"Gear Flower", kPolygon, 5, 200, 110, 11, 1, true, kNone, kNone, 1, 600, linear(kG, kB1), 2}),
        funLook({"Spiral Decay", kCircle, 0, 200, 160, 9, 1, false, std::pair{DecayType::exponential, 2.2},
                 kNone, 4, 480, linear(kA1, kV), 2}),
        funLook({"Bloom Out", kCircle, 0, 120, 40, 13, 1, false, std::pair{DecayType::grow, 1.6}, kNone, 3,
                 520, solid(kO), 2}),
        funLook({"Star Burst", kPolygon, 7, 210, 150, 2, 1, false, kNone, kNone, 1, 480, solid(kB1), 3}),
        funLook({"Wobble Ring", kCircle, 0, 200, 90, 5, 1, false, kNone, std::pair{0.5, 8.0}, 1, 600,
                 linear(kC, kA1), 2}),
        funLook({"Hypno Pulse", kCircle, 0, 200, 120, 17, -1, false, kNone, std::pair{0.35, 3.0}, 1, 800,
                 rainbow(), 1.5}),
        funLook({"Square Trail", kPolygon, 4, 200, 70, 19, 1, true, kNone, kNone, 2, 700, solid(kG), 2}),
        funLook({"Tight Coil", kCircle, 0, 120, 30, 40, 1, false, kNone, kNone, 1, 1400, solid(kV), 1.5}),
    };
    return list;
}

const std::vector<Preset>& machines() {
    using enum GearType;
    // Two row types share this list: kit rows give ring, wheel, hole and gear type, machine rows
    // give radius, R0, freq, spin, loops and samples.
    static const std::vector<Preset> list{
        kit({"Kit · Petal Burst", 144, 42, 0.9, inside, rainbow(), 2, 520}),
        kit({"Kit · 8-Point Star", 96, 36, 0.96, inside, solid(kB1), 3, kNone}),
        kit({"Kit · Triple Swirl", 150, 84, 0.9, inside, linear(kB1, kG), 1.5, kNone}),
        kit({"Kit · Ring Flower", 96, 60, 0.72, inside, linear(kA1, kG), 2, kNone}),
        kit({"Kit · Lace Wheel", 150, 45, 0.82, inside, rainbow(), 1.5, kNone}),
        kit({"Kit · Spiky Epi", 96, 24, 0.85, outside, solid(kA1), 3, kNone}),
        machine({"Machine · Triple Lobe", 120, 235, 3.97, -1, 26, 280, linear(kV, kP), 1}),
        machine({"Machine · Moiré Bundle", 175, 150, 6.97, 1, 28, 260, linear(kC, kV), 1}),
        machine({"Machine · Hypno Web", 200, 120, 23.42, -1, 6, 520, rainbow(), 1}),
    };
    return list;
}

const std::vector<Preset>& stamps() {
    using enum StampShape;
    // Star Tunnel reads: radius 16, count 40, size 430, turns 0.5, aspect 1, sides 5, linear decay
    // 0.95, colours, stroke 1.5.
    static const std::vector<Preset> list{
        stamp({"Stamp · Violet Ribbon", ellipse, 150, 90, 240, 1.5, 0.45, 4, kNone, linear(kV, kP), 1}),
        stamp({"Stamp · Ring of Rings", ellipse, 180, 36, 180, 0, 1, 4, kNone, radial(kC, kD), 1.5}),
        stamp({"Stamp · Turning Squares", polygon, 160, 72, 210, 1, 1, 4, kNone, rainbow(), 1}),
        stamp({"Stamp · Star Tunnel", star, 16, 40, 430, 0.5, 1, 5, std::pair{DecayType::linear, 0.95},
               linear(kO, kA1), 1.5}),
        stamp({"Stamp · Triangle Weave", polygon, 230, 120, 150, 2, 1, 3, kNone, linear(kG, kC), 1}),
    };
    return list;
}

const std::vector<PresetGroup>& groups() {
    // Asking for the groups also builds the three lists if nothing has used them yet.
    static const std::vector<PresetGroup> list{
        {QUuid::createUuid(), QStringLiteral("Fun looks"), funLooks()},
        {QUuid::createUuid(), QStringLiteral("Kits & Machines"), machines()},
        {QUuid::createUuid(), QStringLiteral("Stamps"), stamps()},
    };
    return list;
}

// Both ends can be drawn. An empty or reversed range gives `a` without asking the source, so it
// uses up no draw.
long long randomWhole(const RandomSource& source, long long a, long long b) {
    if (b <= a) return a;
    // Unsigned arithmetic, because b - a can overflow a signed type when the ends lie far apart.
    // For -5 to 3 the span is 8, and k = 2 gives -3.
    const auto span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
    const std::uint64_t k = source(span);
    // A source that answers out of range is held to the range rather than trusted.
    return static_cast<long long>(static_cast<std::uint64_t>(a) + (k < span ? k : span));
}

// Divides the range into kRandomSteps equal steps, both ends included: from 60 to 220, a draw of
// half the steps gives 140.
double randomNumber(const RandomSource& source, double a, double b) {
    std::uint64_t k = source(kRandomSteps);
    // Keeps the fraction at or below 1, so the result cannot pass `b`.
    if (k > kRandomSteps) k = kRandomSteps;
    return a + (b - a) * (static_cast<double>(k) / static_cast<double>(kRandomSteps));
}

RandomSource systemRandom() {
    return [](std::uint64_t maxInclusive) -> std::uint64_t {
        // Made anew for each call because the upper bound changes; it is inclusive, as randomWhole
        // and randomNumber expect.
        std::uniform_int_distribution<std::uint64_t> d(0, maxInclusive);
        return d(*QRandomGenerator::global());
    };
}

void random(LayerModel& layer, const RandomSource& source) {
    // Offset and gear each come up two times in six, moire and stamp once each.
    const Kind kind =
        pick(source, std::array{Kind::offset, Kind::offset, Kind::gear, Kind::gear, Kind::moire, Kind::stamp});
    // Mode, colours and stroke are set before the recipe runs, so that a recipe can override them:
    // randomStamp changes the mode, and both it and randomMoire set the stroke to 1.
    layer.setMode(LayerMode::pen);
    // Half the looks are solid, a quarter linear and a quarter rainbow; radial is not among the
    // choices.
    layer.setColorMode(
        pick(source, std::array{ColorMode::solid, ColorMode::solid, ColorMode::linear, ColorMode::rainbow}));
    // Both colours are drawn whatever the mode, so the mode does not change how many answers the
    // recipe finds used up.
    layer.setColorA(hsbColor(randomNumber(source, 0, 1), 0.7, 0.9));
    layer.setColorB(hsbColor(randomNumber(source, 0, 1), 0.7, 0.9));
    layer.setStrokeWidth(randomNumber(source, 1, 3));
    switch (kind) {
    case Kind::stamp: randomStamp(layer, source); break;
    case Kind::gear: randomGear(layer, source); break;
    case Kind::moire: randomMoire(layer, source); break;
    case Kind::offset: randomOffset(layer, source); break;
    }
}

void random(LayerModel& layer) { random(layer, systemRandom()); }

} // namespace Presets

} // namespace orvane
