/*
 * Covers what a layer stores: its defaults, its change notifications, the order in which a value
 * is looked up, and the editing of keyframe tracks. A read takes a track with keys first, then the
 * base map, then the built-in default; setValue writes to a key when there is a track with keys
 * and to the base otherwise. Tracks stay in time order, and one tolerance decides when a time
 * belongs to an existing key. Pasting is checked against hand-written results and against a plain
 * reference that applies the clip key by key.
 */
#include "model/LayerModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>

using namespace orvane;
using Field = LayerModel::Field;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each call gives a fresh id, and handles and colour start out unset; tests that need them fill
// them in afterwards.
Keyframe key(double time, double value, Ease ease = Ease::linear) {
    return Keyframe{QUuid::createUuid(), time, value, ease, std::nullopt, std::nullopt};
}

// Counts the notifications of each field.
class Notifications {
public:
    explicit Notifications(LayerModel& layer) {
        // The lambda keeps a pointer to this object and the connection has no context of its own,
        // so it lasts as long as the layer. The layer must not change after the counter is gone,
        // and the counter must not be copied or moved.
        QObject::connect(&layer, &LayerModel::changed, [this](Field f) { counts_[static_cast<int>(f)]++; });
    }
    int operator[](Field f) const { return counts_[static_cast<int>(f)]; }
    int total() const {
        int n = 0;
        for (int c : counts_) n += c;
        return n;
    }

private:
    // Indexed by the value of Field, so each enumerator that is sent has to be below 32.
    std::array<int, 32> counts_{};
};

} // namespace

TEST(LayerModelInit, StartsFromTheDefaults) {
    LayerModel layer;
    EXPECT_EQ(layer.name(), "Pattern");
    EXPECT_EQ(layer.base().size(), 21u);
    EXPECT_EQ(layer.baseValue(Param::samplesPerLoop), 360);
    EXPECT_EQ(layer.colorA(), (RGBA{225 / 255.0, 29 / 255.0, 143 / 255.0, 1}));
    EXPECT_EQ(layer.clipEnd(), 4);
    EXPECT_EQ(layer.outEnd(), 9);
    EXPECT_TRUE(layer.tracks().empty());
    // Constructing a layer computes no curve; the marker stands until curve() runs.
    EXPECT_EQ(layer.cachedSig(), LayerModel::kNoCurve);
}

TEST(LayerModelNotify, SettersCompareFirst) {
    LayerModel layer;
    Notifications n(layer);
    layer.setName("Pattern");
    layer.setVisible(true);
    layer.setSpin(1);
    layer.setPathPoints({});
    EXPECT_EQ(n.total(), 0);
    layer.setName("Ring");
    layer.setSpin(kNaN); // NaN differs from everything
    layer.setSpin(kNaN);
    layer.setPathPoints({{1, 2}});
    layer.setPathPoints({{1, 2}});
    EXPECT_EQ(n[Field::name], 1);
    EXPECT_EQ(n[Field::spin], 2);
    EXPECT_EQ(n[Field::pathPoints], 1);
}

TEST(LayerModelNotify, EntryWritesAlwaysNotify) {
    LayerModel layer;
    Notifications n(layer);
    layer.setR0(80); // same value: still notifies
    layer.setBaseValue(Param::R0, 80);
    layer.setColorA(layer.colorA());
    layer.setLoopMode(Param::scale, LoopMode::off);
    // setR0 and setBaseValue write the same entry of the base map, so together they count as two.
    EXPECT_EQ(n[Field::base], 2);
    EXPECT_EQ(n[Field::baseColors], 1);
    EXPECT_EQ(n[Field::loopModes], 1);
    layer.setBase(layer.base()); // a whole, equal map compares
    EXPECT_EQ(n[Field::base], 2);
}

