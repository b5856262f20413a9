/*
 * Checks how a row of keyframe diamonds answers clicks, drags and menu requests, and how it paints
 * them. The fixture puts keys at 2 s and 5 s on one parameter and shows the row at 100 points per
 * second, so in the tests' coordinates the diamonds sit at x 200 and 500. Mouse input goes through
 * the view into the shared project model, and most checks read the result back from there. Before
 * a grab or a click that follows a model change, pending events are processed so that the view can
 * catch up.
 */
#include "timeline/rules/KeyDiamonds.h"
#include "timeline/KeyTrackView.h"
#include "timeline/rules/TimelineLayout.h"

#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "editor/Theme.h"

#include <gtest/gtest.h>

using namespace orvane;
using test::at;

namespace {

struct KeyTrackFixture : testing::Test {
    ProjectModel p;   // 10 s at 30 fps
    std::unique_ptr<KeyTrackView> view;
    const double pps = 100;
    QUuid a, b;
    // Looked up on each call, so after setLayers it gives the replacement layer.
    LayerModel& layer() { return *p.layers()[0]; }
    void SetUp() override {
        Keyframe ka = test::key(2, 10), kb = test::key(5, 20);
        // Ids are kept because a key's index changes when a drag carries it past the other.
        a = ka.id;
        b = kb.id;
        layer().setTrack(Param::scale, {ka, kb});
        p.setSelectedID(std::nullopt);
        p.seek(0);
        view = std::make_unique<KeyTrackView>(p, layer().id(), Param::scale);
        view->setPps(pps);
        test::showAt(*view, contentWidth(p.duration(), pps), 20);
    }
    // The key must still be in the track: the index found is dereferenced unchecked.
    const Keyframe& keyOf(const QUuid& id) { return (*layer().track(Param::scale))[*keyIndexOf(*layer().track(Param::scale), id)]; }
};

} // namespace

TEST_F(KeyTrackFixture, AClickPicksTheKeyAndSeeksToIt) {
    test::click(*view, at(203, 10));   // within the diamond's 16-point frame
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer().id(), Param::scale, a}));
    EXPECT_EQ(p.selectedID(), layer().id());
    EXPECT_DOUBLE_EQ(p.time(), 2);
    test::click(*view, at(350, 10));   // off the diamonds: nothing
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer().id(), Param::scale, a}));
}

TEST_F(KeyTrackFixture, ADragMovesTheKeyWithSnappingAndNeverSeeks) {
    p.setMarkers({{QUuid::createUuid(), 3.52}});
    test::dragFromTo(*view, at(200, 10), at(349, 10));   // 3.49 s: the marker 3 points away
    // 3.52 s is frame 105.6 at 30 fps, so the key takes the marker's own time, not a whole
    // frame's.
    EXPECT_DOUBLE_EQ(keyOf(a).time, 3.52);
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer().id(), Param::scale, a}));
    EXPECT_EQ(p.time(), 0);

    // Past the other key: both stay, sorted; past the end: held at the duration.
    test::dragFromTo(*view, at(352, 10), at(701, 10));
    // The drag adds 3.49 s to 3.52 s; the resulting 7.01 s settles on 7 s, frame 210.
    EXPECT_DOUBLE_EQ(keyOf(a).time, 7);
    EXPECT_EQ(layer().track(Param::scale)->front().id, b);
    test::dragFromTo(*view, at(700, 10), at(5000, 10));
    EXPECT_EQ(keyOf(a).time, 10);
    test::dragFromTo(*view, at(1000, 10), at(-5000, 10));
    EXPECT_EQ(keyOf(a).time, 0);
    EXPECT_EQ(layer().track(Param::scale)->size(), 2u);

    // A move under 2 points stays a click.
    test::dragFromTo(*view, at(500, 10), at(501, 11));
    // The pointer moved about 1.4 points, so the key stays put and the playhead jumps to it.
    EXPECT_EQ(keyOf(b).time, 5);
    EXPECT_DOUBLE_EQ(p.time(), 5);
}

TEST_F(KeyTrackFixture, DiamondMenuOnlyOnDiamonds) {
    EXPECT_TRUE(view->menuAt(QPointF(350, 10)).empty());
    const MenuItems m = view->menuAt(QPointF(500, 10));
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.front().text, "Linear");
    EXPECT_EQ(m.back().text, "Delete Keyframe");
    m.back().action();
    EXPECT_EQ(layer().track(Param::scale)->size(), 1u);
}

TEST_F(KeyTrackFixture, PaintsDiamondsByState) {
    QApplication::processEvents();
    QImage img = test::grabbed(*view);
    EXPECT_LT(test::distance(img.pixel(200, 10), theme::accent()), 40);
    EXPECT_GT(test::distance(img.pixel(350, 10), theme::accent()), 150);
    // Selected: 10 points with a white border 2 points wide; its corner reaches 7 points
    // from the centre (5 x sqrt 2) where an unselected diamond's stops short of 6.
    pickKey(p, layer().id(), Param::scale, a);
    QApplication::processEvents();
    img = test::grabbed(*view);
    EXPECT_GT(qGray(img.pixel(200, 10 - 6)), 200);   // the white border near the top corner
    EXPECT_LT(qGray(img.pixel(500, 10 - 6)), 100);   // nothing there on the other diamond
}

TEST_F(KeyTrackFixture, AHundredThousandKeysPaintAndHitTest) {
    layer().setTrack(Param::scale, test::evenKeys(100000, 10));
    QApplication::processEvents();
    const QImage img = test::grabbed(*view);
    EXPECT_LT(test::distance(img.pixel(400, 10), theme::accent()), 60);
    test::click(*view, at(400, 10));
    ASSERT_TRUE(p.selectedKey());
    // At about 100 keys per point many diamonds overlap here. A 16-point frame reaches 8 points,
    // or 0.08 s, either side, so whichever key is hit lies within the tolerance.
    EXPECT_NEAR(p.time(), 4, 0.1);
}

TEST_F(KeyTrackFixture, FollowsTheLayerByIdAfterUndoOrOpen) {
    // A new object under the same id: the view, built with that id, must show and edit this one.
    auto replacement = std::make_shared<LayerModel>(layer().id());
    Keyframe k = test::key(8);
    replacement->setTrack(Param::scale, {k});
    p.setLayers({replacement});
    QApplication::processEvents();
    test::click(*view, at(800, 10));
    EXPECT_EQ(p.selectedKey(), (KeyRef{replacement->id(), Param::scale, k.id}));
    EXPECT_DOUBLE_EQ(p.time(), 8);
    test::dragFromTo(*view, at(800, 10), at(900, 10));
    // 100 points are one second, so 8 s becomes 9 s in the replacement's track.
    EXPECT_EQ((*replacement->track(Param::scale))[0].time, 9);
}
