/*
 * Applies the built-in presets and the random layer generator to LayerModel objects and compares
 * the resulting fields with written-out values. Preset tests often fill the layer with other
 * values first, so that a field the preset writes can be told from one it leaves alone. Random
 * tests hand the generator a scripted source: its answers are used up in order and the range of
 * each draw is recorded. Adding, dropping or reordering a draw in the generator therefore fails
 * these tests even when the layer looks right. The last test uses a seeded engine and checks
 * ranges and frequencies instead.
 */
#include "model/Engine.h"
#include "model/LayerModel.h"
#include "model/Presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <set>

using namespace orvane;
using Field = LayerModel::Field;

namespace {

// The inclusive maximum that a number draw asks for. An answer k lands at a + (b - a) * k / N, so
// 0 gives a and N gives b itself.
constexpr std::uint64_t N = Presets::kRandomSteps;

// Scales 8-bit channels to the 0 to 1 range with full opacity: 255 becomes 1, and 51 would become
// 0.2.
RGBA rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1}; }

// Searches the groups in menu order and returns the first match. A missing name records a failure
// but still returns a preset, so the calling test runs on and reports its other checks.
const Preset& presetNamed(const QString& name) {
    for (const PresetGroup& g : Presets::groups())
        for (const Preset& p : g.items)
            if (p.name == name) return p;
    ADD_FAILURE() << "no preset " << name.toStdString();
    // Static because the function returns a reference, which must outlive the call. Its apply
    // function does nothing.
    static const Preset none{QUuid(), QString(), [](LayerModel&) {}};
    return none;
}

// Compares channels to within four units in the last place, since the same colour reached through
// different products may differ in its last bits.
void expectColor(const RGBA& got, const RGBA& want) {
    EXPECT_DOUBLE_EQ(got.r, want.r);
    EXPECT_DOUBLE_EQ(got.g, want.g);
    EXPECT_DOUBLE_EQ(got.b, want.b);
    EXPECT_DOUBLE_EQ(got.a, want.a);
}

// Answers each draw from a fixed list and records the range every draw asked for.
class Script {
public:
    explicit Script(std::deque<std::uint64_t> answers) : answers_(std::move(answers)) {}

    // The returned function holds a pointer to this object, so the Script must outlive it. Copies
    // of the function share one queue and one list of maxima.
    RandomSource source() {
        return [this](std::uint64_t maxInclusive) -> std::uint64_t {
            // Recorded before the queue is checked, so a draw beyond the script still shows up in
            // maxima.
            maxima.push_back(maxInclusive);
            if (answers_.empty()) {
                ADD_FAILURE() << "more draws than scripted";
                // Zero lies in whatever range was asked for, so the generator can finish after the
                // failure is recorded.
                return 0;
            }
            const std::uint64_t k = answers_.front();
            answers_.pop_front();
            // Catches a script that has slipped out of step with the draws: an answer of 90 meant
            // for a whole number up to 360 would fail at a draw that asks for 0 to 6.
            EXPECT_LE(k, maxInclusive) << "scripted answer out of the asked range";
            return k;
        };
    }
    // True once the last answer is taken. Without this check, a generator that draws too little
    // would leave answers behind unnoticed.
    bool used() const { return answers_.empty(); }

    std::vector<std::uint64_t> maxima;

private:
    std::deque<std::uint64_t> answers_;
};

// The answer that makes a number draw land at fraction f of its range (f dyadic).
constexpr std::uint64_t at(double f) { return static_cast<std::uint64_t>(f * static_cast<double>(N)); }

// Counts the notifications of each field.
class Notifications {
public:
    // Counts from construction on, so changes made to the layer earlier are not included. The
    // connection captures this object, which must therefore exist for as long as the layer can
    // emit.
    explicit Notifications(LayerModel& layer) {
        QObject::connect(&layer, &LayerModel::changed, [this](Field f) { counts_[static_cast<int>(f)]++; });
    }
    int operator[](Field f) const { return counts_[static_cast<int>(f)]; }

private:
    // Indexed by the number of the field, so the enumeration's values must stay below 32.
    std::array<int, 32> counts_{};
};

} // namespace

// --- The lists -----------------------------------------------------------------

TEST(PresetLists, GroupsAndNamesInMenuOrder) {
    const std::vector<std::pair<QString, std::vector<QString>>> want{
        {"Fun looks",
         {"Classic Rosette", "Dense Web", "Gear Flower", "Spiral Decay", "Bloom Out", "Star Burst",
          "Wobble Ring", "Hypno Pulse", "Square Trail", "Tight Coil"}},
        {"Kits & Machines",
         {"Kit · Petal Burst", "Kit · 8-Point Star", "Kit · Triple Swirl", "Kit · Ring Flower",
          "Kit · Lace Wheel", "Kit · Spiky Epi", "Machine · Triple Lobe", "Machine · Moiré Bundle",
          "Machine · Hypno Web"}},
        {"Stamps",
         {"Stamp · Violet Ribbon", "Stamp · Ring of Rings", "Stamp · Turning Squares",
          "Stamp · Star Tunnel", "Stamp · Triangle Weave"}},
    };
    const auto& groups = Presets::groups();
    ASSERT_EQ(groups.size(), want.size());
    // Listed in the same order as the groups, because index g below is used for both.
    const std::vector<const std::vector<Preset>*> lists{&Presets::funLooks(), &Presets::machines(),
                                                        &Presets::stamps()};
    std::size_t total = 0;
    for (std::size_t g = 0; g < want.size(); ++g) {
        EXPECT_EQ(groups[g].label, want[g].first);
        ASSERT_EQ(groups[g].items.size(), want[g].second.size()) << g;
        ASSERT_EQ(lists[g]->size(), want[g].second.size()) << g;
        for (std::size_t i = 0; i < want[g].second.size(); ++i) {
            EXPECT_EQ(groups[g].items[i].name, want[g].second[i]);
            EXPECT_EQ((*lists[g])[i].name, want[g].second[i]);
            // Equal ids show that the group and the separate list describe the same preset, not
            // two that happen to share a name.
            EXPECT_EQ(groups[g].items[i].id, (*lists[g])[i].id);
        }
        total += groups[g].items.size();
    }
    // 10 looks, 9 kits and machines, and 5 stamps.
    EXPECT_EQ(total, 24u);
}

