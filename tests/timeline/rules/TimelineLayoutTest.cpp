/*
 * Checks the arithmetic that lays out the timeline: points per second from panel width, duration
 * and zoom, the content width and x positions that follow from it, the stack of rows, and the
 * scroll position that follows the playhead. The functions build on each other, since the scale
 * from timelinePPS is what contentWidth and timeToX multiply times by. Many cases feed in NaN,
 * infinite or huge numbers, because the results size and place widgets and must stay finite and
 * bounded.
 */
#include "timeline/rules/TimelineLayout.h"

#include "TimelineTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using Kind = TimelineRow::Kind;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(TimelinePPS, ScaleFromWidthDurationAndZoom) {
    struct Case { double width, duration, zoom, pps; };
    const Case cases[] = {
        {1000, 10, 1, 82.8},        // (850 - 22) / 10
        {1000, 10, 24, 82.8 * 24},
        {1000, 10, 0.5, 82.8},      // zoom below 1 scales like 1
        {1000, 10, 0, 82.8},
        {1000, 10, -3, 82.8},
        {1000, 10, kNaN, 82.8},
        {1000, 0.05, 1, 8280},      // duration below 0.1 scales like 0.1
        {1000, -4, 1, 8280},
        {1000, kNaN, 1, 8280},
        {200, 10, 1, 9.8},          // narrow panel keeps a 120-point track column
        {kNaN, 10, 1, 9.8},
        {1000, 1e9, 1, 828e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.duration << " " << c.zoom);
        // The tolerance scales with the expected value, as the cases run from 828e-9 to 8280 and
        // one fixed tolerance could not suit both ends.
        EXPECT_NEAR(timelinePPS(c.width, c.duration, c.zoom), c.pps, c.pps * 1e-12);
    }
}

TEST(TimelinePPS, ReadsTheProject) {
    ProjectModel p;
    p.setDuration(20);
    p.setTimelineZoom(2);
    EXPECT_DOUBLE_EQ(timelinePPS(1000, p), 828.0 / 20 * 2);
}

TEST(TimelinePPS, AtZoomOneTheContentFillsTheTrackColumn) {
    for (double width : {270.0, 500.0, 1320.0, 2560.0})
        for (double duration : {0.1, 1.0, 10.0, 600.0}) {
            const double pps = timelinePPS(width, duration, 1);
            // Both insets plus the scaled duration make up the column, as in the first case above:
            // 22 + 10 * 82.8 = 850.
            EXPECT_NEAR(tl::kLeadingInset + duration * pps + tl::kTrailingSlack, trackColumnWidth(width), 1e-9);
        }
}

TEST(TimelinePPS, HugeZoomOrWidthStillFitsAWidget) {
    for (double zoom : {1e9, 1e300, kInf})
        for (double duration : {0.01, 10.0, 600.0, 1e9}) {
            const double pps = timelinePPS(1320, duration, zoom);
            ASSERT_TRUE(std::isfinite(pps));
            EXPECT_GT(pps, 0);
            // contentWidth saturates by itself, so this check would pass even with too large a
            // scale; that is why the bare product is checked too.
            EXPECT_LE(contentWidth(duration, pps), tl::kMaxWidgetSize);
            // The last time is still on the content.
            EXPECT_LE(duration * pps, tl::kMaxWidgetSize);
        }
    EXPECT_LE(contentWidth(10, timelinePPS(1e300, 10, 1)), tl::kMaxWidgetSize);
}

TEST(ContentWidth, SaturatesAndNeverGoesNegative) {
    // Only the 14 points of trailing slack are added, not the leading inset: 10 * 82.8 + 14 = 842.
    EXPECT_EQ(contentWidth(10, 82.8), 842);
    EXPECT_EQ(contentWidth(0.05, 8280), 428);   // the real duration, not 0.1
    EXPECT_EQ(contentWidth(-5, 82.8), 0);
    // A NaN duration counts as no length and leaves just the slack, while -5 s gives -414 + 14,
    // which is held at 0.
    EXPECT_EQ(contentWidth(kNaN, 82.8), 14);
    EXPECT_EQ(contentWidth(1e300, 1e300), tl::kMaxWidgetSize);
    EXPECT_EQ(widgetLength(-kInf), 0);
    EXPECT_EQ(widgetLength(kInf), tl::kMaxWidgetSize);
    EXPECT_EQ(widgetLength(kNaN), 0);
    EXPECT_EQ(widgetLength(10.2), 11);
}

TEST(TimeAndX, MapBothWaysAndStayPaintable) {
    EXPECT_DOUBLE_EQ(timeToX(2.5, 100), 250);
    EXPECT_DOUBLE_EQ(xToTime(250, 100), 2.5);
    // A zero scale cannot be divided by, so the time falls back to 0 instead of infinity.
    EXPECT_EQ(xToTime(250, 0), 0);
    EXPECT_EQ(xToTime(kNaN, 100), 0);
    EXPECT_EQ(timeToX(kNaN, 100), 0);
    // The product overflows a double to infinity, so the result has to be limited after
    // multiplying.
    EXPECT_LT(timeToX(1e300, 1e300), 1e9);
    EXPECT_GT(timeToX(-1e300, 1e300), -1e9);
}

