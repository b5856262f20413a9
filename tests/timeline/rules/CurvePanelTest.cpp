/*
 * Checks the rules behind the curves panel without opening a window: which parameter is shown, the
 * rows of the parameter list, the bar for a picked key, the canvas's context menu and the panel's
 * sizes. The fixture tests steer a two-layer project through its graph parameter and selected key,
 * then read the outcome from free functions. What the user types or clicks becomes a CurveEdit,
 * and the track changes once applyCurveEdit is given that edit, so a test asks for a fresh bar
 * afterwards. The layout tests work on numbers alone.
 */
#include "timeline/rules/CurvePanel.h"

#include <gtest/gtest.h>

#include <variant>

using namespace orvane;
using namespace orvane::curves;

namespace {

// The C locale keeps the text of the grid line labels the same on whatever machine runs the tests.
const QLocale kC = QLocale::c();

// Gives each key a fresh id, since selections and edits name a key by its id and not by its place
// in the track.
Keyframe key(double time, double value, Ease ease = Ease::linear) {
    return Keyframe{QUuid::createUuid(), time, value, ease, std::nullopt, std::nullopt};
}

// A key for a colour track: the colour sits in rgba, and the number stays at 0.
Keyframe colourKey(double time) {
    Keyframe k = key(time, 0);
    k.rgba = RGBA{1, 0, 0, 1};
    return k;
}

// Both layers animate R0, so a test can tell a key of the layer on show from a key of the same
// parameter elsewhere. On the main layer scale comes before R0, R0 begins with an easeOut key at
// 1, and colorA stands for the tracks that have no curve to show.
class CurvePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Relies on a new project already holding a layer. The plain pointer is borrowed and stays
        // valid while the project keeps that layer; appending another one does not move the layer
        // itself.
        layer = project.layers().front().get();
        other = std::make_shared<LayerModel>();
        project.appendLayer(other);
        layer->setTrack(Param::scale, {key(0, 10), key(2, 20)});
        layer->setTrack(Param::R0, {key(1, 50, Ease::easeOut), key(4, 80)});
        layer->setTrack(Param::colorA, {colourKey(0), colourKey(3)});
        other->setTrack(Param::R0, {key(0, 1)});
    }
    ProjectModel project;
    LayerModel* layer = nullptr;
    std::shared_ptr<LayerModel> other;
};

} // namespace

// --- The parameter shown --------------------------------------------------------

TEST_F(CurvePanelTest, ShownParamFollowsChoicePickThenOrder) {
    const QUuid scaleKey = layer->track(Param::scale)->front().id;
    const QUuid r0Key = layer->track(Param::R0)->front().id;
    // The order of choice is: the graph parameter if it is an animated number here, then the
    // picked key's parameter if that key is on this layer, then the first animated number. In the
    // fourth row rotation has no track, so the picked R0 key decides; in the fifth the pick lies
    // on the other layer, so the result falls through to scale.
    const struct {
        const char* name;
        std::optional<Param> graphParam;
        std::optional<KeyRef> selected;
        std::optional<Param> shown;
    } rows[] = {
        {"nothing chosen: the first animated number", std::nullopt, std::nullopt, Param::scale},
        {"the chosen parameter", Param::R0, std::nullopt, Param::R0},
        {"the chosen one wins over the pick", Param::R0, KeyRef{layer->id(), Param::scale, scaleKey}, Param::R0},
        {"chosen but not animated here: the picked key's", Param::rotation,
         KeyRef{layer->id(), Param::R0, r0Key}, Param::R0},
        {"a pick on another layer is not followed", Param::rotation,
         KeyRef{other->id(), Param::R0, other->track(Param::R0)->front().id}, Param::scale},
        {"colours are never shown", Param::colorA, KeyRef{layer->id(), Param::colorA, QUuid()}, Param::scale},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(shownParam(*layer, r.graphParam, r.selected), r.shown);
        // The overload that takes the project must find the same two choices there and agree with
        // the direct call. Both are set in each round, even when empty, so nothing carries over
        // from the row before.
        project.setGraphParam(r.graphParam);
        project.setSelectedKey(r.selected);
        EXPECT_EQ(shownParam(project, *layer), r.shown);
    }
}