TEST(LayerModelRead, TracksThenBaseThenDefault) {
    LayerModel layer;
    layer.setBaseValue(Param::scale, 55);
    layer.setTrack(Param::scale, {}); // empty track: not animated, reads the base
    EXPECT_EQ(layer.value(Param::scale, 1), 55);
    EXPECT_FALSE(layer.isAnimated(Param::scale));
    ParamMap<double> noBase;
    // An empty map takes away the stored 55, which uncovers the built-in default.
    layer.setBase(noBase);
    EXPECT_EQ(layer.value(Param::scale, 1), 100); // built-in default
    layer.setTrack(Param::scale, {key(0, 10), key(2, 30)});
    EXPECT_EQ(layer.value(Param::scale, 1), 20);
    layer.setLoopMode(Param::scale, LoopMode::loop);
    // The loop spans the keys from 0 to 2, so 3 wraps to 1, where the value is again halfway
    // between 10 and 30.
    EXPECT_EQ(layer.value(Param::scale, 3), 20);
    layer.setGuideSides(40); // convenience writes are not clamped
    EXPECT_EQ(layer.guideSides(), 40);
}

TEST(LayerModelRead, ColoursFallBackToBaseThenWhite) {
    LayerModel layer;
    layer.setTrack(Param::colorA, {key(0, 0), key(1, 0)}); // keys without colours
    // The track has keys but none carries a colour, so the read goes on to the base colour and,
    // once that map is empty, to white.
    EXPECT_EQ(layer.color(Param::colorA, 0.5), LayerModel::kDefaultColorA);
    layer.setBaseColors(ParamMap<RGBA>{});
    EXPECT_EQ(layer.color(Param::colorA, 0.5), (RGBA{1, 1, 1, 1}));
}

TEST(LayerModelRead, StateHoldsEveryNumericParameter) {
    LayerModel layer;
    layer.setTrack(Param::R0, {key(0, 0), key(2, 100)});
    // The state is a sample at one moment: at 1 s, R0 is halfway from 0 to 100.
    const LayerState s = layer.state(1);
    EXPECT_EQ(s.v.size(), 21u);
    EXPECT_EQ(s[Param::R0], 50);
    EXPECT_EQ(s.colorB, LayerModel::kDefaultColorB);
}

// --- Keyframe editing ------------------------------------------------------------

class KeyEditing : public ::testing::Test {
protected:
    LayerModel layer;
    // Dereferences unchecked, so the parameter must have a track. The reference leads into the
    // layer; fetch it again after an edit, which may move keys or drop the track.
    const KeyTrack& track(Param p) { return *layer.track(p); }
};

TEST_F(KeyEditing, SetValueClampsIntoTheBase) {
    layer.setValue(Param::opacity, 150, 0);
    EXPECT_EQ(layer.baseValue(Param::opacity), 100);
    layer.setValue(Param::rotation, kNaN, 0);
    // NaN is stored as the lower limit, so it doesn't reach the base.
    EXPECT_EQ(layer.baseValue(Param::rotation), -36000);
    // Without a track, setValue writes the base and doesn't start an animation.
    EXPECT_FALSE(layer.track(Param::rotation));
}

TEST_F(KeyEditing, SetValueWritesTheKeyWithinTolerance) {
    layer.setTrack(Param::R0, {key(2, 10)});
    // The tolerance is 1 / 120 s, about 0.00833. A time 0.008 off rewrites the key at 2 and leaves
    // its time alone, while 0.009 off adds a new key.
    layer.setValue(Param::R0, 20, 2.008);
    ASSERT_EQ(track(Param::R0).size(), 1u);
    EXPECT_EQ(track(Param::R0)[0].time, 2);
    EXPECT_EQ(track(Param::R0)[0].value, 20);
    layer.setValue(Param::R0, 30, 2.009);
    ASSERT_EQ(track(Param::R0).size(), 2u);
    EXPECT_EQ(track(Param::R0)[1].time, 2.009);
    EXPECT_EQ(track(Param::R0)[1].value, 30);
}

TEST_F(KeyEditing, ToleranceBoundaryIsIncluded) {
    layer.setTrack(Param::R0, {key(1, 10)});
    // The limit itself still belongs to the key; 1.0085 is 0.0085 away and finds nothing.
    EXPECT_EQ(layer.keyIndex(Param::R0, 1 + 1.0 / 120), 0u);
    EXPECT_FALSE(layer.keyIndex(Param::R0, 1.0085).has_value());
}

