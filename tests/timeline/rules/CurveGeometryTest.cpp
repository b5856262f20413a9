#include "timeline/rules/CurveGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;
using namespace orvane::curves;

namespace {

const QLocale kC = QLocale::c();

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Keyframe key(double time, double value, Ease ease = Ease::linear,
             std::optional<std::vector<double>> bez = std::nullopt) {
    return Keyframe{QUuid::createUuid(), time, value, ease, std::nullopt, std::move(bez)};
}

} // namespace

// --- The fitted range --------------------------------------------------------

struct FitCase {
    const char* name;
    KeyTrack keys; // empty: no track
    LoopMode loop;
    double lo, hi;
};

TEST(CurveFitRange, FitsSamplesKeysAndHandlesWithAnEightPercentMargin) {
    const FitCase cases[] = {
        {"all zero", {key(1, 0), key(4, 0)}, LoopMode::off, -1.16, 1.16},
        {"flat at five", {key(2, 5)}, LoopMode::off, 3.84, 6.16},
        {"linear 0 to 100", {key(0, 0), key(10, 100)}, LoopMode::off, -8, 108},
        // The samples take in what the loop mode draws after the last key.
        {"continue past the last key", {key(0, 0), key(1, 10)}, LoopMode::continue_, -8, 108},
        // Handles overshooting the segment stay on the canvas: heights 200 and -100.
        {"custom handles", {key(0, 0, Ease::custom, std::vector<double>{0.5, 2, 0.5, -1}), key(10, 100)},
         LoopMode::off, -124, 224},
        // A flat curve far from zero opens by a tenth of its value.
        {"flat at -300", {key(0, -300), key(5, -300)}, LoopMode::off, -300 - 30 - 4.8, -300 + 30 + 4.8},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayerModel layer;
        layer.setTrack(Param::posX, c.keys);
        layer.setLoopMode(Param::posX, c.loop);
        const ValueRange r = fitRange(layer, Param::posX, 10);
        EXPECT_TRUE(r.finite);
        EXPECT_NEAR(r.lo, c.lo, 1e-9);
        EXPECT_NEAR(r.hi, c.hi, 1e-9);
    }
}

TEST(CurveFitRange, AHoldSegmentAddsNoHandleHeights) {
    LayerModel layer;
    // A file may carry handle numbers on a hold key; they are not shown, so not fitted.
    layer.setTrack(Param::posX, {key(0, 0, Ease::hold, std::vector<double>{0.5, 5, 0.5, 5}), key(10, 100)});
    const ValueRange r = fitRange(layer, Param::posX, 10);
    EXPECT_NEAR(r.lo, -8, 1e-9);
    EXPECT_NEAR(r.hi, 108, 1e-9);
}

TEST(CurveFitRange, WithoutKeysTheBaseValueIsFlat) {
    LayerModel layer;
    layer.setBaseValue(Param::scale, 5);
    const ValueRange r = fitRange(layer, Param::scale, 10);
    EXPECT_NEAR(r.lo, 3.84, 1e-9);
    EXPECT_NEAR(r.hi, 6.16, 1e-9);
}