TEST_F(CurvePanelTest, OnlyColoursOrNothingAnimatedShowsNothing) {
    layer->removeTrack(Param::scale);
    layer->removeTrack(Param::R0);
    // colorA is animated and chosen here, but no number is left to fall back on, so the result is
    // empty rather than a colour.
    EXPECT_EQ(shownParam(*layer, Param::colorA, std::nullopt), std::nullopt);
    layer->removeTrack(Param::colorA);
    EXPECT_EQ(shownParam(*layer, std::nullopt, std::nullopt), std::nullopt);
    layer->setTrack(Param::posY, {}); // an empty track does not count as animated
    EXPECT_EQ(shownParam(*layer, Param::posY, std::nullopt), std::nullopt);
}

// --- The parameter list -----------------------------------------------------------

TEST_F(CurvePanelTest, RowsListEveryAnimatedParameterWithLabelLoopAndTip) {
    // The mode decides the label of R0, and the two loop modes differ so that the loop field is
    // checked both with and without a symbol.
    layer->setMode(LayerMode::stamp);
    layer->setLoopMode(Param::R0, LoopMode::pingPong);
    layer->setLoopMode(Param::scale, LoopMode::off);
    const auto rows = paramRows(*layer, Param::R0);
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0].param, Param::scale);
    EXPECT_EQ(rows[0].label, "Scale %");
    EXPECT_FALSE(rows[0].shown);
    EXPECT_FALSE(rows[0].inert);
    EXPECT_EQ(rows[0].loop, "");
    EXPECT_EQ(rows[0].tip, "Show Scale % in the curves editor");

    EXPECT_EQ(rows[1].param, Param::R0);
    EXPECT_EQ(rows[1].label, "Size"); // the stamp-mode label
    EXPECT_TRUE(rows[1].shown);
    EXPECT_EQ(rows[1].loop, "arrow.left.arrow.right");

    // Colour tracks are listed after the numbers as inert rows: they cannot be shown as a curve,
    // and the tip says where their easing is changed instead.
    EXPECT_EQ(rows[2].param, Param::colorA);
    EXPECT_TRUE(rows[2].inert);
    EXPECT_FALSE(rows[2].shown);
    EXPECT_EQ(rows[2].tip, "Colour keys use the easing menu in the timeline");
}

// Up and Down in the list choose among the number rows; colour rows are passed over.
TEST_F(CurvePanelTest, UpAndDownChooseTheNeighbouringNumberRow) {
    layer->setTrack(Param::colorB, {colourKey(1)});
    layer->setTrack(Param::cometLen, {key(0, 5)});
    // Rows: scale, R0, cometLen, colorA, colorB.
    struct Case { std::optional<Param> shown; int dir; std::optional<Param> want; };
    // The list does not wrap: below cometLen there are only colours and above scale there is
    // nothing, so both give no parameter. With nothing shown, either direction starts at the first
    // number row.
    const Case cases[] = {
        {Param::scale, 1, Param::R0},       {Param::R0, 1, Param::cometLen},
        {Param::cometLen, 1, std::nullopt}, {Param::cometLen, -1, Param::R0},
        {Param::scale, -1, std::nullopt},   {std::nullopt, 1, Param::scale},
        {std::nullopt, -1, Param::scale},
    };
    for (const Case& c : cases)
        EXPECT_EQ(neighbourParam(paramRows(*layer, c.shown), c.dir), c.want)
            << (c.shown ? toString(*c.shown) : std::string_view("none")) << " " << c.dir;
    // A list of colours alone has nothing to choose.
    LayerModel colours;
    colours.setTrack(Param::colorA, {colourKey(0)});
    EXPECT_EQ(neighbourParam(paramRows(colours, std::nullopt), 1), std::nullopt);
}

TEST(CurveLoopSymbols, OnePerLoopingMode) {
    EXPECT_EQ(loopSymbol(LoopMode::off), "");
    EXPECT_EQ(loopSymbol(LoopMode::loop), "repeat");
    EXPECT_EQ(loopSymbol(LoopMode::pingPong), "arrow.left.arrow.right");
    EXPECT_EQ(loopSymbol(LoopMode::continue_), "infinity");
}

// --- The key bar ----------------------------------------------------------------

