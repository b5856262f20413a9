/*
 * Checks how DragThreshold tells a tap from a drag by feeding it presses, moves and releases and
 * comparing the event each one returns. A press sets the starting point, a move far enough away
 * begins the drag, and the release ends it or reports a tap. A release or a cancel forgets the
 * press, so later moves count for nothing until the next one.
 */
#include "timeline/rules/DragThreshold.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;
using Event = DragThreshold::Event;

namespace {

struct Step {
    enum Kind { press, move, release } kind;
    Point p;
    Event want;
};

} // namespace

TEST(DragThreshold, BeginsAtTheLeastDistanceFromThePress) {
    // Reaching the minimum exactly is enough, and the distance is a straight line: (1.5, 1.5) is
    // about 2.12 and begins a drag at 2, while (1, 1) is about 1.41 and does not. Once begun, a
    // drag stays one even back at the press point.
    struct Case { const char* what; double minimum; std::vector<Step> steps; };
    const Case cases[] = {
        {"0: a drag from the press on", 0,
         {{Step::press, {10, 10}, Event::began}, {Step::move, {10, 10}, Event::changed},
          {Step::release, {10, 10}, Event::ended}}},
        {"1: one point", 1,
         {{Step::press, {10, 10}, Event::none}, {Step::move, {10.5, 10}, Event::none},
          {Step::move, {11, 10}, Event::began}, {Step::move, {10, 10}, Event::changed},
          {Step::release, {10, 10}, Event::ended}}},
        {"2: a short wobble stays a tap", 2,
         {{Step::press, {10, 10}, Event::none}, {Step::move, {11, 11}, Event::none},
          {Step::move, {10, 11.9}, Event::none}, {Step::release, {11, 11}, Event::tapped}}},
        {"2: diagonal distance counts", 2,
         {{Step::press, {10, 10}, Event::none}, {Step::move, {11.5, 11.5}, Event::began},
          {Step::release, {11, 11}, Event::ended}}},
        {"3", 3,
         {{Step::press, {0, 0}, Event::none}, {Step::move, {-2.9, 0}, Event::none},
          {Step::move, {-3, 0}, Event::began}, {Step::release, {-3, 0}, Event::ended}}},
        {"no press, no drag", 2,
         {{Step::move, {50, 50}, Event::none}, {Step::release, {50, 50}, Event::none}}},
    };
    for (const Case& c : cases) {
        DragThreshold d(c.minimum);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const Event got = s.kind == Step::press  ? d.press(s.p)
                              : s.kind == Step::move ? d.move(s.p)
                                                     : d.release(s.p);
            EXPECT_EQ(got, s.want) << c.what << ", step " << i;
        }
        EXPECT_FALSE(d.pressed()) << c.what;
        EXPECT_FALSE(d.active()) << c.what;
    }
}

TEST(DragThreshold, TranslationIsFromThePressPointNotTheThreshold) {
    DragThreshold d(2);
    d.press({100, 50});
    // The full 3 points count, not just the 1 beyond the threshold.
    d.move({103, 50});
    EXPECT_EQ(d.translation(), (Point{3, 0}));
    d.move({90, 52});
    EXPECT_EQ(d.translation(), (Point{-10, 2}));
    EXPECT_EQ(d.pressPoint(), (Point{100, 50}));
    d.cancel();
    EXPECT_EQ(d.move({0, 0}), Event::none);
}
