/*
 * Checks how a clip's bar is moved, trimmed, drawn and hit. The move and trim tests pass a time
 * span, a drag distance in seconds and a snap function, and compare the span or edge that comes
 * back. Simple stand-alone snap functions keep the expected numbers easy to derive, while one test
 * takes its snapping from a project with a frame rate and a marker. The geometry tests work at 100
 * points per second in a row 26 high, and the last one edits a single layer step by step, so its
 * checks depend on their order.
 */
#include "timeline/rules/ClipBars.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {

// Snapping to a grid of quarter seconds: every number here is exact in binary.
double quarter(double t) { return std::round(t * 4) / 4; }

} // namespace

TEST(ClipMove, KeepsTheLengthAndSnapsByTheNearerEdge) {
    struct Case { const char* what; Span origin; double dt; double duration; SnapFn snap; Span want; };
    const Case cases[] = {
        {"no move", {1, 3}, 0, 10, quarter, {1, 3}},
        {"tie: the start edge wins", {1, 3}, 0.3, 10, quarter, {1.25, 3.25}},
        {"start nearer", {1, 2.875}, 0.3, 10, quarter, {1.25, 3.125}},
        {"end strictly nearer", {1, 2.875}, 0.1, 10, quarter, {1.125, 3}},
        {"past the right end: the last start that ends by the duration", {1, 3}, 20, 10, quarter, {8, 10}},
        {"past the left end", {1, 3}, -5, 10, quarter, {0, 2}},
        {"longer than the project sits at 0", {0, 12}, 3, 10, quarter, {0, 12}},
        {"end snap never pushes the start below 0", {0, 2}, 0,
         10, [](double t) { return t < 1 ? t + 0.5 : t - 0.01; }, {0, 2}},
    };
    // For {1, 2.875} moved by 0.1, the start 1.1 is 0.1 from its grid line and the end 2.975 only
    // 0.025 from 3. The end wins and the start follows at 3 - 1.875 = 1.125, off the grid.
    for (const Case& c : cases) EXPECT_EQ(moveSpan(c.origin, c.dt, c.duration, c.snap), c.want) << c.what;
}

TEST(ClipMove, TheEndMustBeNearerByMoreThanANanosecond) {
    // The start snaps 0.1 s away, the end a hair less.
    auto snapBy = [](double endGain) {
        // The limit at 2 tells the edges apart: the start 1 goes to 1.1, the end 3 goes down by
        // 0.1 less endGain.
        return [endGain](double t) { return t < 2 ? t + 0.1 : t - (0.1 - endGain); };
    };
    const Span start = moveSpan({1, 3}, 0, 10, snapBy(5e-10));
    EXPECT_DOUBLE_EQ(start.start, 1.1);
    const Span end = moveSpan({1, 3}, 0, 10, snapBy(2e-9));
    EXPECT_NEAR(end.end, 3 - 0.1 + 2e-9, 1e-12);
    EXPECT_NEAR(end.end - end.start, 2, 1e-12);
}

TEST(ClipMove, PlacedByItsEndOnAMarker) {
    ProjectModel p;    // 30 fps, 10 s, playhead at 10
    p.setFPS(10);
    // The frame at 4.1 is 0.01 from the end, which would only tie with the start; the marker
    // between frames breaks the tie.
    p.setMarkers({{QUuid::createUuid(), 4.095}});
    // pps 100: seven points are 0.07 s. The start 2.09 snaps to the frame 2.1 (0.01 away),
    // the end 4.09 to the marker 4.095 (0.005 away): the end wins.
    const Span s = moveSpan({1.03, 3.03}, 1.06, p.duration(), projectSnap(p, 100));
    EXPECT_NEAR(s.end, 4.095, 1e-12);
    EXPECT_NEAR(s.start, 2.095, 1e-12);
}