TEST_F(CurvePanelTest, TheKeyBarShowsOnlyForAPickedKeyOfThisLayerAndParameter) {
    // This reference stays good because the test changes only the selection and does not edit the
    // track.
    const Keyframe& r0 = layer->track(Param::R0)->front();
    EXPECT_FALSE(keyBar(project, *layer, Param::R0));
    project.setSelectedKey(KeyRef{layer->id(), Param::scale, layer->track(Param::scale)->front().id});
    EXPECT_FALSE(keyBar(project, *layer, Param::R0)); // a key of another parameter
    project.setSelectedKey(KeyRef{other->id(), Param::R0, other->track(Param::R0)->front().id});
    EXPECT_FALSE(keyBar(project, *layer, Param::R0)); // of another layer
    project.setSelectedKey(KeyRef{layer->id(), Param::R0, QUuid::createUuid()});
    EXPECT_FALSE(keyBar(project, *layer, Param::R0)); // a key that no longer exists

    project.setSelectedKey(KeyRef{layer->id(), Param::R0, r0.id});
    const auto bar = keyBar(project, *layer, Param::R0);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->key, r0.id);
    EXPECT_EQ(bar->time, 1);
    EXPECT_EQ(bar->value, 50);
    // Both arrays follow the order of kEasePresets, which the loop checks entry by entry.
    // Reordering the presets would also move the menu items and the index 2 that stands for
    // easeOut in these tests.
    const char* symbols[] = {"line.diagonal", "arrow.down.right.circle", "arrow.up.right.circle",
                             "point.topleft.down.to.point.bottomright.curvepath", "stairs"};
    const char* tips[] = {"Linear out of this key", "Ease In out of this key", "Ease Out out of this key",
                          "Ease In-Out out of this key", "Hold out of this key"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bar->eases[i].ease, kEasePresets[i]);
        EXPECT_EQ(bar->eases[i].symbol, symbols[i]);
        EXPECT_EQ(bar->eases[i].tip, tips[i]);
        EXPECT_EQ(bar->eases[i].current, i == 2) << i; // easeOut
    }
    EXPECT_FALSE(bar->custom);
    EXPECT_EQ(bar->customTip, "Drag a handle to make a custom curve");
}

TEST_F(CurvePanelTest, TheCustomIndicatorFollowsHandlesAndEaseButtons) {
    const QUuid id = layer->track(Param::R0)->front().id;
    project.setSelectedKey(KeyRef{layer->id(), Param::R0, id});
    // Handles give the key a curve of its own, so no preset button may stay current although the
    // key was easeOut before.
    applyCurveEdit(project, *layer, Param::R0, SetHandles{id, {0.2, 0.4, 0.6, 1.2}});
    auto bar = keyBar(project, *layer, Param::R0);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->custom);
    EXPECT_EQ(bar->customTip, "Custom curve (drag the handles)");
    for (const EaseButton& b : bar->eases) EXPECT_FALSE(b.current);

    // Choosing a preset ends the custom state. Index 3 is Ease In-Out and not the key's first
    // ease, so the check proves that the new ease is taken and the old one is not merely restored.
    applyCurveEdit(project, *layer, Param::R0, SetEase{id, bar->eases[3].ease});
    bar = keyBar(project, *layer, Param::R0);
    EXPECT_FALSE(bar->custom);
    EXPECT_TRUE(bar->eases[3].current);
}

