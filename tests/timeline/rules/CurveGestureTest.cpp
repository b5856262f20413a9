#include "timeline/rules/CurveGesture.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using namespace orvane::curves;

namespace {

Keyframe key(double time, double value, Ease ease = Ease::linear,
             std::optional<std::vector<double>> bez = std::nullopt) {
    return Keyframe{QUuid::createUuid(), time, value, ease, std::nullopt, std::move(bez)};
}

// A 30 fps project of 10 s with one layer whose X has keys at 1 s (0), 3 s (100) and
// 5 s (50), plotted at 100 points per second over 0...100 on a canvas 132 high, so a
// value of 1 is one point and the keys sit at (100, 116), (300, 16) and (500, 66).
class CurveGestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer = project.layers().front().get();
        k = {key(1, 0), key(3, 100), key(5, 50)};
        layer->setTrack(Param::posX, k);
        project.setTime(9);
    }
    CurveFrame frame(Param p = Param::posX) const {
        return makeCurveFrame(project, *layer, p, 100, 132, ValueRange{0, 100, true});
    }
    void pick(const Keyframe& key, Param p = Param::posX) {
        project.setSelectedKey(KeyRef{layer->id(), p, key.id});
    }
    void apply(const std::optional<CurveEdit>& edit, Param p = Param::posX) {
        ASSERT_TRUE(edit);
        applyCurveEdit(project, *layer, p, *edit);
    }
    const Keyframe& keyById(const QUuid& id, Param p = Param::posX) const {
        for (const Keyframe& x : *layer->track(p))
            if (x.id == id) return x;
        throw std::runtime_error("no such key");
    }

    ProjectModel project;
    LayerModel* layer = nullptr;
    KeyTrack k;
    CurveGesture g;
};

} // namespace

// --- What a press takes hold of ---------------------------------------------------

TEST_F(CurveGestureTest, APressGrabsTheNearestKeyWithinNinePoints) {
    const struct {
        QPointF at;
        std::optional<int> key;
    } rows[] = {
        {{300, 16}, 1},
        {{308.9, 16}, 1},
        {{309, 16}, std::nullopt}, // a hit is strictly closer than 9
        {{100, 107.5}, 0},
        {{200, 66}, std::nullopt},
        {{500 + 6, 66 + 6}, 2},
    };
    for (const auto& r : rows) {
        const auto grab = hitTest(r.at, frame());
        if (!r.key) {
            EXPECT_FALSE(grab) << r.at.x() << "," << r.at.y();
            continue;
        }
        ASSERT_TRUE(grab) << r.at.x() << "," << r.at.y();
        EXPECT_EQ(*grab, (Grab{GrabKind::key, k[static_cast<std::size_t>(*r.key)].id}));
    }
}

TEST_F(CurveGestureTest, OnEqualDistancesTheEarlierKeyWins) {
    const KeyTrack twins{key(1, 50), key(1.1, 50)};
    layer->setTrack(Param::posX, twins);
    EXPECT_EQ(hitTest({105, 66}, frame())->id, twins[0].id);
}

