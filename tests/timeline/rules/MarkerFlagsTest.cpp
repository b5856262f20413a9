#include "timeline/rules/MarkerFlags.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

TEST(MarkerFlags, SitOnTheLowerEdgeCentredOnTheirTime) {
    EXPECT_EQ(markerFlagRect(3, 100, 22), (Rect{293, 10, 14, 12}));
    EXPECT_EQ(markerFlagRect(0, 100, 22), (Rect{-7, 10, 14, 12}));
}

TEST(MarkerFlags, TheLaterFlagLiesOnTop) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    const std::vector<Marker> markers{{a, 3}, {b, 3.05}};
    struct Case { Point p; std::optional<QUuid> want; };
    const Case cases[] = {
        {{294, 15}, a},           // only a's flag
        {{304, 15}, b},           // both: b was added later
        {{311, 21}, b},
        {{312, 15}, std::nullopt},
        {{300, 9}, std::nullopt}, // above the flags
        {{300, 22}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(markerFlagAt(markers, c.p, 100, 22), c.want) << c.p.x << "," << c.p.y;
    EXPECT_EQ(markerFlagAt({}, {300, 15}, 100, 22), std::nullopt);
}

TEST(MarkerFlags, TipNamesTheTimeInTheLocaleOfTheFields) {
    const QLocale c = QLocale::c(), german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(markerFlagTip(3, c), "Marker at 3.00s. Clips and keyframes snap to it.");
    EXPECT_EQ(markerFlagTip(1.005, c), "Marker at 1.00s. Clips and keyframes snap to it.");
    EXPECT_EQ(markerFlagTip(3, german), "Marker at 3,00s. Clips and keyframes snap to it.");
    EXPECT_EQ(markerFlagTip(7.5, german), "Marker at 7,50s. Clips and keyframes snap to it.");
}

TEST(MarkerFlags, DragMovesInWholeFramesWithinTheTimeline) {
    ProjectModel p;          // 30 fps, 10 s
    p.setTime(3.21);         // markers do not snap to the playhead
    p.setMarkers({{QUuid::createUuid(), 5}});
    struct Case { double origin, dx, want; };
    const Case cases[] = {
        {3, 13, 94.0 / 30},   // 3.13 s: nearest frame 94
        {3, 20, 3.2},         // the frame, not the playhead at 3.21
        {3, 200, 5},          // onto the other marker's time only by its frame
        {3, -1000, 0},
        {3, 5000, 10},
        {3, 0, 3},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(markerDragTime(p, c.origin, c.dx, 100), c.want) << c.dx;
}

// By keys: from the playhead to the nearest marker that way, a marker at the playhead
// first; from the marker a step reached on to the next in time, two at one time one by
// one; the list's own order (not by time) does not count.
TEST(MarkerFlags, StepsGoThroughTheMarkersInTimeOrder) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid();
    const std::vector<Marker> markers{{c, 6}, {a, 1}, {b, 3}, {d, 3}}; // b and d at one time
    const auto none = std::optional<QUuid>();
    struct Case {
        const char* what;
        std::optional<QUuid> chosen;
        double playhead;
        int direction;
        std::optional<QUuid> want;
    };
    const Case cases[] = {
        {"on from the start", none, 0, 1, a},
        {"back from the start", none, 0, -1, none},
        {"on from between", none, 2, 1, b},
        {"back from between", none, 2, -1, a},
        {"a marker at the playhead first", none, 3, 1, b},
        {"the last at the playhead going back", none, 3, -1, d},
        {"one by one at one time", b, 3, 1, d},
        {"and back", d, 3, -1, b},
        {"on from the chosen", d, 3, 1, c},
        {"a chosen one the playhead left counts no more", b, 4, -1, d},
        {"past the end", c, 6, 1, none},
        {"within 1/120 s is at the playhead", none, 1.005, -1, a},
    };
    for (const Case& k : cases) EXPECT_EQ(steppedMarker(markers, k.chosen, k.playhead, k.direction), k.want) << k.what;
    EXPECT_EQ(steppedMarker({}, none, 0, 1), none);
}

// The marker the ruler stands on: the chosen one while the playhead is at it (also at the
// frame its time lies on), else the first in time at the playhead.
TEST(MarkerFlags, TheRulerStandsOnTheMarkerAtThePlayhead) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), off = QUuid::createUuid();
    const std::vector<Marker> markers{{b, 3}, {a, 3}, {off, 1.02}};
    const auto toFrame = [](double t) { return std::round(t * 30) / 30; };
    EXPECT_EQ(markerAtPlayhead(markers, std::nullopt, 3), b) << "list order among equal times";
    EXPECT_EQ(markerAtPlayhead(markers, a, 3), a);
    EXPECT_EQ(markerAtPlayhead(markers, a, 2), std::nullopt);
    EXPECT_EQ(markerAtPlayhead(markers, std::nullopt, 2.5), std::nullopt);
    // A marker from a file between frames: the playhead stepped to it sits on its frame.
    EXPECT_EQ(markerAtPlayhead(markers, off, 1.0, toFrame), std::nullopt) << "its frame is 31/30";
    EXPECT_EQ(markerAtPlayhead(markers, off, 31.0 / 30, toFrame), off);
    EXPECT_EQ(markerAtPlayhead(markers, std::nullopt, 31.0 / 30), std::nullopt) << "0.0133 s away, unchosen";
}