// The handle fields: the numbers of the picked key's segment, as its handles are drawn;
// a typed number replaces one of them as a drag would, and the key becomes custom.
TEST_F(CurvePanelTest, TheHandleFieldsShowAndTypeTheSegmentsHandles) {
    const KeyTrack& r0 = *layer->track(Param::R0);
    project.setSelectedKey(KeyRef{layer->id(), Param::R0, r0.front().id});
    auto bar = keyBar(project, *layer, Param::R0);
    ASSERT_TRUE(bar && bar->handles);
    // A key without handles of its own shows those of its preset. Segment 0 starts at the first
    // key, so segmentHandles must give the same four numbers.
    EXPECT_EQ(*bar->handles, easeBezier(Ease::easeOut));
    EXPECT_EQ(bar->handles, segmentHandles(r0, 0));

    // Fields 0 and 2 are places in time, 1 and 3 are heights. A 2 typed into field 2 is cut to 1,
    // while 1.4 in field 1 stays and only stops at 1000. The three numbers that were not typed
    // must come back unchanged.
    struct Case { std::size_t which; double typed; std::array<double, 4> want; };
    const auto out = easeBezier(Ease::easeOut);
    const Case cases[] = {
        {0, 0.25, {0.25, out[1], out[2], out[3]}},
        {1, 1.4, {out[0], 1.4, out[2], out[3]}},    // a height may overshoot
        {2, 2, {out[0], out[1], 1, out[3]}},        // a place in time stays within the segment
        {2, -0.5, {out[0], out[1], 0, out[3]}},
        {3, -0.2, {out[0], out[1], out[2], -0.2}},
        {1, 1e300, {out[0], 1000, out[2], out[3]}}, // never so far that the values overflow
        {3, -1e300, {out[0], out[1], out[2], -1000}},
    };
    for (const Case& c : cases) {
        // The edit is only worked out here and not applied, so each case starts from the same
        // easeOut numbers in bar.
        const auto edit = keyBarHandleEntry(*bar, c.which, c.typed);
        ASSERT_TRUE(edit);
        ASSERT_TRUE(std::holds_alternative<SetHandles>(*edit));
        EXPECT_EQ(std::get<SetHandles>(*edit).id, r0.front().id);
        EXPECT_EQ(std::get<SetHandles>(*edit).handles, c.want) << c.which << " " << c.typed;
    }
    // The fields are numbered 0 to 3, so 4 gives no edit.
    EXPECT_FALSE(keyBarHandleEntry(*bar, 4, 0.5));

    applyCurveEdit(project, *layer, Param::R0, *keyBarHandleEntry(*bar, 0, 0.25));
    bar = keyBar(project, *layer, Param::R0);
    EXPECT_TRUE(bar->custom);
    EXPECT_EQ(*bar->handles, (std::array<double, 4>{0.25, out[1], out[2], out[3]}));

    // The last key and a hold key have no segment to shape.
    project.setSelectedKey(KeyRef{layer->id(), Param::R0, r0.back().id});
    bar = keyBar(project, *layer, Param::R0);
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->handles);
    EXPECT_FALSE(keyBarHandleEntry(*bar, 0, 0.5));
    applyCurveEdit(project, *layer, Param::R0, SetEase{r0.front().id, Ease::hold});
    project.setSelectedKey(KeyRef{layer->id(), Param::R0, r0.front().id});
    EXPECT_FALSE(keyBar(project, *layer, Param::R0)->handles);
    // Index 5 lies past the two keys of the track and gives an empty result.
    EXPECT_FALSE(segmentHandles(*layer->track(Param::R0), 5));
}

TEST_F(CurvePanelTest, TypedTimesGoToTheFrameGridAndValuesAreClamped) {
    const QUuid id = layer->track(Param::R0)->front().id;
    project.setSelectedKey(KeyRef{layer->id(), Param::R0, id});
    // The grid has 30 frames a second: 1.02 * 30 = 30.6 goes to frame 31, which is 31 / 30. Times
    // outside the range stop at its ends, so -5 gives 0 and 99 gives 10. Each row starts from
    // where the one before left the key.
    const struct {
        double typed;
        double time;
    } rows[] = {{1.02, 31.0 / 30}, {-5, 0}, {99, 10}};
    for (const auto& r : rows) {
        const auto bar = keyBar(project, *layer, Param::R0);
        ASSERT_TRUE(bar);
        applyCurveEdit(project, *layer, Param::R0, keyBarTimeEntry(project, *bar, r.typed));
        // The bar is found by the key's id, not its position: the last row carries the key from 0
        // past the one at 4, and the selection must still lead to it.
        const auto after = keyBar(project, *layer, Param::R0);
        EXPECT_DOUBLE_EQ(after->time, r.time) << r.typed;
        EXPECT_EQ(after->value, 50); // unchanged
    }
    const auto bar = keyBar(project, *layer, Param::R0);
    // 1e6 is above what R0 allows, so the upper limit is stored. The edit concerns the value
    // alone, and the time must not move.
    applyCurveEdit(project, *layer, Param::R0, keyBarValueEntry(*bar, 1e6));
    EXPECT_EQ(keyBar(project, *layer, Param::R0)->value, paramLimit(Param::R0).hi);
    EXPECT_EQ(keyBar(project, *layer, Param::R0)->time, bar->time);
}

// --- The canvas's context menu -------------------------------------------------

