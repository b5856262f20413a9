/*
 * Checks the step from art space to surface pixels, the layer transform with its inverse, and the
 * cutting of point ranges into runs. Expected values are written out by hand, except where the
 * inverse is tested by going there and back. Each test builds its own values, so their order does
 * not matter.
 */
#include "render/Placement.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

TEST(ViewMap, CentresArtSpaceWith1080UnitsOnTheShorterSide) {
    const ViewMap wide = ViewMap::forSurface(1920, 1080);
    EXPECT_EQ(wide, (ViewMap{1, 960, 540}));
    const ViewMap tall = ViewMap::forSurface(540, 960);
    EXPECT_EQ(tall.k, 0.5);
    EXPECT_EQ(tall.apply({100, -200}), (Point{270 + 50, 480 - 100}));
}

TEST(LayerXf, FromStateWithDefaultsForAbsentValues) {
    LayerState s; // no values at all
    const LayerXf id(s);
    EXPECT_EQ(id.sc, 1);
    EXPECT_EQ(id.co, 1);
    EXPECT_EQ(id.si, 0);
    EXPECT_EQ(id.apply(3, -4), (Point{3, -4}));

    s.set(Param::scale, 200);
    s.set(Param::rotation, 90);
    s.set(Param::posX, 10);
    s.set(Param::posY, 20);
    const LayerXf xf(s);
    // Scale comes first, then rotation, then position: (1, 0) doubles to (2, 0), turns to (0, 2)
    // and moves to (10, 22).
    const Point p = xf.apply(1, 0);
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 22, 1e-12);
}

TEST(LayerXf, InvertUndoesApply) {
    // Scale is a percentage, so 0.0001 is a factor of about 1e-6, and its sign must survive the
    // inversion.
    for (double scale : {100.0, 250.0, -40.0, 0.0001, -0.0001}) {
        for (double rot : {0.0, 33.0, -170.0}) {
            LayerState s;
            s.set(Param::scale, scale);
            s.set(Param::rotation, rot);
            s.set(Param::posX, -300);
            s.set(Param::posY, 75.5);
            const LayerXf xf(s);
            const Point q = xf.invert(xf.apply(12.5, -7));
            EXPECT_NEAR(q.x, 12.5, 1e-6) << scale << " " << rot;
            EXPECT_NEAR(q.y, -7, 1e-6) << scale << " " << rot;
        }
    }
}

TEST(LayerXf, TinyScaleInvertsByAPositiveMillionth) {
    for (double sc : {0.0, 1e-8, -1e-8}) {
        LayerXf xf;
        xf.sc = sc;
        xf.px = 1;
        // The offset from the position is (2e-6, 3e-6); divided by 1e-6 it gives (2, 3), even for
        // a tiny negative scale.
        const Point q = xf.invert(1 + 2e-6, 3e-6);
        EXPECT_NEAR(q.x, 2, 1e-9) << sc;
        EXPECT_NEAR(q.y, 3, 1e-9) << sc;
    }
}

TEST(Runs, CutsAtStampOutlineBoundaries) {
    using R = std::vector<std::pair<int, int>>;
    struct Case {
        int a, b, sub;
        R want;
    };
    // Ranges are half-open and cut at multiples of sub. In the last case the next multiple,
    // 3000000000, does not fit an int.
    const Case cases[] = {
        {5, 25, 10, {{5, 10}, {10, 20}, {20, 25}}},
        {0, 20, 10, {{0, 10}, {10, 20}}},
        {0, 7, 10, {{0, 7}}},
        {10, 11, 10, {{10, 11}}},
        {3, 3, 10, {}},
        {9, 2, 10, {}},
        {9, 2, 0, {{9, 2}}},   // pen line: unchanged, even when empty
        {0, 100, -1, {{0, 100}}},
        {-5, 12, 10, {{-5, 10}, {10, 12}}},
        {2147483600, 2147483647, 1000000000, {{2147483600, 2147483647}}},
    };
    for (const auto& c : cases) EXPECT_EQ(runs(c.a, c.b, c.sub), c.want) << c.a << " " << c.b << " " << c.sub;
}