TEST(CurveFitRange, UnplottableValuesGiveZeroToOne) {
    const struct {
        const char* name;
        KeyTrack keys;
    } cases[] = {
        {"not a number", {key(0, kNaN), key(5, 1)}},
        {"infinite", {key(0, 0), key(5, kInf)}},
        {"too far apart to subtract", {key(0, -1e308), key(5, 1e308)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayerModel layer;
        layer.setTrack(Param::posX, c.keys);
        EXPECT_EQ(fitRange(layer, Param::posX, 10), (ValueRange{0, 1, false}));
    }
}

// --- Mapping -----------------------------------------------------------------

TEST(CurvePlotMapping, MapsTimeAndValueBothWays) {
    // 132 points high: 100 points between the two pads.
    const CurvePlot plot{100, 132, ValueRange{0, 100, true}};
    const struct {
        double t, v, x, y;
    } rows[] = {{0, 100, 0, 16}, {0.5, 0, 50, 116}, {2.5, 50, 250, 66}, {1, 150, 100, -34}};
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(plot.x(r.t), r.x);
        EXPECT_DOUBLE_EQ(plot.y(r.v), r.y);
        EXPECT_DOUBLE_EQ(plot.time(r.x), r.t);
        EXPECT_DOUBLE_EQ(plot.value(r.y), r.v);
    }
}

TEST(CurvePlotMapping, AMarginLeftOfTime0AndABandAboveTheRangeMoveThePlotInside) {
    // Time 0 at x = 8, the range's top 46 points down, its bottom 16 up: 70 points between.
    const CurvePlot plot{100, 132, ValueRange{0, 100, true}, 8, 46};
    const struct {
        double t, v, x, y;
    } rows[] = {{0, 100, 8, 46}, {0.5, 0, 58, 116}, {2.5, 50, 258, 81}, {-0.08, 150, 0, 11}};
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(plot.x(r.t), r.x);
        EXPECT_DOUBLE_EQ(plot.y(r.v), r.y);
        EXPECT_DOUBLE_EQ(plot.time(r.x), r.t);
        EXPECT_DOUBLE_EQ(plot.value(r.y), r.v);
    }
}

TEST(CurvePlotMapping, CoordinatesFromExtremeNumbersStayPaintable) {
    const CurvePlot plot{100, 132, ValueRange{0, 100, true}};
    EXPECT_EQ(plot.x(1e300), kCoordLimit);
    EXPECT_EQ(plot.x(-kInf), -kCoordLimit);
    EXPECT_EQ(plot.y(-1e300), kCoordLimit);
    EXPECT_EQ(plot.y(kNaN), 0);
    // A zero scale does not divide by zero.
    EXPECT_TRUE(std::isfinite(CurvePlot{0, 132, {}}.time(50)));
}

// --- The grid ----------------------------------------------------------------

TEST(CurveGrid, StepIsTheFirstNiceNumberAboveAFifthOfTheRange) {
    const struct {
        double lo, hi, step;
    } rows[] = {{-1.16, 1.16, 0.5}, {3.84, 6.16, 0.5}, {-8, 108, 25}, {0, 1, 0.2}, {0, 30, 10},
                {0, 4.5, 1}, {0, 6000, 2000}};
    for (const auto& r : rows)
        EXPECT_NEAR(gridStep(ValueRange{r.lo, r.hi, true}), r.step, r.step * 1e-12) << r.lo << "..." << r.hi;
}

TEST(CurveGrid, LinesAndLabels) {
    const struct {
        const char* name;
        ValueRange range;
        std::vector<QString> labels;
        int zeroAt; // index of the zero line, -1 for none
    } cases[] = {
        {"all zero", {-1.16, 1.16, true}, {"-1.00", "-0.50", "0.00", "0.50", "1.00"}, 2},
        {"flat five", {3.84, 6.16, true}, {"4.00", "4.50", "5.00", "5.50", "6.00"}, -1},
        {"0 to 100", {-8, 108, true}, {"0", "25", "50", "75", "100"}, 0},
        // ceil(-0.5) is -0: the zero line still reads 0.00, never -0.00.
        {"negative zero", {-0.1, 0.9, true}, {"0.00", "0.20", "0.40", "0.60", "0.80"}, 0},
        {"unplottable", {0, 1, false}, {"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = gridLines(c.range, kC);
        ASSERT_EQ(lines.size(), c.labels.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].label, c.labels[i]);
            EXPECT_EQ(lines[i].zero, static_cast<int>(i) == c.zeroAt) << i;
        }
    }
}

// The value labels are written as the number fields write numbers: a decimal comma in
// German.
TEST(CurveGrid, LabelsFollowTheLocaleOfTheFields) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        const char* name;
        ValueRange range;
        std::vector<QString> labels;
    } cases[] = {
        {"all zero", {-1.16, 1.16, true}, {"-1,00", "-0,50", "0,00", "0,50", "1,00"}},
        {"flat five", {3.84, 6.16, true}, {"4,00", "4,50", "5,00", "5,50", "6,00"}},
        {"0 to 100", {-8, 108, true}, {"0", "25", "50", "75", "100"}},
        {"steps of 2.5", {-1, 11, true}, {"0", "2,5", "5", "7,5", "10"}},
        {"millions", {-1e6, 1.1e7, true}, {"0", "2,5E+06", "5E+06", "7,5E+06", "1E+07"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = gridLines(c.range, german);
        ASSERT_EQ(lines.size(), c.labels.size());
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].label, c.labels[i]);
    }
}