TEST_F(KeyEditing, AddKeyReusesANearKeyOrInheritsTheEase) {
    Keyframe first = key(1, 0, Ease::custom);
    first.bez = std::vector<double>{0.1, 0.2, 0.3, 0.4};
    layer.setTrack(Param::R0, {first, key(3, 20, Ease::easeOut)});
    // A near key is handed back by its id, and nothing is added.
    EXPECT_EQ(layer.addKey(Param::R0, 1 + 1.0 / 120), first.id);
    EXPECT_EQ(track(Param::R0).size(), 2u);
    // The new key lands between the custom key at 1 and the easeOut key at 3. It takes its ease
    // from the one before it, except that custom turns into linear, because the handles aren't
    // carried over.
    const QUuid id = layer.addKey(Param::R0, 2);
    ASSERT_EQ(track(Param::R0).size(), 3u);
    const Keyframe& added = track(Param::R0)[1];
    EXPECT_EQ(added.id, id);
    EXPECT_EQ(added.ease, Ease::linear); // custom is not inherited
    EXPECT_FALSE(added.bez.has_value());
    EXPECT_EQ(added.value, layer.value(Param::R0, 2));
    layer.addKey(Param::R0, 0.2); // before the first key: the first key's ease
    EXPECT_EQ(track(Param::R0)[0].ease, Ease::linear);
}

TEST_F(KeyEditing, ColourKeysCarryTheShownColour) {
    layer.toggleAnimation(Param::colorB, 1);
    ASSERT_EQ(track(Param::colorB).size(), 1u);
    // A colour key holds its colour in rgba, and its value stays 0.
    EXPECT_EQ(track(Param::colorB)[0].value, 0);
    EXPECT_EQ(track(Param::colorB)[0].rgba, LayerModel::kDefaultColorB);
    // Colour B is animated by now, so the colour goes into a second key at 3 and the first stays.
    layer.setColor(Param::colorB, {0, 0, 0, 1}, 3);
    EXPECT_EQ(track(Param::colorB).size(), 2u);
    EXPECT_EQ(layer.color(Param::colorB, 3), (RGBA{0, 0, 0, 1}));
}

TEST_F(KeyEditing, RemovingTheLastKeyLeavesTheShownValue) {
    layer.setTrack(Param::scale, {key(0, 70), key(5, 120)});
    layer.setLoopMode(Param::scale, LoopMode::pingPong);
    layer.removeKey(Param::scale, track(Param::scale)[1].id, 3);
    EXPECT_EQ(track(Param::scale).size(), 1u);
    EXPECT_EQ(layer.loopMode(Param::scale), LoopMode::pingPong);
    // With the last key gone, the track and its loop mode go too, and the value shown, 70, moves
    // into the base so that the layer looks the same. While one key was left, the loop mode
    // stayed.
    layer.removeKey(Param::scale, track(Param::scale)[0].id, 3);
    EXPECT_FALSE(layer.track(Param::scale));
    EXPECT_FALSE(layer.loopModes().contains(Param::scale));
    EXPECT_EQ(layer.baseValue(Param::scale), 70);
}

TEST_F(KeyEditing, ToggleAnimationTwiceKeepsTheValue) {
    layer.setTrack(Param::R0, {key(0, 0), key(4, 40)});
    // At 1 s the ramp from 0 to 40 over 4 s shows 10, and switching the animation off stores that
    // in the base. Switching on and off again passes the same 10 through a single key.
    layer.toggleAnimation(Param::R0, 1);
    EXPECT_FALSE(layer.isAnimated(Param::R0));
    EXPECT_EQ(layer.baseValue(Param::R0), 10);
    layer.toggleAnimation(Param::R0, 1);
    layer.toggleAnimation(Param::R0, 1);
    EXPECT_FALSE(layer.isAnimated(Param::R0));
    EXPECT_EQ(layer.baseValue(Param::R0), 10);
}

TEST_F(KeyEditing, ToggleKeyRemovesOrAdds) {
    layer.setTrack(Param::R0, {key(0, 0), key(4, 40)});
    layer.toggleKey(Param::R0, 2);
    EXPECT_EQ(track(Param::R0).size(), 3u);
    // 2.001 is within the tolerance of the key just added at 2, so this removes that key instead
    // of adding another.
    layer.toggleKey(Param::R0, 2.001);
    EXPECT_EQ(track(Param::R0).size(), 2u);
}

