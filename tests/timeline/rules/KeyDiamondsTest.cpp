/*
 * Checks the rules for keys drawn on a timeline row: how each diamond looks, which ones are drawn
 * in an exposed stretch, which one a point hits, what its tip says and what picking it changes.
 * Keys sit at x = time x points per second, and each diamond's frame reaches 8 points to either
 * side; culling and hit testing both rest on that reach. Keys are addressed by their index in the
 * track, in time order, and a later key lies on top of an earlier one. The dense tracks of 100000
 * keys show that drawing is bounded by columns rather than by keys.
 */
#include "timeline/rules/KeyDiamonds.h"
#include "timeline/rules/TimelineLayout.h"

#include "TimelineTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvane;
using test::key;

// Being selected outranks being at the playhead: with both set, the look is that of a selected key
// alone. That row also passes the colour flag with a number key, which has no colour to show, so
// neither a fill nor the colour key's 0.5 appears.
TEST(DiamondLook, SizeBorderAndShapeByState) {
    const Keyframe plain = key(1);
    struct Case { const char* what; Keyframe k; bool color, atPlayhead, selected; DiamondLook want; };
    const RGBA red{1, 0, 0, 0.5};
    const Case cases[] = {
        {"number key", plain, false, false, false, {8, 0, true, 0.5, 0, std::nullopt}},
        {"colour key", test::colorKey(1, red), true, false, false, {8, 0, true, 0.5, 0.5, red}},
        {"at the playhead", plain, false, true, false, {8, 0, true, 1.5, 0.8, std::nullopt}},
        {"selected", plain, false, false, true, {10, 0, true, 2, 1, std::nullopt}},
        {"selected at the playhead", plain, true, true, true, {10, 0, true, 2, 1, std::nullopt}},
        {"hold: an upright square", key(1, 0, Ease::hold), false, false, false, {8, 0, false, 0.5, 0, std::nullopt}},
        {"custom: rounded", key(1, 0, Ease::custom), false, false, false, {8, 4, true, 0.5, 0, std::nullopt}},
    };
    for (const Case& c : cases) EXPECT_EQ(diamondLook(c.k, c.color, c.atPlayhead, c.selected), c.want) << c.what;
}

TEST(DiamondLook, AtThePlayheadWithinA120thOfASecond) {
    // The limit itself counts, in both directions; a billionth of a second more does not.
    EXPECT_TRUE(keyAtPlayhead(key(0), 1.0 / 120));
    EXPECT_TRUE(keyAtPlayhead(key(1.0 / 120), 0));
    EXPECT_FALSE(keyAtPlayhead(key(0), 1.0 / 120 + 1e-9));
}