TEST(PresetLists, NamesAreUtf8WithMiddleDotsAndAccents) {
    const QString moire = Presets::machines()[7].name;
    EXPECT_EQ(moire.toUtf8(), QByteArray("Machine \xC2\xB7 Moir\xC3\xA9 Bundle"));
    // The size counts UTF-16 units, not bytes: 7 + 3 for the word and the spaced dot, 5 + 1 for
    // the accented word and its space, and 6 for the last word. The UTF-8 form takes 24 bytes, as
    // the dot and the accented letter need two each.
    EXPECT_EQ(moire.size(), 22);
    EXPECT_EQ(moire[8], QChar(0x00B7));
    EXPECT_EQ(moire[14], QChar(0x00E9));
}

TEST(PresetLists, IdsAreDistinctAndFixedForTheProcess) {
    std::set<QUuid> ids;
    for (const PresetGroup& g : Presets::groups()) {
        EXPECT_FALSE(g.id.isNull());
        ids.insert(g.id);
        for (const Preset& p : g.items) {
            EXPECT_FALSE(p.id.isNull());
            ids.insert(p.id);
        }
    }
    // 24 presets plus 3 groups. The set drops duplicates, so an id shared between a group and a
    // preset would also lower the count.
    EXPECT_EQ(ids.size(), 27u);
    // The same address on both calls means that one list is kept, so its ids are not created anew
    // for each caller.
    EXPECT_EQ(&Presets::groups(), &Presets::groups());
    EXPECT_EQ(Presets::funLooks()[0].id, Presets::groups()[0].items[0].id);
}

// --- What presets write ----------------------------------------------------------

struct Written {
    // Holds UTF-8 text, hence the fromUtf8 conversion before the lookup. The rows are filled by
    // position, so a member moved here must be moved in each row too.
    const char* name;
    LayerMode mode;
    GuideType guide;
    double guideRadius, R0, freq, spin, loops, samples, stroke;
    bool follow;
    DecayType decayType;
    double decay, depth, radiusFreq;
    ColorMode colorMode;
};

TEST(PresetValues, WriteTheirTables) {
    using enum LayerMode;
    const Written rows[] = {
        {"Classic Rosette", pen, GuideType::circle, 200, 80, 7, 1, 1, 360, 3, false, DecayType::none, 0, 0, 0,
         ColorMode::solid},
        {"Gear Flower", pen, GuideType::polygon, 200, 110, 11, 1, 1, 600, 2, true, DecayType::none, 0, 0, 0,
         ColorMode::linear},
        {"Spiral Decay", pen, GuideType::circle, 200, 160, 9, 1, 4, 480, 2, false, DecayType::exponential, 2.2,
         0, 0, ColorMode::linear},
        {"Hypno Pulse", pen, GuideType::circle, 200, 120, 17, -1, 1, 800, 1.5, false, DecayType::none, 0, 0.35,
         3, ColorMode::rainbow},
        {"Machine · Moiré Bundle", pen, GuideType::circle, 175, 150, 6.97, 1, 28, 260, 1, false,
         DecayType::none, 0, 0, 0, ColorMode::linear},
        {"Machine · Hypno Web", pen, GuideType::circle, 200, 120, 23.42, -1, 6, 520, 1, false, DecayType::none,
         0, 0, 0, ColorMode::rainbow},
        {"Stamp · Ring of Rings", stamp, GuideType::circle, 180, 180, 0, 1, 1, 360, 1.5, false,
         DecayType::none, 0, 0, 0, ColorMode::radial},
        {"Stamp · Star Tunnel", stamp, GuideType::circle, 16, 430, 0.5, 1, 1, 360, 1.5, false,
         DecayType::linear, 0.95, 0, 0, ColorMode::linear},
    };
    for (const Written& w : rows) {
        SCOPED_TRACE(w.name);
        LayerModel layer;
        // Start from a layer that every reset field differs on.
        layer.setMode(w.mode == LayerMode::pen ? LayerMode::stamp : LayerMode::pen);
        // Phase has no column in the table: each of these presets is expected to bring it back to
        // 0.
        layer.setPhase(45);
        layer.setDecayType(DecayType::grow);
        layer.setDecay(5);
        layer.setRadiusDepth(0.9);
        layer.setRadiusFreq(11);
        layer.setFollowTangent(!w.follow);
        presetNamed(QString::fromUtf8(w.name)).apply(layer);
        EXPECT_EQ(layer.mode(), w.mode);
        EXPECT_EQ(layer.guideType(), w.guide);
        EXPECT_EQ(layer.guideRadius(), w.guideRadius);
        EXPECT_EQ(layer.R0(), w.R0);
        EXPECT_EQ(layer.freq(), w.freq);
        EXPECT_EQ(layer.phase(), 0);
        EXPECT_EQ(layer.spin(), w.spin);
        EXPECT_EQ(layer.loops(), w.loops);
        EXPECT_EQ(layer.samplesPerLoop(), w.samples);
        EXPECT_EQ(layer.strokeWidth(), w.stroke);
        EXPECT_EQ(layer.followTangent(), w.follow);
        EXPECT_EQ(layer.decayType(), w.decayType);
        EXPECT_EQ(layer.decay(), w.decay);
        EXPECT_EQ(layer.radiusDepth(), w.depth);
        EXPECT_EQ(layer.radiusFreq(), w.radiusFreq);
        EXPECT_EQ(layer.colorMode(), w.colorMode);
    }
}