TEST(CurveGrid, KeysAtTheLimitOfDoublePrecisionEndTheGrid) {
    // A step far smaller than the spacing of doubles near 1e10: adding it never moves on.
    LayerModel layer;
    layer.setTrack(Param::posX, {key(0, 1e10), key(5, std::nextafter(1e10, kInf))});
    const ValueRange r = fitRange(layer, Param::posX, 10);
    ASSERT_TRUE(r.finite);
    EXPECT_LT(gridStep(r), std::nextafter(1e10, kInf) - 1e10);
    const auto lines = gridLines(r, kC);
    EXPECT_GE(lines.size(), 1u);
    EXPECT_LE(lines.size(), static_cast<std::size_t>(kMaxGridLines));
    for (const GridLine& g : lines) EXPECT_NEAR(g.value, 1e10, 1e-5);
}

TEST(CurveGrid, ABroadRangeAtAFineStepIsCapped) {
    // Not a fitted range, but nothing stops a caller from asking: the count is bounded.
    const ValueRange r{-1e300, 1e300, true};
    EXPECT_LE(gridLines(r, kC).size(), static_cast<std::size_t>(kMaxGridLines));
    EXPECT_TRUE(gridLines(ValueRange{-1e308, 1e308, true}, kC).empty()); // the span overflows
}

// The picked key at 0 s on the 1.00 line lay over its label: a label moves right past the
// keys that would hide it, and only those.
TEST(CurveGrid, ALabelMovesPastTheKeysThatWouldHideIt) {
    CurvePlot plot;
    plot.pps = 100;
    plot.height = 200;
    plot.range = {-1.16, 1.16, true};
    plot.left = 12;
    const double width = 20; // "1.00"
    const double line = 1.0;
    const double y = plot.y(line);
    const auto at = [&](double x) { return plot.time(x); };
    const Keyframe onIt = key(0, line), next = key(at(24), line), clear = key(at(12 + 4 + width + 4.5 + 1), line);
    const Keyframe above = key(0, plot.value(y - kGridLabelRise - kGridLabelHeight / 2 - kKeyHalfSide - 1));
    const Keyframe touching = key(0, plot.value(y - kGridLabelRise - kGridLabelHeight / 2 - kKeyHalfSide + 1));
    const Keyframe below = key(0, plot.value(y + kKeyHalfSide + 1));
    const struct {
        const char* name;
        KeyTrack keys;
        std::optional<QUuid> picked;
        double left;
    } cases[] = {
        {"no key", {}, std::nullopt, 16},
        {"the picked key at 0 s on the line", {onIt}, onIt.id, 12 + kPickedKeyHalfSide + kGridLabelGap},
        {"a key at 0 s on the line", {onIt}, std::nullopt, 12 + kKeyHalfSide + kGridLabelGap},
        {"the key it then meets as well", {onIt, next}, std::nullopt, 24 + kKeyHalfSide + kGridLabelGap},
        {"a key right of the label", {clear}, std::nullopt, 16},
        {"a key just above the label", {above}, std::nullopt, 16},
        {"a key reaching into the label from above", {touching}, std::nullopt, 12 + kKeyHalfSide + kGridLabelGap},
        {"a key under the line", {below}, std::nullopt, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(gridLabelLeft(line, width, c.keys, plot, c.picked), c.left);
    }
}

// --- Handles -----------------------------------------------------------------

TEST(CurveHandles, PointsOfTheSegmentStartingAtAKey) {
    const KeyTrack linear{key(0, 0), key(3, 30)};
    const KeyTrack custom{key(0, 0, Ease::custom, std::vector<double>{0.5, 2, 0.25, -1}), key(3, 30)};
    const KeyTrack badBez{key(0, 0, Ease::custom, std::vector<double>{0.5, 2, 0.25}), key(3, 30)};
    const KeyTrack easeOut{key(0, 0, Ease::easeOut), key(10, 100)};

    auto h = handlePoints(linear, 0);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->out.time, 1, 1e-12);
    EXPECT_NEAR(h->out.value, 10, 1e-12);
    EXPECT_NEAR(h->in.time, 2, 1e-12);
    EXPECT_NEAR(h->in.value, 20, 1e-12);

    h = handlePoints(custom, 0);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->out, (TimeValue{1.5, 60}));
    EXPECT_EQ(h->in, (TimeValue{0.75, -30}));

    h = handlePoints(badBez, 0); // a handle list of the wrong length reads as straight
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->out.value, 10, 1e-12);

    h = handlePoints(easeOut, 0);
    ASSERT_TRUE(h);
    EXPECT_NEAR(h->out.time, 2.15, 1e-12);
    EXPECT_NEAR(h->in.value, 100, 1e-12);
}