TEST(VisibleDiamonds, SparseKeysAreAllDrawnWhereTheirFramesReach) {
    KeyTrack keys;
    for (int i = 0; i < 10; ++i) keys.push_back(key(i));
    // pps 100: centres at 0, 100, ..., 900; each frame reaches 8 points either side.
    const auto all = visibleDiamonds(keys, 0, 450, 100);
    // Key 4 has its frame at 392...408 and is in; key 5 starts at 492, past the stretch's end at
    // 450.
    EXPECT_EQ(all, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // Key 1's frame ends at 108 and key 2's starts at 192, so this stretch falls in the gap
    // between them. One point wider on each side, as in the next check, and both are touched.
    EXPECT_EQ(visibleDiamonds(keys, 108.5, 191.5, 100), (std::vector<std::size_t>{}));
    EXPECT_EQ(visibleDiamonds(keys, 107.5, 192.5, 100), (std::vector<std::size_t>{1, 2}));
    // The range is half open: keys 1 and 2 are in it, and 3 is one past the last.
    EXPECT_EQ(keysInRange(keys, 95, 205, 100), (IndexRange{1, 3}));
    EXPECT_TRUE(visibleDiamonds(keys, 0, 450, 0).empty());
    EXPECT_TRUE(visibleDiamonds({}, 0, 450, 100).empty());
}

TEST(VisibleDiamonds, AHundredThousandKeysDrawAtMostOnePerColumn) {
    const KeyTrack keys = test::evenKeys(100000, 10);
    const double pps = timelinePPS(1000, 10, 1);   // 82.8: some 120 keys per point
    struct Case { double x0, x1; };
    // In turn the whole row, a part of it, a stretch narrower than one point and one that
    // overhangs both ends.
    for (const Case c : {Case{0, 842}, Case{100, 200}, Case{400.25, 400.75}, Case{-50, 2000}}) {
        SCOPED_TRACE(c.x0);
        const auto idx = visibleDiamonds(keys, c.x0, c.x1, pps);
        // One diamond for each point column that holds keys.
        const double span = std::min(c.x1 + 8, 828.0) - std::max(c.x0 - 8, 0.0);
        // The slack of 2 allows for columns cut at either end. For the half-point stretch the span
        // is 408.75 - 392.25 = 16.5, so 15 to 18 diamonds pass.
        EXPECT_LE(static_cast<double>(idx.size()), span + 2);
        EXPECT_GE(static_cast<double>(idx.size()), span - 2);
        EXPECT_TRUE(std::is_sorted(idx.begin(), idx.end()));
        // Sorted with no equal neighbours means that no index comes twice.
        EXPECT_EQ(std::adjacent_find(idx.begin(), idx.end()), idx.end());
        // The topmost key of the stretch is always drawn.
        EXPECT_EQ(idx.back(), keysInRange(keys, c.x0, c.x1, pps).last - 1);
    }
    // The picked key is drawn even where another covers it.
    const auto withPicked = visibleDiamonds(keys, 0, 842, pps, 12345);
    // Some 120 keys share this key's column, so thinning alone could drop it. The search needs
    // sorted indices, which the next check confirms: the picked key is put in its place, not
    // appended at the end.
    EXPECT_TRUE(std::binary_search(withPicked.begin(), withPicked.end(), std::size_t{12345}));
    EXPECT_TRUE(std::is_sorted(withPicked.begin(), withPicked.end()));
    // A picked key outside the stretch is not.
    const auto narrow = visibleDiamonds(keys, 0, 10, pps, 99999);
    EXPECT_FALSE(std::binary_search(narrow.begin(), narrow.end(), std::size_t{99999}));
}

// The centres are at 100, 105 and 300. A frame includes its left edge but not its right one: x 92
// hits key 0 and x 113 misses key 1. Where the first two overlap, from 97 on, key 1 wins. The
// row's height works the same way, with y 0 inside and y 20 outside.
TEST(DiamondHit, TheLaterOfOverlappingDiamondsWins) {
    const KeyTrack keys{key(1), key(1.05), key(3)};
    struct Case { Point p; std::optional<std::size_t> want; };
    const Case cases[] = {
        {{92, 10}, 0},  {{96.9, 10}, 0},  {{97, 10}, 1},   {{103, 0}, 1},
        {{112.9, 19.9}, 1}, {{113, 10}, std::nullopt}, {{91.9, 10}, std::nullopt},
        {{300, 10}, 2}, {{100, -0.1}, std::nullopt}, {{100, 20}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(diamondAt(keys, c.p, 100, 20), c.want) << c.p.x << "," << c.p.y;
    EXPECT_EQ(diamondAt({}, {100, 10}, 100, 20), std::nullopt);
    // At zero points per second no key has a position, so nothing is hit.
    EXPECT_EQ(diamondAt(keys, {100, 10}, 0, 20), std::nullopt);

    const KeyTrack many = test::evenKeys(100000, 10);
    const auto hit = diamondAt(many, {421, 10}, 82.8, 20);
    ASSERT_TRUE(hit);
    // Many frames cover x 421. The winner is the last key centred no further right than 421 + 8 =
    // 429.
    EXPECT_LE(std::abs(many[*hit].time * 82.8 - 421), 8);
    // Keeps the look at the following key inside the track.
    ASSERT_LT(*hit + 1, many.size());
    EXPECT_GE(many[*hit + 1].time * 82.8, 421 + 8);   // nothing later covers the point
    EXPECT_EQ(keyIndexOf(many, many[777].id), 777u);
    EXPECT_EQ(keyIndexOf(many, QUuid::createUuid()), std::nullopt);
}

TEST(DiamondTip, ValueTimeAndEase) {
    LayerModel layer;
    Keyframe k = key(2, 1.5);
    const QLocale c = QLocale::c(), german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(diamondTip(layer, Param::posX, k, c),
              "X 1.50 at 2.00s, Linear. Click to pick it (Ctrl-C copies it), right-click for easing.");
    EXPECT_EQ(diamondTip(layer, Param::posX, k, german),
              "X 1,50 at 2,00s, Linear. Click to pick it (Ctrl-C copies it), right-click for easing.");
    k.ease = Ease::easeInOut;
    layer.setMode(LayerMode::stamp);
    // With the layer in stamp mode, R0 goes by the name Size.
    EXPECT_EQ(diamondTip(layer, Param::R0, k, c),
              "Size 1.50 at 2.00s, Ease In-Out. Click to pick it (Ctrl-C copies it), right-click for easing.");
    // A colour key's tip leaves out the value and goes straight from the name to the time, here
    // 0.126 rounded to 0.13.
    const Keyframe colorKey = test::colorKey(0.126, {0, 1, 0, 1});
    EXPECT_EQ(diamondTip(layer, Param::colorA, colorKey, c),
              "Color A at 0.13s, Linear. Click to pick it (Ctrl-C copies it), right-click for easing.");
    EXPECT_EQ(diamondTip(layer, Param::colorA, colorKey, german),
              "Color A at 0,13s, Linear. Click to pick it (Ctrl-C copies it), right-click for easing.");
    const std::pair<Ease, const char*> names[] = {{Ease::linear, "Linear"}, {Ease::easeIn, "Ease In"},
                                                  {Ease::easeOut, "Ease Out"}, {Ease::easeInOut, "Ease In-Out"},
                                                  {Ease::hold, "Hold"}, {Ease::custom, "Custom Curve"}};
    for (const auto& [e, name] : names) EXPECT_EQ(easeName(e), name);
}

TEST(LayerKeyTicks, EveryParameterBoundedByTheColumns) {
    LayerModel layer;
    layer.setTrack(Param::posX, {key(1), key(2)});
    layer.setTrack(Param::colorB, {test::colorKey(1.5, {})});
    // Ticks of all the layer's tracks come in one list, and no order between tracks is promised,
    // hence the sort before comparing.
    auto xs = layerKeyTicks(layer, 0, 1000, 100);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{100, 150, 200}));
    EXPECT_EQ(layerKeyTicks(layer, 120, 140, 100).size(), 0u);
    EXPECT_EQ(layerKeyTicks(layer, 150.5, 151, 100).size(), 1u);   // a tick is 2 points wide

    layer.setTrack(Param::scale, test::evenKeys(100000, 10));
    // The dense track adds at most about one tick per column; the 20 leaves room for the edges and
    // for the other two tracks' ticks.
    EXPECT_LE(layerKeyTicks(layer, 0, 842, 82.8).size(), 842u + 20);
}

TEST(PickKey, SelectsTheKeyThenItsLayer) {
    ProjectModel p;
    const QUuid layer = p.layers()[0]->id(), k = QUuid::createUuid();
    // With no layer selected beforehand, selecting one is a real change and gets notified.
    p.setSelectedID(std::nullopt);
    std::vector<ProjectModel::Field> order;
    QObject::connect(&p, &ProjectModel::changed, [&](ProjectModel::Field f) { order.push_back(f); });
    pickKey(p, layer, Param::scale, k);
    EXPECT_EQ(order, (std::vector<ProjectModel::Field>{ProjectModel::Field::selectedKey,
                                                       ProjectModel::Field::selectedID}));
    // Read after both writes: selecting the layer must not clear the key picked just before it.
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer, Param::scale, k}));
    EXPECT_EQ(p.selectedID(), layer);
}