TEST(ClipTrim, EndsStayApartAndInsideTheTimeline) {
    struct Case { const char* what; bool end; Span origin; double dt; double want; };
    const Case cases[] = {
        {"start snaps", false, {1, 3}, 0.3, 1.25},
        {"start past the end stops 0.05 s before it", false, {1, 3}, 5, 2.95},
        {"start before 0", false, {1, 3}, -5, 0},
        {"end snaps", true, {1, 3}, 0.3, 3.25},
        {"end past the project end", true, {1, 3}, 20, 10},
        {"end before the start stops 0.05 s after it", true, {1, 3}, -5, 1.05},
    };
    // The 0.05 s gap is applied after snapping: 2.95 and 1.05 are not quarters, and snapping them
    // last would close the gap.
    for (const Case& c : cases) {
        const double got = c.end ? trimEnd(c.origin, c.dt, 10, quarter) : trimStart(c.origin, c.dt, quarter);
        EXPECT_DOUBLE_EQ(got, c.want) << c.what;
    }
}

TEST(ClipBarGeometry, AtLeastEightPointsWideAndCentred) {
    EXPECT_EQ(clipBarRect({1, 3}, 100, 26), (Rect{100, 4, 200, 18}));
    EXPECT_EQ(clipBarRect({2, 2}, 100, 26), (Rect{200, 4, 8, 18}));
    // A reversed span has a negative length and still gets the minimum width, from its start.
    EXPECT_EQ(clipBarRect({3, 1}, 100, 26), (Rect{300, 4, 8, 18}));
    const Rect huge = clipBarRect({0, 1e300}, 100, 26);
    EXPECT_TRUE(std::isfinite(huge.width));
    EXPECT_LT(huge.width, 1e9);
}

TEST(ClipBarGeometry, HandlesOverBothEndsBodyBetween) {
    const Rect bar{100, 4, 200, 18};
    struct Case { Point p; ClipPart want; };
    const Case cases[] = {
        {{100, 10}, ClipPart::startHandle}, {{106.9, 10}, ClipPart::startHandle},
        {{107, 10}, ClipPart::body},        {{200, 4}, ClipPart::body},
        {{293, 21.9}, ClipPart::endHandle}, {{299.9, 10}, ClipPart::endHandle},
        {{300, 10}, ClipPart::none},        {{99.9, 10}, ClipPart::none},
        {{200, 3.9}, ClipPart::none},       {{200, 22}, ClipPart::none},
    };
    // Handles are 7 points wide and edges are half-open: x 100 and y 4 hit the bar, x 300 and y 22
    // miss it.
    for (const Case& c : cases) EXPECT_EQ(clipPartAt(bar, c.p), c.want) << c.p.x << "," << c.p.y;
    // An 8-point bar: the end handle lies over most of the start handle.
    const Rect small{200, 4, 8, 18};
    EXPECT_EQ(clipPartAt(small, {200.5, 10}), ClipPart::startHandle);
    // The end handle begins at 208 - 7 = 201 and wins where the two overlap, leaving the start
    // handle one point and the body none.
    EXPECT_EQ(clipPartAt(small, {201, 10}), ClipPart::endHandle);
}

TEST(ClipBarGeometry, TheOffBarLiesOverTheDrawBarWhileDissolving) {
    LayerModel layer;   // draw 0...4, off 5...9
    layer.setOutStart(2);
    layer.setOutEnd(6);
    const Point overlap{300, 13};
    EXPECT_EQ(clipHitAt(layer, 100, 26, overlap), (ClipHit{ClipKind::draw, ClipPart::body}));
    layer.setDissolve(true);
    EXPECT_EQ(clipHitAt(layer, 100, 26, overlap), (ClipHit{ClipKind::off, ClipPart::body}));
    EXPECT_EQ(clipHitAt(layer, 100, 26, {100, 13}), (ClipHit{ClipKind::draw, ClipPart::body}));
    EXPECT_EQ(clipHitAt(layer, 100, 26, {700, 13}), std::nullopt);

    // Each write moves one edge and leaves the other where it was: off keeps its end at 6, draw
    // its start at 0.
    writeClipStart(layer, ClipKind::off, 1);
    writeClipEnd(layer, ClipKind::draw, 2);
    EXPECT_EQ(clipSpan(layer, ClipKind::off), (Span{1, 6}));
    EXPECT_EQ(clipSpan(layer, ClipKind::draw), (Span{0, 2}));
    EXPECT_EQ(clipTitle(ClipKind::draw), "draw");
    EXPECT_EQ(clipTitle(ClipKind::off), "off");
    EXPECT_EQ(clipBarTip(), "Drag to move. Drag an end to make this part faster or slower.");
}