TEST(CurveHandles, NoHandlesBeforeTheFirstAfterTheLastOrOnHold) {
    const KeyTrack keys{key(0, 0), key(1, 5, Ease::hold), key(2, 9)};
    EXPECT_FALSE(handlePoints(keys, -1));
    EXPECT_TRUE(handlePoints(keys, 0));
    EXPECT_FALSE(handlePoints(keys, 1)); // hold: no outgoing handle, so key 2 has no incoming one
    EXPECT_FALSE(handlePoints(keys, 2)); // the last key owns no segment
    EXPECT_FALSE(handlePoints(keys, 3));
    EXPECT_FALSE(handlePoints(KeyTrack{}, 0));
}

// --- Curve samples -----------------------------------------------------------

class CurveSamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer.setTrack(Param::posX, {key(0, 0), key(1, 100)});
        layer.setLoopMode(Param::posX, LoopMode::loop);
    }
    LayerModel layer;
    CurvePlot plot{100, 132, ValueRange{0, 100, true}};
};

TEST_F(CurveSamplesTest, SolidUpToTheLastKeyThenTheLoopedPart) {
    const CurvePaths paths = curveSamples(layer, Param::posX, plot, 300.5, 0, 300.5);
    ASSERT_EQ(paths.solid.size(), 101u); // x = 0...100, t <= 1
    ASSERT_EQ(paths.after.size(), 200u); // x = 101...300
    EXPECT_EQ(paths.solid.front(), QPointF(0, 116));
    EXPECT_EQ(paths.solid[50], QPointF(50, 66));
    EXPECT_EQ(paths.solid.back(), QPointF(100, 16));
    EXPECT_EQ(paths.after.front().x(), 101);
    EXPECT_NEAR(paths.after[49].y(), plot.y(50), 1e-9); // x = 150 repeats t = 0.5
    EXPECT_EQ(paths.after.back().x(), 300);
}

TEST_F(CurveSamplesTest, OnlyTheExposedStripIsSampled) {
    const CurvePaths paths = curveSamples(layer, Param::posX, plot, 300, 150, 160);
    EXPECT_TRUE(paths.solid.empty());
    // From the start of the dash block holding 149 to one point beyond the right edge.
    ASSERT_EQ(paths.after.size(), 34u);
    EXPECT_EQ(paths.after.front().x(), 128);
    EXPECT_EQ(paths.after.back().x(), 161);
    // Past the canvas's right edge nothing is sampled.
    EXPECT_EQ(curveSamples(layer, Param::posX, plot, 300, 299, 400).after.back().x(), 300);
    EXPECT_TRUE(curveSamples(layer, Param::posX, plot, 300, 400, 500).after.empty());
}

TEST_F(CurveSamplesTest, NothingIsSampledLeftOfTime0) {
    const CurvePlot shifted{100, 132, ValueRange{0, 100, true}, 8, 16};
    const CurvePaths paths = curveSamples(layer, Param::posX, shifted, 308.5, 0, 308.5);
    ASSERT_EQ(paths.solid.size(), 101u); // x = 8...108, t = 0...1
    EXPECT_EQ(paths.solid.front(), QPointF(8, 116));
    EXPECT_EQ(paths.solid.back(), QPointF(108, 16));
    EXPECT_EQ(paths.after.back().x(), 308);
}

