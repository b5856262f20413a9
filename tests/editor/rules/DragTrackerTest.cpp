// The drag tracker: when a press becomes a drag, and the translation it reports.
#include "editor/rules/DragTracker.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(DragTracker, StartsAfterItsMinimumDistance) {
    const struct {
        double minDistance;
        Point to;
        bool moved;
    } cases[] = {
        {0, {10, 10}, true}, {1, {10.5, 10}, false}, {1, {11, 10}, true},
        {2, {11, 11}, false}, {2, {12, 10}, true}, {3, {12, 11}, false}, {3, {10, 13}, true},
    };
    for (const auto& c : cases) {
        DragTracker d;
        d.press({5, 5}, {10, 10}, c.minDistance);
        EXPECT_EQ(d.move(c.to), c.moved) << c.minDistance << " " << c.to.x << "," << c.to.y;
    }
    DragTracker d;
    d.press({5, 5}, {100, 100}, 1);
    d.move({130, 80});
    EXPECT_EQ(d.translation({130, 80}), (Point{30, -20}));
    EXPECT_EQ(d.location({130, 80}), (Point{35, -15}));
    EXPECT_TRUE(d.move({100, 100})); // once started it stays started
}
