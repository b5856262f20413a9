#include "timeline/rules/ClipBars.h"
#include "timeline/LayerTrackView.h"
#include "timeline/rules/TimelineLayout.h"

#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace orvane;
using test::at;

namespace {

struct LayerTrackFixture : testing::Test {
    ProjectModel p;   // 10 s at 30 fps; one layer drawn 0...4 s
    std::shared_ptr<LayerModel> other = std::make_shared<LayerModel>();
    std::unique_ptr<LayerTrackView> view;
    const double pps = 100;
    LayerModel& layer() { return *p.layers()[0]; }
    void SetUp() override {
        p.appendLayer(other);
        p.setSelectedID(other->id());
        layer().setClipStart(1);
        layer().setClipEnd(3);
        view = std::make_unique<LayerTrackView>(p, layer().id());
        view->setPps(pps);
        test::showAt(*view, contentWidth(p.duration(), pps), 26);
    }
    QPoint barPoint(ClipKind kind, ClipPart part) {
        const Rect r = clipBarRect(clipSpan(layer(), kind), pps, 26);
        const double y = r.y + r.height / 2;
        if (part == ClipPart::startHandle) return at(r.x + 2, y);
        if (part == ClipPart::endHandle) return at(r.x + r.width - 2, y);
        return at(r.x + r.width / 2, y);
    }
};

} // namespace

TEST_F(LayerTrackFixture, DraggingTheBodyMovesTheSpanAndSelects) {
    test::dragFromTo(*view, barPoint(ClipKind::draw, ClipPart::body), barPoint(ClipKind::draw, ClipPart::body) + QPoint(151, 0));
    EXPECT_DOUBLE_EQ(layer().clipStart(), 2.5);   // 2.51 s: its frame
    EXPECT_DOUBLE_EQ(layer().clipEnd(), 4.5);
    EXPECT_EQ(p.selectedID(), layer().id());
}

TEST_F(LayerTrackFixture, DraggingAnEndChangesOnlyThatEnd) {
    test::dragFromTo(*view, barPoint(ClipKind::draw, ClipPart::endHandle), at(2000, 13));
    EXPECT_EQ(layer().clipStart(), 1);
    EXPECT_EQ(layer().clipEnd(), 10);              // held at the duration
    test::dragFromTo(*view, barPoint(ClipKind::draw, ClipPart::startHandle), at(5000, 13));
    EXPECT_DOUBLE_EQ(layer().clipStart(), 9.95);   // 0.05 s before the end
    EXPECT_EQ(layer().clipEnd(), 10);
}

TEST_F(LayerTrackFixture, TheEndSnapsToTheMarker) {
    p.setMarkers({{QUuid::createUuid(), 4.09}});
    // Moved by 1.08 s the start lies 0.013 s from its frame, the end 0.01 s from the
    // marker: the end is nearer and places the span.
    test::dragFromTo(*view, barPoint(ClipKind::draw, ClipPart::body), barPoint(ClipKind::draw, ClipPart::body) + QPoint(108, 0));
    EXPECT_NEAR(layer().clipEnd(), 4.09, 1e-12);
    EXPECT_NEAR(layer().clipStart(), 2.09, 1e-12);
}

TEST_F(LayerTrackFixture, AClickOnTheRowSelectsAMoveUnderOnePointDoesNothing) {
    test::click(*view, at(700, 13));
    EXPECT_EQ(p.selectedID(), layer().id());
    p.setSelectedID(other->id());
    test::click(*view, barPoint(ClipKind::draw, ClipPart::body));   // a bar takes no click
    EXPECT_EQ(p.selectedID(), other->id());
    EXPECT_EQ(layer().clipStart(), 1);
}

TEST_F(LayerTrackFixture, TheOffBarWhileDissolving) {
    layer().setDissolve(true);
    layer().setOutStart(5);
    layer().setOutEnd(9);
    test::dragFromTo(*view, barPoint(ClipKind::off, ClipPart::startHandle), barPoint(ClipKind::off, ClipPart::startHandle) + QPoint(-100, 0));
    EXPECT_DOUBLE_EQ(layer().outStart(), 4);
    EXPECT_EQ(layer().outEnd(), 9);
}

TEST_F(LayerTrackFixture, PaintsBarsTicksAndSelection) {
    layer().setColorA({0, 1, 0, 1});
    layer().setTrack(Param::scale, {test::key(6)});
    QApplication::processEvents();
    QImage img = test::grabbed(*view);
    const QPoint body = barPoint(ClipKind::draw, ClipPart::body);
    const QRgb bar = img.pixel(body.x(), body.y() + 6);
    EXPECT_GT(qGreen(bar), qRed(bar) + 80);   // green at 0.45 over the row
    // The key tick at 6 s, in the accent colour, ends a point above the bottom.
    EXPECT_LT(test::distance(img.pixel(600, 26 - 3), theme::accent()), 90);
    const int unselected = qGray(img.pixel(800, 8));
    p.setSelectedID(layer().id());
    QApplication::processEvents();
    img = test::grabbed(*view);
    EXPECT_GT(qGray(img.pixel(800, 8)), unselected);
}