TEST(TimelineRows, RulerLayersAndTheSelectedLayersKeyRows) {
    ProjectModel p;
    // The project holds its layers by shared pointer, so this reference survives the append below.
    LayerModel& first = *p.layers()[0];
    auto second = std::make_shared<LayerModel>();
    p.appendLayer(second);
    p.setSelectedID(first.id());
    first.setTrack(Param::colorA, {test::colorKey(1, {1, 0, 0, 1})});
    first.setTrack(Param::scale, {test::key(1), test::key(2)});
    first.setTrack(Param::posX, {});                         // empty: no row
    second->setTrack(Param::rotation, {test::key(3)});       // not selected: no row

    // Each y is the sum of the heights above it: 22, 22 + 26 = 48, then 68 and 88. Rows without a
    // parameter carry posX as a filler, which still counts in the comparison.
    const std::vector<TimelineRow> want = {
        {Kind::ruler, {}, Param::posX, 0, 22},
        {Kind::layer, first.id(), Param::posX, 22, 26},
        {Kind::key, first.id(), Param::scale, 48, 20},   // parameter order, not insertion order
        {Kind::key, first.id(), Param::colorA, 68, 20},
        {Kind::layer, second->id(), Param::posX, 88, 26},
    };
    EXPECT_EQ(timelineRows(p), want);
    EXPECT_EQ(rowsHeight(want), 114);

    // Selecting the other layer moves the key rows under it; a sound row follows the ruler.
    p.setSelectedID(second->id());
    p.setAudio(test::sound(5));
    const auto rows = timelineRows(p);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].kind, Kind::sound);
    EXPECT_EQ(rows[1].y, 22);
    EXPECT_EQ(rows[1].height, 44);
    EXPECT_EQ(rows[2].layer, first.id());
    EXPECT_EQ(rows[3].layer, second->id());
    EXPECT_EQ(rows[4].kind, Kind::key);
    EXPECT_EQ(rows[4].param, Param::rotation);
    EXPECT_EQ(rows[4].y, 22 + 44 + 26 + 26);

    EXPECT_EQ(rowAt(rows, 0)->kind, Kind::ruler);
    EXPECT_EQ(rowAt(rows, 21.9)->kind, Kind::ruler);
    // A row owns its top edge but not its bottom one, so 22 already belongs to the sound row.
    EXPECT_EQ(rowAt(rows, 22)->kind, Kind::sound);
    EXPECT_EQ(rowAt(rows, 1000), nullptr);

    p.setSelectedID(std::nullopt);
    EXPECT_EQ(timelineRows(p).size(), 4u);
}

TEST(FollowPlayhead, ScrollsOnlyWhilePlayingZoomedIn) {
    // An empty want means the scroll position is left alone, which differs from 0, a scroll to the
    // start.
    struct Case { bool playing; double zoom; double anchor, viewport, content; std::optional<int> want; };
    const Case cases[] = {
        {true, 1.0, 500, 400, 2000, std::nullopt},
        {true, 1.01, 500, 400, 2000, std::nullopt},
        {false, 4, 500, 400, 2000, std::nullopt},
        {true, kNaN, 500, 400, 2000, std::nullopt},
        {true, 1.02, 500.5, 400, 2000, 301},   // centred: 500.5 - 200 rounds to 301
        {true, 4, 100, 400, 2000, 0},          // near the start: held at 0
        {true, 4, 1990, 400, 2000, 1600},      // near the end: held at the end of the range
        {true, 4, 500, 4000, 2000, 0},         // nothing to scroll
        {true, 4, kNaN, 400, 2000, 0},
        {true, 4, 1e300, 400, 1e300, tl::kMaxWidgetSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playing << " " << c.zoom << " " << c.anchor);
        EXPECT_EQ(followScroll(c.playing, c.zoom, c.anchor, c.viewport, c.content), c.want);
        // While the mouse is held on the ruler the view never moves.
        EXPECT_EQ(followScroll(c.playing, c.zoom, c.anchor, c.viewport, c.content, true), std::nullopt);
    }
}

TEST(FollowPlayhead, AnchorSitsOnThePlayheadInsideTheInset) {
    // The sum is inset, scaled time and half a point; a product that is negative or NaN counts as
    // 0.
    EXPECT_DOUBLE_EQ(playheadAnchorX(100, 2), 8 + 200 + 0.5);
    EXPECT_DOUBLE_EQ(playheadAnchorX(100, -1), 8.5);
    EXPECT_DOUBLE_EQ(playheadAnchorX(kInf, 0), 8.5);   // inf x 0 is not a number
    EXPECT_LT(playheadAnchorX(1e300, 1e300), 1e9);
}
