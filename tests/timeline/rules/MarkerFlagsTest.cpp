#include "timeline/rules/MarkerFlags.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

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