TEST_F(CurveGestureTest, ThePickedKeysHandlesComeFirstOutgoingBeforeIncoming) {
    // Without a picked key there are no handles: the handle points grab nothing.
    EXPECT_FALSE(hitTest({366.67, 32.67}, frame()));
    pick(k[1]);
    // Outgoing handle of 3 s -> 5 s at (3.667 s, 83.3); incoming of 1 s -> 3 s at (2.333 s, 66.7).
    EXPECT_EQ(hitTest({366.67, 32.67}, frame()), (Grab{GrabKind::handleOut, k[1].id}));
    EXPECT_EQ(hitTest({233.33, 49.33}, frame()), (Grab{GrabKind::handleIn, k[0].id}));

    // Both handles lying on the picked key itself: the outgoing one wins, then the incoming
    // one, and the key is not grabbed.
    KeyTrack stacked{key(1, 0, Ease::custom, std::vector<double>{1.0 / 3, 1.0 / 3, 1, 1}),
                     key(3, 100, Ease::custom, std::vector<double>{0, 0, 2.0 / 3, 2.0 / 3}), key(5, 50)};
    layer->setTrack(Param::posX, stacked);
    project.setSelectedKey(KeyRef{layer->id(), Param::posX, stacked[1].id});
    EXPECT_EQ(hitTest({300, 16}, frame()), (Grab{GrabKind::handleOut, stacked[1].id}));
    layer->setEase(Param::posX, stacked[1].id, Ease::hold); // no outgoing handle on hold
    EXPECT_EQ(hitTest({300, 16}, frame()), (Grab{GrabKind::handleIn, stacked[0].id}));
    layer->setEase(Param::posX, stacked[0].id, Ease::hold); // nor an incoming one after a hold
    EXPECT_EQ(hitTest({300, 16}, frame()), (Grab{GrabKind::key, stacked[1].id}));
}

TEST_F(CurveGestureTest, AStalePickGrabsNoHandleAndAnUnplottableRangeNothing) {
    project.setSelectedKey(KeyRef{layer->id(), Param::posX, QUuid::createUuid()});
    EXPECT_FALSE(hitTest({366.67, 32.67}, frame()));
    CurveFrame f = frame();
    f.range = ValueRange{0, 1, false};
    EXPECT_FALSE(hitTest({100, 116}, f));
}

// --- Pressing and dragging a key ---------------------------------------------------

TEST_F(CurveGestureTest, PressingAKeyPicksItAndTwoPointsOnlyPick) {
    auto edit = g.press({300, 16}, frame());
    ASSERT_TRUE(edit);
    apply(edit);
    EXPECT_EQ(project.selectedKey(), (KeyRef{layer->id(), Param::posX, k[1].id}));

    EXPECT_FALSE(g.move({302, 16}, false, frame()));     // exactly 2 points: still a click
    EXPECT_FALSE(g.move({300, 14}, false, frame()));
    EXPECT_FALSE(g.moved());
    edit = g.move({302.1, 16}, false, frame());           // 2.1 points: the drag starts
    EXPECT_TRUE(g.moved());
    ASSERT_TRUE(edit);
    const auto* set = std::get_if<SetKey>(&*edit);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->id, k[1].id);
    EXPECT_DOUBLE_EQ(set->time, project.snap(3.021));
    EXPECT_EQ(set->value, 100); // no vertical movement: the value is kept exactly

    EXPECT_FALSE(g.release({302.1, 16}, 0, frame())); // a key release only ends the drag
    EXPECT_FALSE(g.pressed());
}

TEST_F(CurveGestureTest, AKeyDragStartsFromThePressedKeyAndMayPassItsNeighbours) {
    apply(g.press({300, 16}, frame()));
    apply(g.move({251, 36}, false, frame()));
    EXPECT_DOUBLE_EQ(keyById(k[1].id).time, 75.0 / 30);
    EXPECT_DOUBLE_EQ(keyById(k[1].id).value, 80);

    // Every movement starts again from the key as it was pressed, with the frozen range.
    apply(g.move({651, 16}, false, frame()));
    const KeyTrack& keys = *layer->track(Param::posX);
    EXPECT_EQ(keys.back().id, k[1].id); // re-sorted past the key at 5 s
    EXPECT_DOUBLE_EQ(keys.back().time, 195.0 / 30);
    EXPECT_EQ(keys.back().value, 100);
}

TEST_F(CurveGestureTest, KeyTimesSnapToThePlayheadWithinSevenPoints) {
    project.setTime(3.6);
    apply(g.press({300, 16}, frame()));
    apply(g.move({355, 16}, false, frame()));
    EXPECT_EQ(keyById(k[1].id).time, 3.6);
}

