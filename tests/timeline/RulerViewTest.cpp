#include "timeline/rules/MarkerFlags.h"
#include "timeline/rules/RulerTicks.h"
#include "timeline/RulerView.h"
#include "timeline/rules/TimelineLayout.h"

#include "ScreenScale.h"
#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "editor/Theme.h"

#include <gtest/gtest.h>

using namespace orvane;
using test::at;

namespace {

struct RulerFixture : testing::Test {
    ProjectModel p;   // 10 s at 30 fps
    RulerView ruler{p};
    const double pps = 100;
    void SetUp() override {
        ruler.setPps(pps);
        test::showAt(ruler, contentWidth(p.duration(), pps), 22);
    }
    QPoint flagCentre(double t) {
        const Rect r = markerFlagRect(t, pps, 22);
        return at(r.x + r.width / 2, r.y + r.height / 2);
    }
};

} // namespace

TEST_F(RulerFixture, PressingAndDraggingScrubsWithinTheTimeline) {
    QTest::mousePress(&ruler, Qt::LeftButton, Qt::NoModifier, at(251, 5));
    EXPECT_DOUBLE_EQ(p.time(), 2.5);    // 2.51 s: the nearest frame
    test::moveHeld(ruler, at(1010, 5)); // the slack after the end
    EXPECT_DOUBLE_EQ(p.time(), 10);
    test::moveHeld(ruler, at(-300, 5));
    EXPECT_DOUBLE_EQ(p.time(), 0);
    test::moveHeld(ruler, at(5000, 5));
    EXPECT_DOUBLE_EQ(p.time(), 10);
    QTest::mouseRelease(&ruler, Qt::LeftButton, Qt::NoModifier, at(5000, 5));
    test::moveHeld(ruler, at(300, 5));  // released: no more scrubbing
    EXPECT_DOUBLE_EQ(p.time(), 10);
}

TEST_F(RulerFixture, AFlagSeeksOnClickAndMovesInWholeFramesOnADrag) {
    const QUuid id = QUuid::createUuid();
    p.setMarkers({{id, 3}});
    p.seek(0);

    test::click(ruler, flagCentre(3));
    EXPECT_DOUBLE_EQ(p.time(), 3);      // the flag, not the ruler: no scrub to the pressed x
    EXPECT_EQ(p.markers()[0].time, 3);

    p.seek(0);
    test::dragFromTo(ruler, flagCentre(3), flagCentre(3) + QPoint(1, 1));   // under 2 points: a tap
    EXPECT_EQ(p.markers()[0].time, 3);
    EXPECT_DOUBLE_EQ(p.time(), 3);

    p.seek(0);
    test::dragFromTo(ruler, flagCentre(3), flagCentre(3) + QPoint(113, 0));
    EXPECT_DOUBLE_EQ(p.markers()[0].time, 124.0 / 30);   // 4.13 s: frame 123.9 rounds to 124
    EXPECT_DOUBLE_EQ(p.time(), 0);                        // a drag never seeks

    test::dragFromTo(ruler, flagCentre(p.markers()[0].time), at(-400, 15));
    EXPECT_EQ(p.markers()[0].time, 0);
}

TEST_F(RulerFixture, FlagMenuDeletesItsMarker) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    p.setMarkers({{a, 3}, {b, 6}});
    EXPECT_TRUE(ruler.menuAt(QPointF(450, 15)).empty());
    MenuItems m = ruler.menuAt(QPointF(flagCentre(6)));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].text, "Delete Marker");
    m[0].action();
    ASSERT_EQ(p.markers().size(), 1u);
    EXPECT_EQ(p.markers()[0].id, a);
}

TEST_F(RulerFixture, PaintsTicksAndFlags) {
    p.setMarkers({{QUuid::createUuid(), 5.5}});
    QApplication::processEvents();
    const QImage img = test::grabbed(ruler);
    // A major tick at 2 s (x 200) is brighter near the bottom than the strip beside it.
    const int bottom = 20;
    EXPECT_GT(qGray(img.pixel(200, bottom)), qGray(img.pixel(212, bottom)) + 20);
    // The 9-point major tick reaches higher than a 4-point minor one (x 225).
    EXPECT_GT(qGray(img.pixel(200, 22 - 7)), qGray(img.pixel(225, 22 - 7)) + 20);
    // The flag at 5.5 s is in the marker colour.
    const QPoint flag = flagCentre(5.5);
    EXPECT_LT(test::distance(img.pixel(flag.x(), flag.y() - 1), theme::markerColor()), 60);
}

// The last label of the timeline shows whole, at every display scale: the strip runs only
// 14 points past the end, less than "10.00" needs, so that label ends inside the strip,
// as far from its end as the others lie from their ticks, instead of touching or passing it.
TEST(RulerLabels, TheLastLabelShowsWholeAtEveryScale) {
    test::useTheme();
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        for (const double pps : {120.0, 100.0, 30.0}) {
            SCOPED_TRACE(std::to_string(scale) + " at " + std::to_string(pps) + " points a second");
            ProjectModel p; // 10 s
            RulerView ruler(p);
            ruler.setPps(pps);
            const int width = static_cast<int>(contentWidth(p.duration(), pps));
            test::showAt(ruler, width, 22);
            ASSERT_TRUE(orvane::test::moveToScale(&ruler, scale));
            const QImage img = test::grabbed(ruler);
            ASSERT_EQ(img.width(), qRound(width * scale));
            // The label's text: light pixels in the upper half, apart from the ticks below it.
            int rightmost = -1;
            for (int x = 0; x < img.width(); ++x)
                for (int y = 1; y < qRound(11 * scale); ++y)
                    if (qGray(img.pixel(x, y)) > 110) rightmost = std::max(rightmost, x);
            EXPECT_GE(rightmost, (width - 20) * scale) << "the last label shows";
            EXPECT_LT(rightmost, (width - ruler::kLabelInset + 1) * scale) << "the last label runs up to the edge";
        }
    }
    EXPECT_EQ(rulerLabelX(100, 20, 500), 103);
    EXPECT_EQ(rulerLabelX(1000, 25, 1014), 986);
}
