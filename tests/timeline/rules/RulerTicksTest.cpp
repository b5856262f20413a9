/*
 * Checks the marks of the timeline ruler: the step between labelled ticks, the smaller ticks
 * between them, the frame ticks and the label texts. The zoom in points per second picks the major
 * step, the minor step follows from it, and rulerMarks lays both out over the exposed stretch, cut
 * to the timeline's duration. Ticks come in order of x, with an empty label on the minor ones. Odd
 * durations, zooms and frame rates have to end in a bounded, possibly empty, result.
 */
#include "timeline/rules/RulerTicks.h"
#include "timeline/rules/TimelineLayout.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>

using namespace orvane;

namespace {

const QLocale kC = QLocale::c();

// The labels of the major ticks from left to right; a minor tick that had a label would not show
// up here.
QStringList labels(const RulerMarks& m) {
    QStringList out;
    for (const RulerTick& t : m.ticks)
        if (t.major) out << t.label;
    return out;
}

int minorCount(const RulerMarks& m) {
    int n = 0;
    for (const RulerTick& t : m.ticks) n += !t.major;
    return n;
}

} // namespace

// A step qualifies when step x pps reaches 56. At 1120 the step 0.05 gives exactly 56 and is
// taken; at 1119 it gives 55.95, so 0.1 follows. The minor step is a fifth of the major one below
// a second and a quarter from one second up.
TEST(RulerSteps, MajorStepIsTheFirstFiftySixPointsApart) {
    struct Case { double pps, major, minor; };
    const Case cases[] = {
        {2000, 0.05, 0.01}, {1120, 0.05, 0.01}, {1119, 0.1, 0.02},
        {150, 0.5, 0.1},    {100, 1, 0.25},     // 0.5 x 100 = 50 < 56
        {28, 2, 0.5},       {5.6, 10, 2.5},     {1, 60, 15},
        {0.9, 60, 15},      // 60 x 0.9 < 56: none qualifies, 60 s
        {0.07, 60, 15},     // 15-second ticks still a point apart
        {0.01, 6000, 1500}, // days-long timelines: coarser steps keep marks apart
        {828e-9, 6e7 * 2, 3e7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pps);
        EXPECT_DOUBLE_EQ(majorStep(c.pps), c.major);
        EXPECT_DOUBLE_EQ(minorStep(c.major), c.minor);
    }
    // Without a usable zoom the step falls back to 60 s.
    EXPECT_EQ(majorStep(0), 60);
    EXPECT_EQ(majorStep(std::nan("")), 60);
}

TEST(RulerMarks, LabelsAtMultiplesOfTheMajorStepOnly) {
    // pps 100 over 10 s: major every second, minor every quarter.
    const RulerMarks m = rulerMarks(0, 1014, 100, 10, 30, kC);
    EXPECT_EQ(labels(m), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // Ten seconds hold 41 quarter marks with both ends counted; 11 of them are major, which leaves
    // 30.
    EXPECT_EQ(minorCount(m), 30);
    EXPECT_DOUBLE_EQ(m.ticks[1].x, 25);
    EXPECT_TRUE(m.ticks[1].label.isEmpty());
    EXPECT_TRUE(m.frameTicks.empty());   // 30 fps at 100 pps: 3.3 points apart

    // The steps follow from the 56 points: 0.25 x 250 = 62.5, 2 x 30 = 60 and 15 x 3.8 = 57. Steps
    // under a second write two decimals on every label, zero included.
    EXPECT_EQ(labels(rulerMarks(0, 300, 250, 1, 30, kC)).mid(0, 3), QStringList({"0.00", "0.25", "0.50"}));
    EXPECT_EQ(labels(rulerMarks(0, 400, 30, 10, 30, kC)).mid(0, 3), QStringList({"0", "2", "4"}));
    EXPECT_EQ(labels(rulerMarks(0, 400, 3.8, 100, 30, kC)).mid(0, 3), QStringList({"0", "15", "30"}));
}

// The labels are written as the number fields write numbers: with a decimal comma in
// German, whatever the step.
TEST(RulerMarks, LabelsFollowTheLocaleOfTheFields) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        double pps, duration;
        QStringList c, german;
    } cases[] = {
        {250, 1, {"0.00", "0.25", "0.50", "0.75", "1.00"}, {"0,00", "0,25", "0,50", "0,75", "1,00"}},
        {150, 2, {"0.00", "0.50", "1.00", "1.50", "2.00"}, {"0,00", "0,50", "1,00", "1,50", "2,00"}},
        {2000, 0.1, {"0.00", "0.05", "0.10"}, {"0,00", "0,05", "0,10"}},
        {30, 6, {"0", "2", "4", "6"}, {"0", "2", "4", "6"}},
        // A timeline of months: a step of six million seconds reads as printf's %g writes it.
        {1e-5, 6e6, {"0", "6e+06"}, {"0", "6E+06"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pps);
        const double width = c.pps * c.duration + 14;
        // Only as many labels as the case lists are compared, so a ruler may go on past them.
        EXPECT_EQ(labels(rulerMarks(0, width, c.pps, c.duration, 30, kC)).mid(0, int(c.c.size())), c.c);
        EXPECT_EQ(labels(rulerMarks(0, width, c.pps, c.duration, 30, german)).mid(0, int(c.german.size())),
                  c.german);
    }
    // The step decides the form, not the value: 7.5 gets two decimals under a step of half a
    // second and its short form under a longer one.
    EXPECT_EQ(tickLabel(7.5, 0.5, german), "7,50");
    EXPECT_EQ(tickLabel(7.5, 2.5, german), "7,5");
}