TEST_F(CurveGestureTest, ValuesAreClampedByTheModel) {
    apply(g.press({100, 116}, frame()));
    apply(g.move({100, 116 + 1e9}, false, frame()));
    EXPECT_EQ(keyById(k[0].id).value, paramLimit(Param::posX).lo);
}

TEST_F(CurveGestureTest, ShiftLocksTheDragToOneAxis) {
    // Decay keys 1 s (1) and 3 s (5) over 0...6: 100 points for 6.
    const KeyTrack decay{key(1, 1), key(3, 5)};
    layer->setTrack(Param::decay, decay);
    const auto f = [&] { return makeCurveFrame(project, *layer, Param::decay, 100, 132, ValueRange{0, 6, true}); };
    const QPointF at{300, 116 - 500.0 / 6};

    // Mostly upwards: the time stays, the value moves in steps of 0.05 (5.42 -> 5.40).
    apply(g.press(at, f()), Param::decay);
    apply(g.move(at + QPointF(3, -7), true, f()), Param::decay);
    EXPECT_EQ(keyById(decay[1].id, Param::decay).time, 3);
    EXPECT_NEAR(keyById(decay[1].id, Param::decay).value, 5.4, 1e-12);
    // The same movement without Shift keeps the unrounded value and moves the time.
    apply(g.move(at + QPointF(3, -7), false, f()), Param::decay);
    EXPECT_NEAR(keyById(decay[1].id, Param::decay).value, 5.42, 1e-9);
    EXPECT_DOUBLE_EQ(keyById(decay[1].id, Param::decay).time, 91.0 / 30);

    // Mostly sideways: the value is kept exactly and the time snaps to the frame grid.
    apply(g.move(at + QPointF(40, -5), true, f()), Param::decay);
    EXPECT_EQ(keyById(decay[1].id, Param::decay).value, 5);
    EXPECT_DOUBLE_EQ(keyById(decay[1].id, Param::decay).time, 102.0 / 30);
}

TEST(CurveShiftStep, StepsByParameter) {
    const std::pair<Param, double> rows[] = {
        {Param::freq, 0.01},      {Param::stampAspect, 0.01}, {Param::radiusDepth, 0.01},
        {Param::decay, 0.05},     {Param::radiusFreq, 0.1},   {Param::loops, 0.1},
        {Param::strokeWidth, 0.5}, {Param::posX, 1},          {Param::rotation, 1},
        {Param::cometLen, 1},     {Param::stampCount, 1},
    };
    for (const auto& [p, step] : rows) EXPECT_EQ(shiftStep(p), step) << toString(p);
}

// --- Dragging handles --------------------------------------------------------------

TEST_F(CurveGestureTest, AHandleDragMakesACustomCurveWithTimeClampedAndValueFree) {
    pick(k[0]);
    // The outgoing handle of 1 s -> 3 s at (1.667 s, 33.3).
    EXPECT_FALSE(g.press({166.67, 82.67}, frame())); // grabbing a handle leaves the pick alone
    EXPECT_EQ(g.grab(), (Grab{GrabKind::handleOut, k[0].id}));

    // Past the next key in time (u 1) and above its value (w 1.5).
    auto edit = g.move({500, -34}, false, frame());
    ASSERT_TRUE(edit);
    const auto* set = std::get_if<SetHandles>(&*edit);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->id, k[0].id);
    EXPECT_EQ(set->handles[0], 1);
    EXPECT_DOUBLE_EQ(set->handles[1], 1.5);
    EXPECT_DOUBLE_EQ(set->handles[2], 2.0 / 3);
    EXPECT_DOUBLE_EQ(set->handles[3], 2.0 / 3);
    // Shift changes nothing on handles.
    EXPECT_EQ(std::get<SetHandles>(*g.move({500, -34}, true, frame())).handles, set->handles);

    apply(edit);
    EXPECT_EQ(keyById(k[0].id).ease, Ease::custom);
    EXPECT_EQ(project.selectedKey()->key, k[0].id);
    EXPECT_FALSE(g.release({500, -34}, 0, frame()));
    // The overshoot is plotted once the range is fitted again.
    EXPECT_GE(fitRange(*layer, Param::posX, project.duration()).hi, 150);
}