TEST_F(CurvePanelTest, WithoutAPickedKeyTheMenuOnlyExplains) {
    const KeyTrack& keys = *layer->track(Param::R0);
    // No pick and a pick whose id is not in the track must give the same menu. Building it must
    // not call the callback either.
    for (const std::optional<QUuid>& picked : {std::optional<QUuid>{}, std::optional<QUuid>{QUuid::createUuid()}}) {
        bool applied = false;
        const auto items = canvasMenu(keys, picked, [&](const CurveEdit&) { applied = true; });
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].kind, MenuItem::Kind::note);
        EXPECT_EQ(items[0].text, "Click a key first");
        EXPECT_FALSE(items[0].action);
        EXPECT_FALSE(applied);
    }
}

TEST_F(CurvePanelTest, ThePickedKeysMenuOffersEasesCopyAndDelete) {
    const KeyTrack& keys = *layer->track(Param::R0);
    const Keyframe k = keys.front(); // easeOut
    std::vector<CurveEdit> edits;
    // The callback only records the edits, so the track stays as it is and all the items can be
    // run in turn, ease after ease and then copy and delete.
    const auto items = canvasMenu(keys, k.id, [&](const CurveEdit& e) { edits.push_back(e); });
    ASSERT_EQ(items.size(), 8u);
    const char* titles[] = {"Linear", "Ease In", "Ease Out", "Ease In-Out", "Hold", "", "Copy This Keyframe",
                            "Delete Keyframe"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, titles[i]) << i;
        EXPECT_EQ(items[i].checked, i == 2) << i;
        EXPECT_EQ(items[i].destructive, i == 7) << i;
    }
    EXPECT_EQ(items[5].kind, MenuItem::Kind::separator);
    for (std::size_t i = 0; i < 5; ++i) {
        items[i].action();
        const auto* e = std::get_if<SetEase>(&edits.back());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->id, k.id);
        EXPECT_EQ(e->ease, kEasePresets[i]);
    }
    items[6].action();
    EXPECT_EQ(std::get<CopyKey>(edits.back()).id, k.id);
    items[7].action();
    EXPECT_EQ(std::get<DeleteKey>(edits.back()).id, k.id);
    // Seven edits from eight items: five eases, copy and delete give one each, and the separator
    // is not run.
    EXPECT_EQ(edits.size(), 7u);
}

// --- Layout ---------------------------------------------------------------------

TEST(CurvePanelLayout, ColumnCanvasAndContentSizes) {
    // The column is the panel's width less 150, but at least 120, so 200 gives 120 and not 50. The
    // canvas is the height less the ruler's 22, but at least 60, so 50 gives 60 and not 28.
    EXPECT_EQ(columnWidth(1000), 850);
    EXPECT_EQ(columnWidth(200), 120);
    EXPECT_EQ(canvasHeight(250), 228);
    EXPECT_EQ(canvasHeight(50), 60);
    // Duration times points per second, plus 14: 10 * 100 + 14 = 1014. The product 1e300 * 1e10
    // overflows to infinity and is cut to 16777215; a duration that is not a number counts as 0
    // and leaves 14.
    EXPECT_EQ(contentWidth(10, 100), 1014);
    EXPECT_EQ(contentWidth(1e300, 1e10), 16777215);
    EXPECT_EQ(contentWidth(std::numeric_limits<double>::quiet_NaN(), 100), 14);
    EXPECT_EQ(columnWidth(std::numeric_limits<double>::infinity()), 16777215);
}