TEST(PresetValues, PolygonSidesAndStampFields) {
    LayerModel flower;
    presetNamed("Gear Flower").apply(flower);
    EXPECT_EQ(flower.guideSides(), 5);
    expectColor(flower.colorA(), rgb8(22, 163, 74));
    expectColor(flower.colorB(), rgb8(27, 111, 214));

    LayerModel rosette;
    // A side count that no preset tested here sets, so a stray write would show.
    rosette.setGuideSides(11);
    presetNamed("Classic Rosette").apply(rosette); // a circle look leaves the sides alone
    EXPECT_EQ(rosette.guideSides(), 11);

    LayerModel ribbon;
    presetNamed("Stamp · Violet Ribbon").apply(ribbon);
    EXPECT_EQ(ribbon.stampShape(), StampShape::ellipse);
    EXPECT_EQ(ribbon.stampCount(), 90);
    EXPECT_EQ(ribbon.stampAspect(), 0.45);
    EXPECT_EQ(ribbon.stampSides(), 4);
    expectColor(ribbon.colorA(), rgb8(59, 29, 143));
    expectColor(ribbon.colorB(), rgb8(225, 29, 214));

    LayerModel weave;
    presetNamed("Stamp · Triangle Weave").apply(weave);
    EXPECT_EQ(weave.stampShape(), StampShape::polygon);
    EXPECT_EQ(weave.stampCount(), 120);
    EXPECT_EQ(weave.stampSides(), 3);
    EXPECT_EQ(weave.guideRadius(), 230);
}