TEST_F(KeyEditing, SetKeyClampsTimeAndValue) {
    Keyframe c = key(1, 0);
    c.rgba = RGBA{1, 0, 0, 1};
    layer.setTrack(Param::colorA, {c});
    layer.setTrack(Param::opacity, {key(1, 50), key(2, 60)});
    // The time is raised to 0 and the value lowered to 100. The track is sorted again, so the
    // edited key is found at index 0 afterwards.
    layer.setKey(Param::opacity, track(Param::opacity)[1].id, -1, 500);
    EXPECT_EQ(track(Param::opacity)[0].time, 0);
    EXPECT_EQ(track(Param::opacity)[0].value, 100);
    // On a colour track only the time is taken: the 7 is dropped and the value stays 0.
    layer.setKey(Param::colorA, c.id, 3, 7);
    EXPECT_EQ(track(Param::colorA)[0].time, 3);
    EXPECT_EQ(track(Param::colorA)[0].value, 0);
}

TEST_F(KeyEditing, MoveKeyOntoAnotherKeepsBothInStableOrder) {
    const Keyframe a = key(1, 1), b = key(2, 2), c = key(3, 3);
    layer.setTrack(Param::R0, {a, b, c});
    // Moving doesn't merge keys. At equal times they keep the order they had, so c comes after a.
    layer.moveKey(Param::R0, c.id, 1);
    ASSERT_EQ(track(Param::R0).size(), 3u);
    EXPECT_EQ(track(Param::R0)[0].id, a.id);
    EXPECT_EQ(track(Param::R0)[1].id, c.id);
    EXPECT_EQ(track(Param::R0)[2].id, b.id);
}

TEST_F(KeyEditing, EasesAndHandles) {
    const Keyframe k = key(1, 1);
    layer.setTrack(Param::R0, {k});
    // The first and third numbers are held between 0 and 1, so 1.2 becomes 1 and -0.5 becomes 0.
    // The second and fourth are free, so 2 and -1 stay. Setting handles also turns the ease to
    // custom.
    const std::vector<double> h{1.2, 2, -0.5, -1};
    layer.setHandles(Param::R0, k.id, h);
    EXPECT_EQ(track(Param::R0)[0].ease, Ease::custom);
    EXPECT_EQ(track(Param::R0)[0].bez, (std::vector<double>{1, 2, 0, -1}));
    // Handles need four numbers; a list of three leaves the key as it was.
    layer.setHandles(Param::R0, k.id, std::vector<double>{0.1, 0.2, 0.3});
    EXPECT_EQ(track(Param::R0)[0].bez, (std::vector<double>{1, 2, 0, -1}));
    // Handles belong to the custom ease, so choosing another one drops them.
    layer.setEase(Param::R0, k.id, Ease::easeOut);
    EXPECT_FALSE(track(Param::R0)[0].bez.has_value());
}

TEST_F(KeyEditing, PasteReplacesKeysWithinToleranceAndClamps) {
    layer.setTrack(Param::opacity, {key(5.005, 1), key(6, 2), key(7, 3)});
    const KeyTrack clip{key(1, 10), key(3, 500)};
    // The earliest key of the clip lands on the playhead and the others keep their distance: 1 and
    // 3 become 5 and 7. The first replaces the key at 5.005, the second the one at 7, with its 500
    // lowered to 100.
    layer.pasteKeys(Param::opacity, clip, 5);
    const KeyTrack& t = track(Param::opacity);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].time, 5);
    EXPECT_EQ(t[0].value, 10);
    EXPECT_NE(t[0].id, clip[0].id);
    EXPECT_EQ(t[1].value, 2); // the key at 6 s stays
    EXPECT_EQ(t[2].time, 7);
    EXPECT_EQ(t[2].value, 100);
}