TEST(RulerMarks, FrameTicksWhenFramesAreFivePointsApart) {
    const RulerMarks m = rulerMarks(0, 1514, 150, 10, 30, kC);
    // 10 s at 30 fps make 300 frames, plus the mark at the end.
    ASSERT_EQ(m.frameTicks.size(), 301u);
    EXPECT_DOUBLE_EQ(m.frameTicks[1], 5);
    EXPECT_DOUBLE_EQ(m.frameTicks.back(), 1500);
    // Below 2 fps every second is a frame, drawn from 5 points per second.
    EXPECT_EQ(rulerMarks(0, 100, 5, 10, 1, kC).frameTicks.size(), 11u);
    // A rate of 0 gives the same ticks as 1 fps.
    EXPECT_EQ(rulerMarks(0, 100, 5, 10, 0, kC).frameTicks.size(), 11u);
    EXPECT_TRUE(rulerMarks(0, 100, 4.9, 10, 1, kC).frameTicks.empty());
}

TEST(RulerMarks, NothingPastTheEndButAlwaysTheMarkAtZero) {
    const RulerMarks m = rulerMarks(0, 10000, 100, 2, 30, kC);
    // The exposed stretch runs to 10000, but the timeline ends at 2 s, which is x 200.
    EXPECT_DOUBLE_EQ(m.ticks.back().x, 200);
    const RulerMarks zero = rulerMarks(0, 100, timelinePPS(1000, 0, 1), 0, 30, kC);
    // A timeline of no length still shows its zero, while a negative duration or an unusable zoom
    // gives no ticks at all.
    ASSERT_EQ(zero.ticks.size(), 1u);
    EXPECT_EQ(zero.ticks[0].label, "0.00");
    EXPECT_TRUE(rulerMarks(0, 100, 100, -1, 30, kC).ticks.empty());
    EXPECT_TRUE(rulerMarks(0, 100, 0, 10, 30, kC).ticks.empty());
    EXPECT_TRUE(rulerMarks(0, 100, std::nan(""), 10, 30, kC).ticks.empty());
}

TEST(RulerMarks, OnlyTheExposedStretchWithRoomForLabels) {
    // Ticks from x 452 (for labels reaching in from the left) to 600.
    const RulerMarks m = rulerMarks(500, 600, 100, 10, 30, kC);
    // 475, 500, 525, 550, 575 and 600; the tick at 450 lies just outside the reach.
    ASSERT_EQ(m.ticks.size(), 6u);
    EXPECT_DOUBLE_EQ(m.ticks.front().x, 475);
    EXPECT_DOUBLE_EQ(m.ticks.back().x, 600);
    EXPECT_EQ(labels(m), QStringList({"5", "6"}));
}

TEST(RulerMarks, PositionsComeFromTheIndexNotFromAddingUp) {
    // 0.1 added 3000 times drifts; 3000 x 0.1 does not.
    const RulerMarks m = rulerMarks(0, 1e9, 560, 600, 30, kC);
    ASSERT_FALSE(m.ticks.empty());
    // An error that builds up from tick to tick would be largest at the last one, so that is the
    // one compared, label and position.
    EXPECT_EQ(m.ticks.back().label, "600.00");
    EXPECT_DOUBLE_EQ(m.ticks.back().x, 600 * 560);
}

TEST(RulerMarks, HugeDurationsAndZoomsGiveBoundedWork) {
    struct Case { double duration, zoom, x0, x1; };
    const Case cases[] = {
        {1e9, 1, 0, 1400},
        {1e9, 1e9, 0, 1400},
        {10, 1e9, 0, 1400},
        {10, 1e9, 16e6, 16.7e6},
        {600, 24, 0, 47000},
        {1e300, 1, 0, 1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " " << c.zoom);
        const double pps = timelinePPS(1320, c.duration, c.zoom);
        const RulerMarks m = rulerMarks(c.x0, c.x1, pps, c.duration, 60, kC);
        const double width = c.x1 - c.x0 + ruler::kLabelReach;
        // Minor ticks are at least 14 points apart, frame ticks 5 points.
        EXPECT_LE(m.ticks.size(), width / 1 + 2);
        EXPECT_LE(m.frameTicks.size(), width / 5 + 2);
        // A stretch from 0 must show at least the zero mark; one further right may be empty.
        EXPECT_GE(m.ticks.size() + m.frameTicks.size(), c.x0 == 0 ? 1u : 0u);
    }
}