TEST(CurvePanelLayout, PanelGeometryFillsTheColumnAtZoomOneAndScrollsAboveIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the first row the column is 1172 - 150 = 1022; less 8 in front and the 14 within the
    // content, 1000 points remain for 10 s, so pps is 100 and the content 1014. Zoom 2 doubles
    // pps, the content grows to 2014 and must scroll, and the canvas shrinks to 250 - 22 - 12 =
    // 216.
    const struct {
        const char* name;
        double w, h, duration, zoom, bar;
        double pps, column, content, canvas;
        bool scrolls;
    } rows[] = {
        {"zoom 1 fills the column", 1172, 250, 10, 1, 12, 100, 1022, 1014, 228, false},
        {"an awkward width still fits exactly", 1001, 250, 3, 1, 12, 829.0 / 3, 851, 843, 228, false},
        {"zoom 2 scrolls; the bar comes off the canvas", 1172, 250, 10, 2, 12, 200, 1022, 2014, 216, true},
        {"a low panel keeps 60 points of canvas", 1172, 40, 10, 2, 12, 200, 1022, 2014, 60, true},
        {"a narrow panel keeps a 120-point column", 100, 250, 10, 1, 12, 9.8, 120, 112, 228, false},
        {"a scroll bar height that is not a number takes nothing", 1172, 250, 10, 2, nan, 200, 1022, 2014, 228, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const PanelGeometry g = panelGeometry(r.w, r.h, r.duration, r.zoom, r.bar);
        EXPECT_NEAR(g.pps, r.pps, 1e-9);
        EXPECT_EQ(g.columnWidth, r.column);
        EXPECT_NEAR(g.contentWidth, r.content, 1e-9);
        EXPECT_EQ(g.canvasHeight, r.canvas);
        EXPECT_EQ(g.scrolls, r.scrolls);
        EXPECT_EQ(g.ruler, QRectF(8, 0, g.contentWidth, 22));
        // The canvas starts at the column's edge, its time 0 under the ruler's.
        EXPECT_EQ(g.canvas, QRectF(0, 22, kLeadingInset + g.contentWidth, g.canvasHeight));
        EXPECT_EQ(g.canvas.left() + g.plotLeft, g.ruler.left());
        EXPECT_EQ(g.canvas.right(), g.ruler.right());
        // An exact comparison, unlike the EXPECT_NEAR above: a rounding error that made the
        // content a hair wider than the column would already stick out.
        if (!g.scrolls) {
            EXPECT_LE(kLeadingInset + g.contentWidth, g.columnWidth);
        }
    }
}

TEST(CurvePanelLayout, KeysAtBothEndsLieWholeInThePlotAndClearOfTheKeyBar) {
    // The curves panel in the window at its default size (1320 x 900) and at its smallest
    // (1040 x 700), with the key bar as the program lays it out (368 x 31 points); see
    // CurvesWindowTest for the same on the real window.
    const double barW = 368, barH = 31;
    // The ruler's height comes off because the bar's top is measured from the panel's edge and the
    // plot's top from the canvas's. With the numbers of the least-height test below, a bar of
    // height 0 gives 28 + 0 + 9 - 22 = 15, which loses to the usual band of 16.
    EXPECT_EQ(plotTopBelow(barH), kKeyBarTop + barH + kKeyBarClearance - kRulerHeight);
    EXPECT_EQ(plotTopBelow(0), kPad) << "never less than the usual band";
    EXPECT_EQ(plotTopBelow(std::numeric_limits<double>::quiet_NaN()), kPad);
    const double reach = kPickedKeyHalfSide + 0.5; // the outline straddles the square's edge
    for (const double panelW : {1320.0, 1040.0}) {
        SCOPED_TRACE(panelW);
        const PanelGeometry g = panelGeometry(panelW, 304, 10, 1, 12, barH);
        // The checks against the column's right edge make sense only while the content is not
        // scrolled.
        ASSERT_FALSE(g.scrolls);
        const QRectF bar(keyBarOrigin(g.columnWidth, barW), QSizeF(barW, barH));
        const CurvePlot plot{g.pps, g.canvasHeight, ValueRange{0, 100, true}, g.plotLeft, g.plotTop};
        for (const double t : {0.0, 10.0})
            for (const double v : {0.0, 100.0}) {
                // plot.point counts from the canvas's corner and the bar's rectangle from the
                // column's, so the canvas's corner is added before the two are compared.
                const QPointF c = g.canvas.topLeft() + plot.point(t, v);
                const QRectF square(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach);
                EXPECT_TRUE(g.canvas.contains(square)) << t << " s, " << v;
                EXPECT_GE(square.left(), 0) << t << " s, " << v;
                EXPECT_LE(square.right(), g.columnWidth) << t << " s, " << v;
                // This is the wider area around the key given by the hit radius, not just the
                // drawn square; where it met the bar, the two would compete for the same click.
                const QRectF grab(c.x() - kHitRadius, c.y() - kHitRadius, 2 * kHitRadius, 2 * kHitRadius);
                EXPECT_FALSE(grab.intersects(bar)) << t << " s, " << v;
            }
        // Time 0 lies under the ruler's 0, so the plot still shares the timeline's time axis.
        EXPECT_EQ(g.canvas.left() + plot.x(0), g.ruler.left());
        EXPECT_EQ(g.canvas.left() + plot.x(10), g.ruler.left() + 10 * g.pps);
    }
}

TEST(CurvePanelLayout, ListRowsAndTheKeyBarCorner) {
    // Rows are 22 high and start at 22, so row 3 begins at 22 + 3 * 22 = 88.
    EXPECT_EQ(paramRowTop(0), 22);
    EXPECT_EQ(paramRowTop(3), 88);
    // A row owns its upper edge but not its lower one: 43.9 is still row 0 and 44 is row 1. Three
    // rows end at 88, so 88 itself hits nothing.
    const struct {
        double y;
        std::optional<std::size_t> row;
    } hits[] = {{-1, std::nullopt}, {21.9, std::nullopt}, {22, 0}, {43.9, 0}, {44, 1},
                {87.9, 2}, {88, std::nullopt}, {std::numeric_limits<double>::quiet_NaN(), std::nullopt}};
    for (const auto& h : hits) EXPECT_EQ(paramRowAt(h.y, 3), h.row) << h.y;
    EXPECT_EQ(paramRowAt(30, 0), std::nullopt);
    // The bar keeps 10 points from the column's right edge: 1022 - 300 - 10 = 712. Its top at 28
    // is 6 below the ruler.
    EXPECT_EQ(keyBarOrigin(1022, 300), QPointF(712, 28));
}

TEST_F(CurvePanelTest, DeletingTheLastKeyOfTheShownParameterMovesOn) {
    // The choice stays on scale throughout. Once scale has no keys left it stops counting, and the
    // first animated number takes over.
    project.setGraphParam(Param::scale);
    // Walks a copy of the track, because each delete changes the track itself and would upset a
    // loop running over it.
    for (const Keyframe& k : KeyTrack(*layer->track(Param::scale)))
        applyCurveEdit(project, *layer, Param::scale, DeleteKey{k.id});
    EXPECT_FALSE(layer->isAnimated(Param::scale));
    EXPECT_EQ(shownParam(project, *layer), Param::R0); // the next shapeable parameter
    for (const Keyframe& k : KeyTrack(*layer->track(Param::R0)))
        applyCurveEdit(project, *layer, Param::R0, DeleteKey{k.id});
    EXPECT_EQ(shownParam(project, *layer), std::nullopt); // only colours left: the empty state
    ASSERT_EQ(paramRows(*layer, std::nullopt).size(), 1u);
}

// The panel's least height: the ruler, the band above the plot (clear of the key bar),
// room for two value labels, the band below and the scroll bar; in a panel that tall the
// plot has that room and a key at either end of the range lies whole in the canvas.
TEST(CurvePanelLayout, TheLeastHeightLeavesRoomForLabelsAndWholeKeys) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second row adds up to 22 + 39 + 36 + 16 + 12 = 125. Heights that are negative or not a
    // number count as 0, so a key bar of 24 with a scroll bar of -5 needs 113, the same sum
    // without the 12.
    const struct {
        double keyBar, scrollBar, least;
    } rows[] = {{0, 0, 22 + 16 + 36 + 16}, {24, 12, 22 + (28 + 24 + 9 - 22) + 36 + 16 + 12}, {nan, nan, 90}, {24, -5, 113}};
    for (const auto& r : rows) {
        EXPECT_EQ(leastPanelHeight(r.keyBar, r.scrollBar), r.least) << r.keyBar << " " << r.scrollBar;
        // Zoom 2 makes the content scroll, so the bar's height really comes off the canvas. In the
        // second row that leaves 125 - 22 - 12 = 91, and without the bands of 39 and 16 exactly 36
        // for the plot. Mind the argument order: the scroll bar comes before the key bar here, but
        // after it in leastPanelHeight.
        const PanelGeometry g = panelGeometry(1172, r.least, 10, 2, r.scrollBar, r.keyBar);
        const CurvePlot plot{g.pps, g.canvasHeight, ValueRange{-1, 1, true}, g.plotLeft, g.plotTop};
        EXPECT_GE(plot.y(-1) - plot.y(1), kLeastPlotSpan);
        EXPECT_GE(plot.y(1) - kPickedKeyHalfSide, 0);
        EXPECT_LE(plot.y(-1) + kPickedKeyHalfSide, g.canvasHeight);
        EXPECT_EQ(labelledGridLines(gridLines(plot.range, kC), plot).size() >= 2, true);
    }
}