TEST_F(CurveGestureTest, TheIncomingHandleSetsTheSecondPairAndStopsAtZero) {
    pick(k[1]);
    EXPECT_FALSE(g.press({233.33, 49.33}, frame()));
    apply(g.move({50, 116 + 100}, false, frame())); // before the segment, below its start
    const auto h = keyById(k[0].id).handles();
    EXPECT_DOUBLE_EQ(h[0], 1.0 / 3);
    EXPECT_DOUBLE_EQ(h[1], 1.0 / 3);
    EXPECT_EQ(h[2], 0);
    EXPECT_DOUBLE_EQ(h[3], -1);
    EXPECT_EQ(keyById(k[1].id).ease, Ease::linear); // the owner of the segment turns custom
    EXPECT_EQ(keyById(k[0].id).ease, Ease::custom);
}

TEST_F(CurveGestureTest, OnAnEqualValueSegmentTheValueFractionIsZero) {
    const KeyTrack flat{key(1, 50), key(3, 50)};
    layer->setTrack(Param::posX, flat);
    pick(flat[0]);
    g.press({166.67, 66}, frame());
    const auto edit = g.move({180, 10}, false, frame());
    ASSERT_TRUE(edit);
    EXPECT_EQ(std::get<SetHandles>(*edit).handles[1], 0);
}

TEST_F(CurveGestureTest, AHandleWhoseSegmentVanishedEditsNothing) {
    pick(k[1]);
    g.press({366.67, 32.67}, frame());
    layer->removeKey(Param::posX, k[2].id, 0); // key 3 s is now the last key
    EXPECT_FALSE(g.move({400, 30}, false, frame()));
    layer->removeKey(Param::posX, k[1].id, 0); // and now it is gone
    EXPECT_FALSE(g.move({410, 30}, false, frame()));
}

TEST_F(CurveGestureTest, TheRangeIsFrozenFromPressToRelease) {
    const ValueRange fitted{0, 100, true};
    g.press({300, 16}, frame());
    EXPECT_EQ(g.frozenRange(), fitted);
    CurveFrame wider = frame();
    wider.range = ValueRange{-1000, 1000, true};
    const auto edit = g.move({300, 36}, false, wider); // still 1 point per unit
    EXPECT_DOUBLE_EQ(std::get<SetKey>(*edit).value, 80);
    g.release({300, 36}, 0, wider);
    EXPECT_FALSE(g.frozenRange());
}

// --- Clicks and double clicks on empty canvas ----------------------------------

TEST_F(CurveGestureTest, DoubleClickRule) {
    const struct {
        const char* name;
        double secondAt;  // seconds after the first click
        QPointF offset;   // of the second click
        bool adds;
    } rows[] = {
        {"0.39 s and 5 points", 0.39, {3, 4}, true},
        {"0.41 s", 0.41, {3, 4}, false},
        {"6 points", 0.1, {6, 0}, false},
        {"5.9 points", 0.1, {0, 5.9}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        CurveGesture gesture;
        const QPointF first{703, 100};
        EXPECT_FALSE(gesture.press(first, frame()));
        auto edit = gesture.release(first, 50, frame());
        ASSERT_TRUE(edit);
        EXPECT_TRUE(std::holds_alternative<Deselect>(*edit));
        gesture.press(first + r.offset, frame());
        edit = gesture.release(first + r.offset, 50 + r.secondAt, frame());
        ASSERT_TRUE(edit);
        if (!r.adds) {
            EXPECT_TRUE(std::holds_alternative<Deselect>(*edit));
            continue;
        }
        const auto* add = std::get_if<AddKeyAt>(&*edit);
        ASSERT_TRUE(add);
        EXPECT_DOUBLE_EQ(add->time, project.snap((first + r.offset).x() / 100));
        // A third click starts afresh: the double click used up the first one.
        gesture.press(first, frame());
        EXPECT_TRUE(std::holds_alternative<Deselect>(*gesture.release(first, 50 + r.secondAt + 0.1, frame())));
    }
}

TEST_F(CurveGestureTest, ADoubleClickAddsAKeyWithTheCurvesValueAndPicksIt) {
    pick(k[0]);
    EXPECT_FALSE(g.press({400, 110}, frame()));
    apply(g.release({400, 110}, 0, frame()));
    EXPECT_FALSE(project.selectedKey()); // the first click deselects
    g.press({400, 110}, frame());
    apply(g.release({400, 110}, 0.2, frame()));
    const KeyTrack& keys = *layer->track(Param::posX);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[2].time, 4);
    EXPECT_DOUBLE_EQ(keys[2].value, 75); // on the line from 100 at 3 s to 50 at 5 s
    EXPECT_EQ(project.selectedKey(), (KeyRef{layer->id(), Param::posX, keys[2].id}));
}