// The frequencies are gear ratios rounded to thousandths, and the loops are the turns after which
// the figure closes. For Petal Burst 17 / 7 = 2.4286 becomes 2.429 with 7 loops, and for Triple
// Swirl 11 / 14 = 0.7857 becomes 0.786 with 14 loops.
TEST(PresetValues, KitsGiveTheGearResults) {
    struct Row {
        const char* name;
        double guideRadius, R0, freq, loops, samples, spin;
    };
    const Row rows[] = {
        {"Kit · Petal Burst", 190, 65, 2.429, 7, 520, -1}, {"Kit · 8-Point Star", 190, 101, 1.667, 3, 867, -1},
        {"Kit · Triple Swirl", 190, 200, 0.786, 14, 200, -1}, {"Kit · Ring Flower", 190, 210, 0.6, 5, 520, -1},
        {"Kit · Lace Wheel", 190, 61, 2.333, 3, 867, -1},    {"Kit · Spiky Epi", 190, 30, 5, 1, 1600, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LayerModel layer;
        presetNamed(QString::fromUtf8(r.name)).apply(layer);
        EXPECT_EQ(layer.guideRadius(), r.guideRadius);
        EXPECT_EQ(layer.R0(), r.R0);
        EXPECT_EQ(layer.freq(), r.freq);
        EXPECT_EQ(layer.loops(), r.loops);
        EXPECT_EQ(layer.samplesPerLoop(), r.samples);
        EXPECT_EQ(layer.spin(), r.spin);
        EXPECT_EQ(layer.phase(), 0);
    }
}

TEST(PresetValues, PetalBurstTurnsAnyLayerIntoAPenOnACircle) {
    LayerModel layer;
    // Each of these settings contradicts the kit, so the checks below pass only if it writes the
    // mode, the guide and the decay itself.
    layer.setMode(LayerMode::stamp);
    layer.setGuideType(GuideType::polygon);
    layer.setDecayType(DecayType::exponential);
    layer.setDecay(2);
    presetNamed("Kit · Petal Burst").apply(layer);
    EXPECT_EQ(layer.mode(), LayerMode::pen);
    EXPECT_EQ(layer.guideType(), GuideType::circle);
    EXPECT_EQ(layer.decayType(), DecayType::none);
    EXPECT_EQ(layer.decay(), 0);
    EXPECT_EQ(layer.samplesPerLoop(), 520); // not the gear's 371
    EXPECT_EQ(layer.colorMode(), ColorMode::rainbow);
    EXPECT_EQ(layer.strokeWidth(), 2);
}

TEST(PresetValues, StarTunnelKeepsSamplesAndSetsOneLoop) {
    LayerModel layer;
    // Neither 777 nor 9 is a default, so keeping one and replacing the other is visible. The 360
    // samples expected of this preset in the table test are therefore what a new layer starts
    // with, not something the preset writes.
    layer.setSamplesPerLoop(777);
    layer.setLoops(9);
    presetNamed("Stamp · Star Tunnel").apply(layer);
    EXPECT_EQ(layer.samplesPerLoop(), 777);
    EXPECT_EQ(layer.loops(), 1);
    EXPECT_EQ(layer.stampShape(), StampShape::star);
}

TEST(PresetValues, ColourModesWriteOnlyTheColoursTheyUse) {
    // Both colours are partly transparent while the preset colours are opaque, so a write shows in
    // the alpha channel even if the other channels came close.
    const RGBA a{0.1, 0.2, 0.3, 0.5}, b{0.4, 0.5, 0.6, 0.25};
    struct Row {
        const char* name;
        std::optional<RGBA> wantA, wantB;
    };
    const Row rows[] = {
        {"Dense Web", a, b},                             // rainbow: both stay
        {"Kit · Lace Wheel", a, b},                      // rainbow
        {"Classic Rosette", rgb8(225, 29, 143), b},      // solid: only A
        {"Bloom Out", rgb8(245, 158, 11), b},            // solid
        {"Wobble Ring", rgb8(6, 182, 212), rgb8(225, 29, 143)},
        {"Stamp · Ring of Rings", rgb8(6, 182, 212), rgb8(6, 107, 255)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LayerModel layer;
        layer.setColorA(a);
        layer.setColorB(b);
        presetNamed(QString::fromUtf8(r.name)).apply(layer);
        expectColor(layer.colorA(), *r.wantA);
        expectColor(layer.colorB(), *r.wantB);
    }
}

TEST(PresetValues, WritesBaseValuesUnclampedAndLeavesTracksAlone) {
    // One layer takes the presets one after another, so the track has to survive the whole series
    // and not just a single apply.
    LayerModel layer;
    const KeyTrack r0Track{Keyframe{QUuid::createUuid(), 0, 5000, Ease::linear, std::nullopt, std::nullopt},
                           Keyframe{QUuid::createUuid(), 2, 6000, Ease::linear, std::nullopt, std::nullopt}};
    // The keys stand at 0 and 2 with values far above what the presets give R0, so a value taken
    // from the base could not be mistaken for one from the track.
    layer.setTrack(Param::R0, r0Track);
    layer.setLoopMode(Param::R0, LoopMode::pingPong);
    for (const PresetGroup& g : Presets::groups()) {
        for (const Preset& p : g.items) {
            SCOPED_TRACE(p.name.toStdString());
            p.apply(layer);
            ASSERT_NE(layer.track(Param::R0), nullptr);
            EXPECT_EQ(*layer.track(Param::R0), r0Track); // keys beyond the limit stay unclamped
            EXPECT_EQ(layer.loopMode(Param::R0), LoopMode::pingPong);
            // Position 1 is halfway between the keys: 5000 + (6000 - 5000) * 0.5 = 5500, whichever
            // base value the preset has just written.
            EXPECT_EQ(layer.value(Param::R0, 1), 5500); // still drawn from the track
            // Still one track, so no preset adds a track of its own.
            EXPECT_EQ(layer.tracks().size(), 1u);
        }
    }
    // The base value was written all the same, outside the editors' slider range.
    EXPECT_EQ(layer.R0(), 150); // the last preset, "Stamp · Triangle Weave"
    presetNamed("Stamp · Star Tunnel").apply(layer);
    EXPECT_EQ(layer.R0(), 430);         // above the R0 slider range (0...400)
    EXPECT_EQ(layer.guideRadius(), 16); // below the radius slider range (20...600)
}

TEST(PresetValues, LeaveUnnamedFieldsAsTheyWere) {
    for (const PresetGroup& g : Presets::groups()) {
        for (const Preset& p : g.items) {
            SCOPED_TRACE(p.name.toStdString());
            // A new layer for each preset, so that a stray write is reported under the preset that
            // made it.
            LayerModel layer;
            layer.setName("Mine");
            layer.setVisible(false);
            // The values differ from one another, so a write that reached the wrong parameter
            // would be seen as well.
            const std::pair<Param, double> kept[] = {{Param::posX, 12},   {Param::posY, -7},
                                                     {Param::scale, 55},  {Param::rotation, 30},
                                                     {Param::opacity, 60}, {Param::penSize, 22},
                                                     {Param::cometLen, 33}};
            for (auto [param, v] : kept) layer.setBaseValue(param, v);
            layer.setPenHead(false);
            layer.setComet(true);
            layer.setClipStart(1);
            layer.setClipEnd(2);
            layer.setClipEase(Ease::easeIn);
            layer.setDissolve(true);
            layer.setOutStart(3);
            layer.setOutEnd(4);
            layer.setPathPoints({{1, 2}, {3, 4}});
            layer.setPathClosed(false);
            layer.setPathSmooth(false);
            layer.setLoopMode(Param::posX, LoopMode::loop);
            // Read back from the layer instead of written out again, so the check compares with
            // whatever form the setter stored.
            const auto path = layer.pathPoints();
            p.apply(layer);
            EXPECT_EQ(layer.name(), "Mine");
            EXPECT_FALSE(layer.visible());
            for (auto [param, v] : kept) EXPECT_EQ(layer.baseValue(param), v) << toString(param);
            EXPECT_FALSE(layer.penHead());
            EXPECT_TRUE(layer.comet());
            EXPECT_EQ(layer.clipStart(), 1);
            EXPECT_EQ(layer.clipEnd(), 2);
            EXPECT_EQ(layer.clipEase(), Ease::easeIn);
            EXPECT_TRUE(layer.dissolve());
            EXPECT_EQ(layer.outStart(), 3);
            EXPECT_EQ(layer.outEnd(), 4);
            EXPECT_EQ(layer.pathPoints(), path);
            EXPECT_FALSE(layer.pathClosed());
            EXPECT_FALSE(layer.pathSmooth());
            EXPECT_EQ(layer.loopMode(Param::posX), LoopMode::loop);
        }
    }
}

TEST(PresetValues, EnumerationsNotifyOnlyOnChangeBaseValuesAlways) {
    LayerModel layer;
    // The first apply brings the layer to the preset's values, and the counter is attached only
    // afterwards. The second apply then writes values that are already there, which separates
    // setters that compare first from those that notify regardless.
    presetNamed("Classic Rosette").apply(layer);
    Notifications n(layer);
    presetNamed("Classic Rosette").apply(layer);
    for (Field f : {Field::mode, Field::guideType, Field::spin, Field::followTangent, Field::decayType,
                    Field::colorMode})
        EXPECT_EQ(n[f], 0) << static_cast<int>(f);
    // Base values equal to the old ones still notify, so a listener can't take this signal as
    // proof of a change.
    EXPECT_GT(n[Field::base], 0);
    EXPECT_EQ(n[Field::baseColors], 1); // solid: colour A only
}

// --- Colours -------------------------------------------------------------------------

TEST(HsbColor, ConvertsInDoubles) {
    struct Row {
        double h, s, v;
        RGBA want;
    };
    // The hue is a fraction of a full turn, split into six sectors. For hue 0.25 the position is
    // 1.5, sector 1 and half way through it: red is 0.9 * (1 - 0.7 * 0.5), green stays at the
    // brightness 0.9, and blue is at the floor 0.9 * (1 - 0.7). With saturation 0 the hue has no
    // effect, and with brightness 0 the result is black.
    const Row rows[] = {
        {0, 1, 1, {1, 0, 0, 1}},
        {1, 1, 1, {1, 0, 0, 1}}, // a full turn is red again
        {1.0 / 6, 1, 1, {1, 1, 0, 1}},
        {1.0 / 3, 1, 1, {0, 1, 0, 1}},
        {0.5, 1, 1, {0, 1, 1, 1}},
        {2.0 / 3, 1, 1, {0, 0, 1, 1}},
        {5.0 / 6, 1, 1, {1, 0, 1, 1}},
        {0.25, 0.7, 0.9, {0.9 * (1 - 0.35), 0.9, 0.9 * (1 - 0.7), 1}},
        {0.5, 0.7, 0.9, {0.9 * (1 - 0.7), 0.9, 0.9, 1}},
        {0.75, 0.5, 1, {0.75, 0.5, 1, 1}},
        {0.3, 0, 0.4, {0.4, 0.4, 0.4, 1}},
        {0.9, 1, 0, {0, 0, 0, 1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.h << " " << r.s << " " << r.v);
        expectColor(hsbColor(r.h, r.s, r.v), r.want);
    }
    EXPECT_EQ(hsbColor(0.5, 0.7, 0.9, 0.25).a, 0.25);
    // The largest hue below 1 stays in the last sector: nearly red, never an overflow.
    const RGBA last = hsbColor(std::nextafter(1.0, 0.0), 1, 1);
    // Red and green are exact here, but blue is still falling to zero at the end of the turn, so
    // it gets an upper bound instead of an equality.
    EXPECT_EQ(last.r, 1);
    EXPECT_EQ(last.g, 0);
    EXPECT_LT(last.b, 1e-12);
}

// --- Random draws ----------------------------------------------------------------------

TEST(RandomDraws, NumbersCoverTheClosedRange) {
    // The first four answers serve number draws and the last three whole draws. N / 4 in 60 to 220
    // gives 60 + 160 / 4 = 100, while a whole draw adds the answer to the lower end: 400 + 99 =
    // 499.
    Script s({0, N, N / 2, N / 4, 0, 7, 99});
    const auto src = s.source();
    EXPECT_EQ(Presets::randomNumber(src, 1, 3), 1);
    EXPECT_EQ(Presets::randomNumber(src, 1, 3), 3); // b itself can occur
    EXPECT_EQ(Presets::randomNumber(src, 1, 3), 2);
    EXPECT_EQ(Presets::randomNumber(src, 60, 220), 100);
    EXPECT_EQ(Presets::randomWhole(src, 30, 120), 30);
    EXPECT_EQ(Presets::randomWhole(src, 3, 10), 10);
    EXPECT_EQ(Presets::randomWhole(src, 400, 900), 499);
    // Number draws ask for N whatever their range. Whole draws ask for upper end minus lower end,
    // such as 120 - 30 = 90, which makes both ends reachable.
    EXPECT_EQ(s.maxima, (std::vector<std::uint64_t>{N, N, N, N, 90, 7, 500}));
}

TEST(RandomDraws, SystemSourceStaysInRange) {
    const RandomSource src = Presets::systemRandom();
    for (int i = 0; i < 200; ++i) {
        // The argument is the largest answer allowed, not the number of answers: 3 permits four
        // values.
        EXPECT_LE(src(3), 3u);
        const double x = Presets::randomNumber(src, 0.5, 0.98);
        EXPECT_GE(x, 0.5);
        EXPECT_LE(x, 0.98);
        LayerModel layer;
        Presets::random(layer);
        EXPECT_NE(layer.colorMode(), ColorMode::radial);
    }
}

// --- Random layers ---------------------------------------------------------------------

TEST(RandomLayer, StampKind) {
    // kind, colour mode, hue A, hue B, stroke; shape, count, size, turns, radius, aspect, sides
    Script s({5, 2, at(0.5), at(0.25), at(0.5), 0, 10, at(0.5), 3, at(0.25), at(0.5), 2});
    LayerModel layer;
    // Decay and tangent following are switched on beforehand because a stamp layer has to clear
    // them, as checked below.
    layer.setDecayType(DecayType::grow);
    layer.setFollowTangent(true);
    Presets::random(layer, s.source());
    EXPECT_TRUE(s.used());
    // The first five draws, up to the stroke width, are shared by the kinds tested here, and the
    // rest belong to the stamp. The 2 is the choice among three shapes.
    EXPECT_EQ(s.maxima, (std::vector<std::uint64_t>{5, 3, N, N, N, 2, 90, N, 4, N, N, 4}));
    EXPECT_EQ(layer.mode(), LayerMode::stamp);
    EXPECT_EQ(layer.stampShape(), StampShape::ellipse);
    EXPECT_EQ(layer.guideType(), GuideType::circle);
    EXPECT_EQ(layer.guideRadius(), 100);
    EXPECT_EQ(layer.spin(), 1);
    // 30 plus the answer 10. With a maximum of 90, the count runs from 30 to 120.
    EXPECT_EQ(layer.stampCount(), 40);
    EXPECT_EQ(layer.R0(), 210);
    // The answer 3 counts half turns, so the maximum of 4 stands for a frequency of 2.
    EXPECT_EQ(layer.freq(), 1.5);
    // Spelled out in the form of the draw's own arithmetic, because the comparison is exact and a
    // literal 0.65 could differ in the last bit.
    EXPECT_EQ(layer.stampAspect(), 0.3 + (1 - 0.3) * 0.5);
    // 3 plus the answer 2. The maximum of 4 gives 3 to 7 sides.
    EXPECT_EQ(layer.stampSides(), 5);
    EXPECT_EQ(layer.loops(), 1);
    EXPECT_EQ(layer.strokeWidth(), 1); // replaces the random width
    EXPECT_EQ(layer.decayType(), DecayType::none);
    EXPECT_FALSE(layer.followTangent());
    EXPECT_EQ(layer.colorMode(), ColorMode::linear);
    expectColor(layer.colorA(), hsbColor(0.5, 0.7, 0.9));
    expectColor(layer.colorB(), hsbColor(0.25, 0.7, 0.9));
}

TEST(RandomLayer, StampKindWithoutEllipseDrawsNoAspect) {
    Script s({5, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4});
    LayerModel layer;
    // Set to something other than 1, so the check below proves that the aspect is reset and not
    // merely left alone.
    layer.setStampAspect(0.2);
    Presets::random(layer, s.source());
    EXPECT_TRUE(s.used());
    // One draw shorter than for the ellipse: the number after the radius is missing, and the sides
    // follow at once.
    EXPECT_EQ(s.maxima, (std::vector<std::uint64_t>{5, 3, N, N, N, 2, 90, N, 4, N, 4}));
    EXPECT_EQ(layer.stampShape(), StampShape::star);
    EXPECT_EQ(layer.stampAspect(), 1);
    EXPECT_EQ(layer.stampSides(), 7);
    EXPECT_EQ(layer.freq(), 0);
}

TEST(RandomLayer, GearKind) {
    struct Row {
        std::uint64_t kind, typeDraw;
        GearType type;
    };
    // Kinds 2 and 3 both lead to gears. Fraction 0.5 of the type draw goes with an inside wheel
    // and 0.125 with an outside one.
    for (const Row& r : {Row{2, at(0.5), GearType::inside}, Row{3, at(0.125), GearType::outside}}) {
        SCOPED_TRACE(r.kind);
        // kind, colour mode, hues, stroke; ring, wheel, type, hole
        Script s({r.kind, 3, 0, 0, 0, 1, 3, r.typeDraw, at(0.75)});
        LayerModel layer;
        layer.setMode(LayerMode::stamp);
        Presets::random(layer, s.source());
        EXPECT_TRUE(s.used());
        EXPECT_EQ(s.maxima, (std::vector<std::uint64_t>{5, 3, N, N, N, 2, 11, N, N}));
        LayerModel want;
        // The expected layer comes from applyGear itself, so this test covers how draws become
        // arguments and not the gear formulas. Answer 1 picks the ring of 144, answer 3 the wheel
        // of 42, and the hole fraction is 0.5 + 0.48 * 0.75 = 0.86.
        applyGear(want, 144, 42, 0.5 + (0.98 - 0.5) * 0.75, r.type);
        EXPECT_EQ(layer.mode(), LayerMode::pen);
        // The base values are compared as a whole, so a parameter that the generator changes on
        // top of the gear fails here without being named. The stroke width is the one expected
        // difference and is patched into a copy.
        EXPECT_EQ(layer.base(), [&] {
            auto b = want.base();
            b[Param::strokeWidth] = 1; // the random width stays
            return b;
        }());
        // An inside wheel turns against the sense of an outside one.
        EXPECT_EQ(layer.spin(), r.type == GearType::inside ? -1 : 1);
        EXPECT_EQ(layer.colorMode(), ColorMode::rainbow);
        expectColor(layer.colorA(), {0.9, 0.9 * (1 - 0.7), 0.9 * (1 - 0.7), 1}); // hue 0, brightness 0.9
    }
}

TEST(RandomLayer, MoireKind) {
    // kind, colour mode, hues, stroke; radius, R0, freq, spin, loops, samples
    Script s({4, 0, 0, 0, at(0.75), at(0.5), at(0.5), at(0.5), 0, 7, 30});
    LayerModel layer;
    // The layer begins with a polygon, phase, decay, wobble and tangent following, and the
    // generator has to undo each of them. No draw belongs to these resets, so maxima alone would
    // not reveal a missing one.
    layer.setGuideType(GuideType::polygon);
    layer.setPhase(90);
    layer.setDecayType(DecayType::linear);
    layer.setDecay(1);
    layer.setRadiusDepth(0.5);
    layer.setRadiusFreq(4);
    layer.setFollowTangent(true);
    Presets::random(layer, s.source());
    EXPECT_TRUE(s.used());
    EXPECT_EQ(s.maxima, (std::vector<std::uint64_t>{5, 3, N, N, N, N, N, N, 1, 14, 100}));
    EXPECT_EQ(layer.mode(), LayerMode::pen);
    EXPECT_EQ(layer.guideType(), GuideType::circle);
    EXPECT_EQ(layer.guideRadius(), 160);
    EXPECT_EQ(layer.R0(), 180);
    // The draw gives 3 + 9 * 0.5 = 7.5, and 0.97 is added afterwards. The sum is left unevaluated
    // to match that rounding exactly.
    EXPECT_EQ(layer.freq(), 7.5 + 0.97);
    EXPECT_EQ(layer.phase(), 0);
    // A two-way draw: answer 0 gives -1 and answer 1 gives 1.
    EXPECT_EQ(layer.spin(), -1);
    EXPECT_FALSE(layer.followTangent());
    EXPECT_EQ(layer.decayType(), DecayType::none);
    EXPECT_EQ(layer.decay(), 0);
    EXPECT_EQ(layer.radiusDepth(), 0);
    EXPECT_EQ(layer.radiusFreq(), 0);
    // 18 + 7, from a range of 18 to 32. The samples follow the same way: 220 + 30 = 250, from 220
    // to 320.
    EXPECT_EQ(layer.loops(), 25);
    EXPECT_EQ(layer.samplesPerLoop(), 250);
    EXPECT_EQ(layer.strokeWidth(), 1);
    EXPECT_EQ(layer.colorMode(), ColorMode::solid);
}

TEST(RandomLayer, OffsetKindOnAPolygonWithDecayAndWobble) {
    Script s({0, 1, 0, 0, at(0.5),          // kind, colour mode, hues, stroke
              at(0.75), at(0.5), 4, at(0.5), // polygon, radius, sides, R0
              at(0.5), 90, 1, at(0.5),       // freq, phase, spin, follow
              2, at(0.5),                    // exponential decay, amount
              at(0.25), at(0.5), 3,          // wobble on, depth, frequency
              3, 100});                      // loops, samples
    LayerModel layer;
    Presets::random(layer, s.source());
    EXPECT_TRUE(s.used());
    // The longest sequence of draws tested, since each optional part is taken: following the
    // tangent for a polygon, an amount for the decay, and a depth and frequency for the wobble.
    EXPECT_EQ(s.maxima,
              (std::vector<std::uint64_t>{5, 3, N, N, N, N, N, 6, N, N, 360, 1, N, 4, N, N, N, 10, 3, 500}));
    EXPECT_EQ(layer.mode(), LayerMode::pen);
    EXPECT_EQ(layer.guideType(), GuideType::polygon);
    EXPECT_EQ(layer.guideRadius(), 190);
    // 3 plus the answer 4. The maximum of 6 allows up to 9 sides.
    EXPECT_EQ(layer.guideSides(), 7);
    EXPECT_EQ(layer.R0(), 105);
    // 2 + 28 * 0.5.
    EXPECT_EQ(layer.freq(), 16);
    EXPECT_EQ(layer.phase(), 90);
    EXPECT_EQ(layer.spin(), 1);
    EXPECT_TRUE(layer.followTangent());
    EXPECT_EQ(layer.decayType(), DecayType::exponential);
    EXPECT_EQ(layer.decay(), 1.75);
    EXPECT_EQ(layer.radiusDepth(), 0.38); // 0.375 rounded half away to hundredths
    EXPECT_EQ(layer.radiusFreq(), 5);
    // With a decay the loops start at 2, so the answer 3 gives 5. The maximum of 3 makes that the
    // upper end.
    EXPECT_EQ(layer.loops(), 5);
    EXPECT_EQ(layer.samplesPerLoop(), 500);
    EXPECT_EQ(layer.strokeWidth(), 2); // the random width stays
}

TEST(RandomLayer, OffsetKindOnACircleWithoutDecay) {
    Script s({1, 0, 0, 0, 0,                  // kind, colour mode, hues, stroke
              at(0.25), 0, 0, 0, at(0.1875), 0, 0, // circle, radius, sides, R0, freq, phase, spin
              1,                              // no decay: no amount drawn
              at(0.5),                        // no wobble
              1, 0});                         // loops, samples
    LayerModel layer;
    // These stale values have no draw of their own in this run, so they must be cleared outright
    // for the checks below to hold.
    layer.setFollowTangent(true);
    layer.setRadiusDepth(0.3);
    layer.setRadiusFreq(4);
    layer.setDecay(2);
    Presets::random(layer, s.source());
    EXPECT_TRUE(s.used());
    // Four draws fewer than on the polygon with decay and wobble. No tangent draw follows the
    // spin, the decay type has no amount after it, and the wobble draw at fraction 0.5 means off,
    // so its depth and frequency are skipped.
    EXPECT_EQ(s.maxima, (std::vector<std::uint64_t>{5, 3, N, N, N, N, N, 6, N, N, 360, 1, 4, N, 1, 500}));
    EXPECT_EQ(layer.guideType(), GuideType::circle);
    EXPECT_EQ(layer.guideSides(), 3); // written for circles too
    EXPECT_EQ(layer.freq(), 7.3);     // 2 + 28·0.1875 = 7.25, halves away from zero
    EXPECT_EQ(layer.phase(), 0);
    EXPECT_EQ(layer.spin(), -1);
    EXPECT_FALSE(layer.followTangent());
    EXPECT_EQ(layer.decayType(), DecayType::none);
    EXPECT_EQ(layer.decay(), 0);
    EXPECT_EQ(layer.radiusDepth(), 0);
    EXPECT_EQ(layer.radiusFreq(), 0);
    // Without a decay the loops are 1 or 2, hence the maximum of 1 in the list above.
    EXPECT_EQ(layer.loops(), 2);
    EXPECT_EQ(layer.samplesPerLoop(), 400);
    EXPECT_EQ(layer.strokeWidth(), 1);
}

TEST(RandomLayer, SeededRunsKeepTheRules) {
    // The fixed seed makes runs repeatable with one standard library. The distribution's algorithm
    // differs between libraries, so the checks use ranges and rough counts instead of exact
    // layers.
    std::mt19937_64 engine(20240607);
    std::uint64_t firstDraw = 0;
    int draws = 0;
    const RandomSource seeded = [&](std::uint64_t maxInclusive) {
        const std::uint64_t k = std::uniform_int_distribution<std::uint64_t>(0, maxInclusive)(engine);
        // The first draw of each layer is its kind, which the layer does not store. It is caught
        // here to tell the loop which rules apply.
        if (draws++ == 0) firstDraw = k;
        return k;
    };
    std::map<int, int> kinds;
    std::set<ColorMode> modes;
    for (int i = 0; i < 3000; ++i) {
        LayerModel layer;
        // Must be reset before each layer, or firstDraw would keep the kind of the very first one.
        draws = 0;
        Presets::random(layer, seeded);
        const int kind = static_cast<int>(firstDraw); // 0-1 offset, 2-3 gear, 4 moire, 5 stamp
        kinds[kind]++;
        modes.insert(layer.colorMode());
        EXPECT_NE(layer.colorMode(), ColorMode::radial);
        EXPECT_EQ(layer.mode(), kind == 5 ? LayerMode::stamp : LayerMode::pen);
        if (kind >= 4) {
            EXPECT_EQ(layer.strokeWidth(), 1);
        }
        if (kind == 4) {
            // The small margin allows for rounding when 0.97 is added to the drawn hundredths.
            EXPECT_GE(layer.freq(), 3.97 - 1e-9);
            EXPECT_LE(layer.freq(), 12.97 + 1e-9);
            // Whole hundredths plus 0.97 (7.45 + 0.97 = 8.42: the last digit is not always 7).
            const double cents = (layer.freq() - 0.97) * 100;
            EXPECT_NEAR(cents, std::round(cents), 1e-6);
            EXPECT_GE(layer.loops(), 18);
            EXPECT_LE(layer.loops(), 32);
        }
        if (kind <= 1) {
            const bool decays = layer.decayType() != DecayType::none;
            EXPECT_GE(layer.loops(), decays ? 2 : 1);
            EXPECT_LE(layer.loops(), decays ? 5 : 2);
            // Holds in both directions: a layer without decay has amount 0, and a decaying one
            // never gets an amount of 0.
            EXPECT_EQ(layer.decay() == 0, !decays);
            EXPECT_GE(layer.strokeWidth(), 1);
            EXPECT_LE(layer.strokeWidth(), 3);
        }
        if (kind == 2 || kind == 3) {
            // Bounds the guide radius plus R0 for whichever ring, wheel and hole were drawn.
            EXPECT_EQ(layer.guideRadius() + layer.R0() <= 461, true);
            EXPECT_EQ(std::abs(layer.spin()), 1);
        }
    }
    // With a mean of 500 and a standard deviation of about 20, a count of 350 lies some seven
    // deviations low, so a fair choice of kind does not fail by chance.
    for (int k = 0; k < 6; ++k) EXPECT_GT(kinds[k], 350) << k; // about 500 each
    // Solid, linear and rainbow. The colour draw has four answers, so two of them share a mode.
    EXPECT_EQ(modes.size(), 3u);
}
