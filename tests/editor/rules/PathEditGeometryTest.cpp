// The guide-path editor's mapping and gesture rules.
#include "editor/rules/PathEditGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvane;

namespace {

LayerState placed(double x, double y, double scale, double rotation, double radius) {
    LayerState s;
    s.v[Param::posX] = x;
    s.v[Param::posY] = y;
    s.v[Param::scale] = scale;
    s.v[Param::rotation] = rotation;
    s.v[Param::guideRadius] = radius;
    return s;
}

// A view of 540 × 540 with an untransformed layer of radius 100: k = 0.5, stored point
// (x, y) shows at 270 + 50x, 270 + 50y.
const PathView kView = PathView::make(placed(0, 0, 100, 0, 100), 540, 540);

struct Driven {
    std::vector<Point> points;
};

// Runs a gesture: press at points[0], moves through the rest, release at the last.
std::vector<Point> drive(std::vector<Point> stored, const std::vector<Point>& path, const PathView& view = kView) {
    PathGesture g;
    const auto apply = [&](const PathGesture::Edit& e) {
        if (e.kind == PathGesture::Edit::Kind::append) stored.push_back(e.stored);
        if (e.kind == PathGesture::Edit::Kind::replace) stored[static_cast<std::size_t>(e.index)] = e.stored;
    };
    for (const Point& at : path)
        for (const auto& e : g.change(path.front(), at, view.handles(stored), view)) apply(e);
    apply(g.end(path.back(), view));
    return stored;
}

void expectNear(Point a, Point b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

} // namespace

TEST(PathEditor, RadiusRules) {
    const struct {
        double radius, expected;
    } cases[] = {{200, 200}, {0.5, 1}, {1, 1}, {1.5, 1.5}, {-3, 1}, {std::nan(""), 1}};
    for (const auto& c : cases) EXPECT_EQ(pathRadius(placed(0, 0, 100, 0, c.radius)), c.expected) << c.radius;
    EXPECT_EQ(pathRadius(LayerState{}), 200);
}

TEST(PathEditor, StoringAndShowingAreInverses) {
    const LayerState states[] = {placed(0, 0, 100, 0, 200), placed(120, -80, 35, 33, 150),
                                 placed(-400, 300, 0.0001, -270, 0.5), placed(5, 5, -250, 721, 3000)};
    const Point clicks[] = {{0, 0}, {123.25, 456.5}, {639, 1}, {320, 240}};
    for (const auto& s : states) {
        const PathView v = PathView::make(s, 640, 480);
        for (const Point& q : clicks) expectNear(v.show(v.store(q)), q, 1e-6);
    }
}

TEST(PathEditor, ClickAppendsAtTheClick) {
    const auto pts = drive({}, {{320, 270}});
    ASSERT_EQ(pts.size(), 1u);
    expectNear(pts[0], {1, 0});
}

TEST(PathEditor, ShortDragAppendsOnePointAtTheRelease) {
    const auto pts = drive({}, {{100, 100}, {103, 100}, {105, 100}});
    ASSERT_EQ(pts.size(), 1u);
    expectNear(kView.show(pts[0]), {105, 100});
}

TEST(PathEditor, LongerDragSketchesEveryFourteenPoints) {
    // 7 pt starts sketching with the press point; then a point each time the pointer is
    // more than 14 pt from the last one; the release adds nothing.
    std::vector<Point> path;
    for (int x = 100; x <= 150; ++x) path.push_back({double(x), 100});
    const auto pts = drive({}, path);
    std::vector<double> xs;
    for (const Point& p : pts) xs.push_back(std::round(kView.show(p).x));
    EXPECT_EQ(xs, (std::vector<double>{100, 115, 130, 145}));
}

TEST(PathEditor, ASketchThatStartsFarAddsTheCurrentPointAtOnce) {
    const auto pts = drive({}, {{100, 100}, {120, 100}});
    ASSERT_EQ(pts.size(), 2u);
    expectNear(kView.show(pts[1]), {120, 100});
}

TEST(PathEditor, PressNearTwoHandlesHoldsTheLowerIndex) {
    // Handles at 270+50·0.1 = 275 and 270+50·0.2 = 280, both within 10 of 278.
    const std::vector<Point> stored{{0.1, 0}, {0.2, 0}};
    const auto pts = drive(stored, {{278, 270}, {300, 300}});
    ASSERT_EQ(pts.size(), 2u);
    expectNear(kView.show(pts[0]), {300, 300});
    expectNear(pts[1], {0.2, 0});
}

TEST(PathEditor, MoreThanEightyPointsShowNoHandlesAndCannotBeHeld) {
    std::vector<Point> stored(81, Point{0, 0});
    EXPECT_FALSE(hitHandle(kView.handles(stored), {270, 270}));
    const auto pts = drive(stored, {{270, 270}});
    EXPECT_EQ(pts.size(), 82u); // the click still appends
    stored.resize(80);
    EXPECT_EQ(hitHandle(kView.handles(stored), {270, 270}), 0);
}

TEST(PathEditor, LineSmoothingNeedsThreePointsAndClosingMoreThanTwo) {
    const std::vector<Point> two{{0, 0}, {10, 0}};
    const PathLine straight = pathLine(two, true, true);
    EXPECT_EQ(straight.points, two);
    EXPECT_FALSE(straight.closed);
    const std::vector<Point> three{{0, 0}, {10, 0}, {10, 10}};
    const PathLine smooth = pathLine(three, true, true);
    EXPECT_GT(smooth.points.size(), 3u);
    EXPECT_TRUE(smooth.closed);
    EXPECT_EQ(pathLine(three, false, false).points, three);
    EXPECT_TRUE(pathLine({}, true, true).points.empty());
}

// The control bar: the caption whole, in one row with the buttons where the view holds
// both, else wrapped above them to the view's width (or the buttons' row); buttons the
// view cannot hold reach into the column, sliding left when the column's edge is too near.
TEST(PathBar, TheButtonsKeepTheirWidthTheCaptionIsShownWhole) {
    // A caption 330 wide, in lines 16 high; buttons 200 wide and 24 high.
    const auto captionHeight = [](double width) { return 16 * std::ceil(330 / width); };
    const struct {
        Rect view;
        Size host;
        PathBarPlace want;
    } cases[] = {
        // Room for everything in one row inside the view.
        {{100, 50, 600, 600}, {800, 700}, {{108, 58, 570, 40}, 330, false}},
        // Not in one row: the caption above the buttons, whole on one line.
        {{100, 50, 400, 600}, {800, 700}, {{108, 58, 346, 64}, 330, true}},
        // Wrapped on two lines to the view's width.
        {{100, 50, 280, 300}, {600, 400}, {{108, 58, 264, 80}, 248, true}},
        // A view narrower than the buttons: they reach past it into the column, the
        // caption wrapped to their row.
        {{100, 50, 150, 300}, {600, 400}, {{108, 58, 232, 80}, 216, true}},
        // And slide left where the column's right edge is too near.
        {{300, 50, 200, 360}, {500, 420}, {{260, 58, 232, 80}, 216, true}},
        // Never above or below the column's inset.
        {{100, -40, 600, 300}, {800, 400}, {{108, 8, 570, 40}, 330, false}},
        {{100, 350, 150, 40}, {600, 400}, {{108, 312, 232, 80}, 216, true}},
    };
    for (const auto& c : cases) {
        const PathBarPlace got = placePathBar(c.view, c.host, 330, 200, 24, captionHeight);
        EXPECT_EQ(got, c.want) << c.view.x << "," << c.view.width << " in " << c.host.width << ": got " << got.bar.x
                               << "," << got.bar.y << " " << got.bar.width << " x " << got.bar.height << " caption "
                               << got.captionWidth << (got.captionAbove ? " above" : " beside");
    }
}