TEST_F(CurveSamplesTest, WorkIsBoundedWhateverTheWidth) {
    const CurvePaths paths = curveSamples(layer, Param::posX, plot, 1e15, 0, 1e15);
    EXPECT_LE(paths.solid.size() + paths.after.size(), static_cast<std::size_t>(kMaxCurveSamples) + 1);
    EXPECT_GE(paths.solid.size() + paths.after.size(), static_cast<std::size_t>(kMaxCurveSamples));
    EXPECT_TRUE(curveSamples(layer, Param::posX, plot, kNaN, kNaN, kInf).after.empty());
}

TEST_F(CurveSamplesTest, AnUnplottableRangeDrawsNoCurve) {
    const CurvePlot empty{100, 132, ValueRange{0, 1, false}};
    const CurvePaths paths = curveSamples(layer, Param::posX, empty, 300, 0, 300);
    EXPECT_TRUE(paths.solid.empty());
    EXPECT_TRUE(paths.after.empty());
}

TEST_F(CurveSamplesTest, WithoutKeysTheWholeCurveIsAfterTime0) {
    LayerModel flat;
    const CurvePaths paths = curveSamples(flat, Param::scale, plot, 10, 0, 10);
    EXPECT_EQ(paths.solid.size(), 1u); // t = 0 only
    EXPECT_EQ(paths.after.size(), 10u);
}

TEST_F(CurveSamplesTest, DashRunsRestartAtEveryBlock) {
    const CurvePaths paths = curveSamples(layer, Param::posX, plot, 300, 0, 300);
    ASSERT_EQ(paths.after.front().x(), 101);
    // x 101...128, 128...256, 256...300: boundary samples end one run and open the next.
    const std::vector<IndexRun> expected{{0, 28}, {27, 156}, {155, 200}};
    EXPECT_EQ(dashRuns(paths.after), expected);
    // A strip painted alone dashes the same: its runs start on the same boundaries.
    const CurvePaths strip = curveSamples(layer, Param::posX, plot, 300, 200, 220);
    ASSERT_EQ(strip.after.front().x(), 128);
    EXPECT_EQ(dashRuns(strip.after), (std::vector<IndexRun>{{0, 94}})); // x 128...221
    EXPECT_TRUE(dashRuns({}).empty());
}

// Value labels are dropped before they print over each other or run past the canvas;
// the zero line keeps its label first. The plot spans the lines given, on a canvas
// `height` tall.
TEST(GridLabels, DroppedBeforeTheyOverlapOrLeaveTheCanvas) {
    const auto linesAt = [](std::initializer_list<double> values) {
        std::vector<GridLine> lines;
        for (const double v : values) lines.push_back({v, v == 0, QString::number(v)});
        return lines;
    };
    const struct {
        double height;
        std::vector<GridLine> lines;
        std::vector<std::size_t> labelled;
    } cases[] = {
        // A tall canvas: every label.
        {400, linesAt({0, 20, 40, 60, 80, 100}), {0, 1, 2, 3, 4, 5}},
        // Lines 9.6 points apart: every other label, from the zero line's.
        {80, linesAt({0, 20, 40, 60, 80, 100}), {0, 2, 4}},
        {70, linesAt({-40, -20, 0, 20, 40}), {0, 2, 4}},
        // Too short for two: the zero line's label alone.
        {45, linesAt({-50, 0, 50, 100}), {1}},
        // A canvas shorter than its bands: a label that would start above the top is dropped.
        {20, linesAt({0, 100}), {1}},
        {400, {}, {}},
    };
    for (const auto& c : cases) {
        const ValueRange range{c.lines.empty() ? 0 : c.lines.front().value, c.lines.empty() ? 1 : c.lines.back().value,
                               true};
        const CurvePlot plot{100, c.height, range, 8, kPad};
        const auto kept = labelledGridLines(c.lines, plot);
        EXPECT_EQ(kept, c.labelled) << c.height;
        for (std::size_t i = 1; i < kept.size(); ++i)
            EXPECT_GE(std::fabs(plot.y(c.lines[kept[i]].value) - plot.y(c.lines[kept[i - 1]].value)), kGridLabelHeight);
    }
}