// Pasting as it was first defined, key by key: each pasted key removes every key near its
// time from the track as it stands (keys pasted before it included), then joins it.
KeyTrack pastedOneByOne(KeyTrack keys, std::span<const Keyframe> pasted, double t, double lo, double hi) {
    if (pasted.empty()) return keys;
    // The clip may be in any order, so the earliest time has to be searched for rather than taken
    // from the front.
    double t0 = pasted.front().time;
    for (const Keyframe& k : pasted) t0 = std::min(t0, k.time);
    for (const Keyframe& k : pasted) {
        // Compared this way round, a NaN time fails the test and lands on 0, just as a negative
        // one does.
        const double nt = k.time - t0 + t >= 0 ? k.time - t0 + t : 0.0;
        // Must come before the copy is added, or the copy would remove itself. Copies added in
        // earlier rounds can go, which is why the later of two near keys wins.
        std::erase_if(keys, [&](const Keyframe& old) { return std::fabs(old.time - nt) <= LayerModel::kKeyTolerance; });
        Keyframe copy = k;
        copy.time = nt;
        copy.value = std::min(std::max(k.value, lo), hi);
        keys.push_back(copy);
    }
    // Until here the copies stand at the end in clip order; the erase above looks at every key, so
    // it doesn't need sorted ones.
    sortTrack(keys);
    return keys;
}

// A track as (time, value) pairs, the ids aside (pasted keys get fresh ones).
std::vector<std::pair<double, double>> timesAndValues(const KeyTrack& keys) {
    std::vector<std::pair<double, double>> out;
    for (const Keyframe& k : keys) out.emplace_back(k.time, k.value);
    return out;
}