// A title shows only whole inside its own bar: a short "draw" bar followed closely by
// the "off" bar no longer spills "draw" over it (it read "doff").
TEST_F(LayerTrackFixture, ClipTitlesStayInsideTheirBars) {
    const auto titlePixels = [](const QImage& img, int from, int to) {
        int n = 0;
        for (int x = std::max(0, from); x <= std::min(img.width() - 1, to); ++x)
            for (int y = 4; y < 22; ++y)
                if (qGray(img.pixel(x, y)) > 190) ++n;
        return n;
    };
    layer().setColorA({0.2, 0.2, 0.6, 1});
    layer().setDissolve(true);
    const struct {
        double drawEnd, outStart;
    } cases[] = {{1.1, 1.15}, {1.2, 1.3}, {1.05, 1.12}};
    for (const auto& c : cases) {
        layer().setClipEnd(c.drawEnd);
        layer().setOutStart(c.outStart);
        layer().setOutEnd(3);
        QApplication::processEvents();
        const QImage img = test::grabbed(*view);
        const Rect draw = clipBarRect(clipSpan(layer(), ClipKind::draw), pps, 26);
        const Rect off = clipBarRect(clipSpan(layer(), ClipKind::off), pps, 26);
        // From the short draw bar's right edge to where the off bar's own title starts.
        EXPECT_EQ(titlePixels(img, int(draw.x + draw.width) + 1, int(off.x + clip::kTitleInset) - 1), 0)
            << c.drawEnd << " " << c.outStart;
        // The long off bar shows its title.
        EXPECT_GT(titlePixels(img, int(off.x + clip::kTitleInset), int(off.x + clip::kTitleInset) + 14), 0);
    }
    EXPECT_TRUE(clipTitleShows(40, 20));
    EXPECT_FALSE(clipTitleShows(30, 20)); // 9 inset + 20 + 7 handle
}

TEST_F(LayerTrackFixture, FollowsTheLayerByIdAfterUndoOrOpen) {
    // Undo and open replace every layer object; the row finds the new one by its id.
    auto replacement = std::make_shared<LayerModel>(layer().id());
    replacement->setClipStart(6);
    replacement->setClipEnd(7);
    p.setLayers({replacement, other});
    QApplication::processEvents();
    test::dragFromTo(*view, at(650, 13), at(550, 13));
    EXPECT_DOUBLE_EQ(replacement->clipStart(), 5);
    EXPECT_DOUBLE_EQ(replacement->clipEnd(), 6);

    p.setLayers({other});   // the layer is gone: presses do nothing
    p.setSelectedID(other->id());
    QApplication::processEvents();
    test::dragFromTo(*view, at(550, 13), at(150, 13));
    test::click(*view, at(900, 13));
    EXPECT_EQ(p.selectedID(), other->id());
    EXPECT_DOUBLE_EQ(replacement->clipStart(), 5);
}

TEST_F(LayerTrackFixture, StaysBoundThroughARealUndoAndOpeningAFile) {
    History& history = History::of(p);
    history.resetHistory();
    test::dragFromTo(*view, barPoint(ClipKind::draw, ClipPart::body), barPoint(ClipKind::draw, ClipPart::body) + QPoint(200, 0));
    ASSERT_DOUBLE_EQ(layer().clipStart(), 3);
    history.undo();
    EXPECT_EQ(layer().clipStart(), 1);   // a new layer object under the same id
    QApplication::processEvents();
    test::dragFromTo(*view, barPoint(ClipKind::draw, ClipPart::body), barPoint(ClipKind::draw, ClipPart::body) + QPoint(100, 0));
    EXPECT_DOUBLE_EQ(layer().clipStart(), 2);

    // A file holding the same layer with another span.
    QTemporaryDir dir;
    layer().setClipStart(6);
    layer().setClipEnd(8);
    const QString path = dir.filePath("span.orvane");
    ASSERT_TRUE(writeProject(p, path));
    layer().setClipStart(0);
    layer().setClipEnd(1);
    ASSERT_TRUE(readProject(p, path));
    QApplication::processEvents();
    EXPECT_EQ(view->layerId(), p.layers()[0]->id());
    test::dragFromTo(*view, at(705, 13), at(605, 13));
    EXPECT_DOUBLE_EQ(layer().clipStart(), 5);
    EXPECT_DOUBLE_EQ(layer().clipEnd(), 7);
}