TEST_F(CurveGestureTest, ADoubleClickNearAKeysTimePicksThatKey) {
    // A key slightly off the frame grid; a double click far below it lands within 1/120 s.
    const KeyTrack keys{key(1, 0), key(3.004, 100)};
    layer->setTrack(Param::posX, keys);
    for (double now : {0.0, 0.1}) {
        if (auto edit = (g.press({300.4, 110}, frame()), g.release({300.4, 110}, now, frame()))) apply(edit);
    }
    EXPECT_EQ(layer->track(Param::posX)->size(), 2u);
    EXPECT_EQ(project.selectedKey(), (KeyRef{layer->id(), Param::posX, keys[1].id}));
}

TEST_F(CurveGestureTest, AnEmptyPressThatWandersIsAClickWhereItIsReleased) {
    EXPECT_FALSE(g.press({700, 100}, frame()));
    EXPECT_FALSE(g.move({760, 100}, false, frame()));
    EXPECT_FALSE(g.moved()); // nothing grabbed: nothing moves
    EXPECT_TRUE(std::holds_alternative<Deselect>(*g.release({760, 100}, 1, frame())));
    g.press({762, 100}, frame());
    EXPECT_TRUE(std::holds_alternative<AddKeyAt>(*g.release({762, 100}, 1.2, frame())));
}

TEST_F(CurveGestureTest, AReleaseWithoutAPressDoesNothing) {
    EXPECT_FALSE(g.move({10, 10}, false, frame()));
    EXPECT_FALSE(g.release({10, 10}, 0, frame()));
    g.press({700, 100}, frame());
    g.cancel();
    EXPECT_FALSE(g.release({700, 100}, 0, frame()));
}

// --- Applying the menu's and the bar's edits ------------------------------------

TEST_F(CurveGestureTest, EditsGoThroughTheModelsKeyOperations) {
    pick(k[1]);
    apply(SetEase{k[1].id, Ease::easeIn});
    EXPECT_EQ(keyById(k[1].id).ease, Ease::easeIn);
    apply(CopyKey{k[1].id});
    ASSERT_TRUE(project.keyClipboard());
    EXPECT_EQ(project.keyClipboard()->keys.size(), 1u);
    EXPECT_EQ(project.keyClipboard()->keys[0].id, k[1].id);

    apply(DeleteKey{k[1].id});
    EXPECT_EQ(layer->track(Param::posX)->size(), 2u);
    EXPECT_FALSE(project.selectedKey());

    // Deleting the last keys ends the animation at the playhead's value.
    project.setTime(5);
    apply(DeleteKey{k[0].id});
    apply(DeleteKey{k[2].id});
    EXPECT_FALSE(layer->isAnimated(Param::posX));
    EXPECT_EQ(layer->baseValue(Param::posX), 50);
}