TEST_F(KeyEditing, PasteLeavesWhatPastingKeyByKeyLeaves) {
    using TV = std::vector<std::pair<double, double>>;
    constexpr double tol = LayerModel::kKeyTolerance;
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        TV track;  // (time, value) of the keys there
        TV clip;   // (time, value) of the pasted keys, in clipboard order
        double at; // the playhead
        TV result; // on opacity (0...100)
    };
    // In the chain row 0.005 removes 0 and is then removed by 0.01, so one key is left. The row
    // after it pastes 0.01 first and 0 second; they are further apart than the tolerance, so both
    // stay. In the last row infinity minus infinity is NaN, which is not within any tolerance, so
    // both infinite keys remain.
    const std::vector<Case> cases{
        {"into an empty track", {}, {{2, 1}, {3, 2}}, 1, {{1, 1}, {2, 2}}},
        {"a key at an equal time is replaced", {{1, 5}, {2, 6}}, {{0, 9}}, 2, {{1, 5}, {2, 9}}},
        {"at the tolerance it is replaced", {{1 + tol, 5}}, {{0, 9}}, 1, {{1, 9}}},
        {"past the tolerance it stays", {{1.0085, 5}}, {{0, 9}}, 1, {{1, 9}, {1.0085, 5}}},
        {"every key near a pasted one goes", {{0.995, 1}, {1, 2}, {1.005, 3}, {1.5, 4}}, {{0, 9}}, 1, {{1, 9}, {1.5, 4}}},
        {"keys between the pasted ones stay", {{1.5, 4}, {2.5, 5}}, {{0, 1}, {1, 2}, {2, 3}}, 1, {{1, 1}, {1.5, 4}, {2, 2}, {2.5, 5}, {3, 3}}},
        {"of pasted keys near each other the later stays", {}, {{0, 1}, {0.004, 2}, {0.002, 3}}, 1, {{1.002, 3}}},
        {"a chain of near keys keeps the later of each pair", {}, {{0, 1}, {0.005, 2}, {0.01, 3}}, 0, {{0.01, 3}}},
        {"a later key far enough keeps the earlier", {}, {{0.01, 3}, {0, 1}}, 0, {{0, 1}, {0.01, 3}}},
        {"an earlier-pasted key is replaced by a later one at its time", {{5, 7}}, {{1, 1}, {0, 2}, {1, 3}}, 4, {{4, 2}, {5, 3}}},
        {"below zero every time is raised to zero and the last wins", {{0, 8}}, {{0, 1}, {0.5, 2}, {1, 3}}, -2, {{0, 3}}},
        {"equal times in the track all go", {{2, 1}, {2, 2}, {2, 3}}, {{7, 9}}, 2, {{2, 9}}},
        {"values are clamped", {}, {{0, -5}, {1, 500}}, 0, {{0, 0}, {1, 100}}},
        {"a key at an infinite time stays, near nothing", {{inf, 1}}, {{0, 2}, {inf, 3}}, 0, {{0, 2}, {inf, 1}, {inf, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This local hides the fixture's track(), hence the this-> below.
        KeyTrack track, clip;
        for (const auto& [time, value] : c.track) track.push_back(key(time, value));
        for (const auto& [time, value] : c.clip) clip.push_back(key(time, value));
        layer.setTrack(Param::opacity, track);
        layer.pasteKeys(Param::opacity, clip, c.at);
        EXPECT_EQ(timesAndValues(this->track(Param::opacity)), c.result);
        // 0 and 100 are the limits of opacity, which the reference has to be told.
        EXPECT_EQ(timesAndValues(this->track(Param::opacity)), timesAndValues(pastedOneByOne(track, clip, c.at, 0, 100)));
    }
}

TEST_F(KeyEditing, PasteMatchesPastingKeyByKeyOnCrowdedTracks) {
    // Times on a grid finer than the tolerance, so that many keys lie near each other,
    // with eases and colours that must travel with the right key.
    std::mt19937 random(7);
    // Two steps, 0.006, are within the tolerance and three, 0.009, are not, so both sides of the
    // limit come up often.
    const auto grid = [&](int steps) { return static_cast<double>(std::uniform_int_distribution<int>(0, steps)(random)) * 0.003; };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        KeyTrack track, clip;
        const int n = std::uniform_int_distribution<int>(0, 12)(random);
        const int m = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < n; ++i) track.push_back(key(grid(400), i, static_cast<Ease>(i % 3)));
        // Random times come out in any order; the layer and the reference both start from the same
        // sorted track.
        sortTrack(track);
        for (int i = 0; i < m; ++i) {
            // Clip values start at 1000 and track values stay below 12, so a surviving key's value
            // tells where it came from. This needs an upper limit for R0 of at least 1000.
            Keyframe k = key(grid(40), 1000 + i, static_cast<Ease>((i + 1) % 3));
            k.rgba = RGBA{static_cast<double>(i) / 16, 0, 0, 1};
            clip.push_back(k);
        }
        // The playhead falls between -0.3 and 0.9, so some pastes reach below zero and have times
        // raised to 0.
        const double at = grid(400) - 0.3;
        layer.setTrack(Param::R0, track);
        layer.pasteKeys(Param::R0, clip, at);
        const KeyTrack& got = this->track(Param::R0);
        const KeyTrack want = pastedOneByOne(track, clip, at, paramLimit(Param::R0).lo, paramLimit(Param::R0).hi);
        // Has to be fatal, since the loop indexes both tracks by the size of one.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].time, want[i].time);
            EXPECT_EQ(got[i].value, want[i].value);
            EXPECT_EQ(got[i].ease, want[i].ease);
            EXPECT_EQ(got[i].rgba, want[i].rgba);
            // Keys of the track keep their ids; pasted ones get fresh ones.
            if (want[i].value < 1000) EXPECT_EQ(got[i].id, want[i].id);
            else EXPECT_NE(got[i].id, want[i].id);
        }
    }
}

TEST_F(KeyEditing, ClearLookAnimationKeepsTransforms) {
    layer.setTrack(Param::posX, {key(0, 1)});
    layer.setTrack(Param::R0, {key(0, 1)});
    layer.setTrack(Param::colorA, {key(0, 0)});
    layer.setTrack(Param::freq, {});
    // Only tracks that hold keys are dropped, and posX counts as a transform rather than as part
    // of the look.
    layer.clearLookAnimation();
    EXPECT_TRUE(layer.isAnimated(Param::posX));
    EXPECT_FALSE(layer.track(Param::R0));
    EXPECT_FALSE(layer.track(Param::colorA));
    EXPECT_TRUE(layer.track(Param::freq)); // empty entries stay
}

TEST_F(KeyEditing, EveryEditNotifiesTracks) {
    Notifications n(layer);
    layer.setTrack(Param::R0, {key(1, 1)});
    layer.setValue(Param::R0, 1, 1); // same content: still notifies
    layer.moveKey(Param::R0, QUuid::createUuid(), 3); // unknown id: nothing
    // The two come from setTrack and setValue; a move that finds no key changes nothing and sends
    // nothing.
    EXPECT_EQ(n[Field::tracks], 2);
}
