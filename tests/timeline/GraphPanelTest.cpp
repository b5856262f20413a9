// The curves panel as a real widget on the offscreen platform: clicks at points from the
// panel's layout functions, typing into the key bar's fields, and pixel probes of grabs.
#include "timeline/GraphPanel.h"

#include "timeline/rules/CurvePanel.h"
#include "timeline/GraphCanvas.h"
#include "timeline/GraphKeyBar.h"
#include "timeline/GraphParamList.h"
#include "editor/MenuBuilder.h"
#include "timeline/RulerView.h"
#include "timeline/rules/TimelineLayout.h"
#include "timeline/rules/TimelineMenus.h"

#include "FieldProbe.h"
#include "PaintedText.h"
#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/NumberField.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

using namespace orvane;
using namespace orvane::curves;
using test::at;

namespace {

void turns(int n = 3) {
    for (int i = 0; i < n; ++i) QCoreApplication::processEvents();
}

// A 10 s project at 30 fps. Its layer animates X (1 s: 0, 3 s: 100, 5 s: 100), R0
// (0 s: 50, 4 s: 80, repeating) and colour A. The panel is 1172 x 250, so the column is
// 1022 wide and the timeline's scale 100 points per second.
struct GraphPanelFixture : testing::Test {
    ProjectModel project;
    LayerPtr layer;
    KeyTrack x, r0;
    std::unique_ptr<GraphPanel> panel;
    static constexpr int kWidth = 1172;
    static constexpr int kHeight = 250;

    void SetUp() override {
        layer = project.layers().front();
        x = {test::key(1, 0), test::key(3, 100), test::key(5, 100)};
        r0 = {test::key(0, 50), test::key(4, 80)};
        layer->setTrack(Param::posX, x);
        layer->setTrack(Param::R0, r0);
        layer->setLoopMode(Param::R0, LoopMode::loop);
        layer->setTrack(Param::colorA, {test::colorKey(0, RGBA{1, 0, 0, 1}), test::colorKey(2, RGBA{0, 0, 1, 1})});
        project.setTime(9.5);
        panel = std::make_unique<GraphPanel>(project, nullptr);
        test::showAt(*panel, kWidth, kHeight);
        turns();
    }

    LayerModel& live() { return *project.layers().front(); }
    const KeyTrack& keys(Param p) { return *live().track(p); }
    void pick(Param p, const QUuid& id) { project.setSelectedKey(KeyRef{live().id(), p, id}); turns(); }

    // A point of the panel: the middle of parameter row i.
    QPoint rowPoint(std::size_t i) const { return at(60, paramRowTop(i) + kRowHeight / 2); }
    // A point of the canvas in the list's widget, the canvas's own coordinates in panel ones.
    QPoint canvasPoint(double t, double v) const {
        return panel->canvas()->mapTo(panel.get(), panel->canvas()->plot().point(t, v).toPoint());
    }
    GraphKeyBar& bar() const { return *panel->keyBar(); }
    // The list's widget at a point of the list (a row, or none on the header).
    QWidget* listAt(QPoint p) const { return panel->paramList()->childAt(p); }
    void clickList(QPoint p) {
        QWidget* row = listAt(p);
        ASSERT_NE(row, nullptr);
        test::click(*row, row->mapFrom(panel->paramList(), p));
        turns();
    }
    QString tipAt(QPoint p) const {
        QWidget* row = listAt(p);
        return row ? row->toolTip() : QString();
    }

    void typeAndReturn(NumberField* f, const QString& text) {
        f->setFocus();
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
        turns();
    }
};

bool near(QRgb px, QColor c, int tolerance = 24) { return test::distance(px, c) <= tolerance; }

} // namespace

TEST_F(GraphPanelFixture, LaysOutListRulerCanvasAndBarOnTheTimelineScale) {
    const PanelGeometry& g = panel->geometry();
    EXPECT_DOUBLE_EQ(g.pps, timelinePPS(kWidth, project));
    EXPECT_DOUBLE_EQ(g.pps, 100);
    EXPECT_FALSE(g.scrolls);
    EXPECT_EQ(panel->listScroll()->geometry(), QRect(0, 0, 150, kHeight));
    EXPECT_EQ(panel->column()->geometry(), QRect(150, 0, 1022, kHeight));
    // At zoom 1 the inset ruler and canvas fill the column exactly.
    EXPECT_EQ(panel->ruler()->geometry(), QRect(8, 0, 1014, 22));
    // The canvas starts at the column's edge: the inset is its room for a key at 0 s.
    EXPECT_EQ(panel->canvas()->geometry(), QRect(0, 22, 1022, kHeight - 22));
    EXPECT_EQ(panel->canvas()->plot().x(0), 8);
    EXPECT_EQ(panel->column()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(panel->ruler()->pps(), 100);
    EXPECT_EQ(panel->canvas()->pps(), 100);
    EXPECT_EQ(panel->shownParam(), Param::posX);

    // Time 3 s lies at the same x on the ruler and the canvas.
    EXPECT_EQ(panel->canvas()->mapTo(panel.get(), QPoint(qRound(panel->canvas()->plot().x(3)), 0)).x(),
              panel->ruler()->mapTo(panel.get(), QPoint(300, 0)).x());

    pick(Param::posX, x[1].id);
    ASSERT_TRUE(bar().isVisible());
    const QRect b = bar().geometry();
    EXPECT_EQ(bar().parentWidget(), panel->column());
    EXPECT_EQ(b.top(), 28);
    EXPECT_EQ(b.x() + b.width(), 1022 - 10);
}

TEST_F(GraphPanelFixture, TheBottomPanelsCurvesFactoryMakesIt) {
    const std::function<QWidget*(ProjectModel&, QWidget*)> factory = &GraphPanel::make;
    QWidget host;
    QWidget* made = factory(project, &host);
    EXPECT_EQ(made->parentWidget(), &host);
    ASSERT_NE(qobject_cast<GraphPanel*>(made), nullptr);
    EXPECT_EQ(qobject_cast<GraphPanel*>(made)->shownParam(), Param::posX);
}

TEST_F(GraphPanelFixture, WhenZoomedTheColumnScrollsUnderTheFixedKeyBar) {
    project.setTimelineZoom(3);
    pick(Param::posX, x[1].id);
    const PanelGeometry& g = panel->geometry();
    EXPECT_TRUE(g.scrolls);
    EXPECT_DOUBLE_EQ(g.pps, 300);
    EXPECT_EQ(panel->canvas()->width(), widgetLength(8 + 10 * 300 + 14));
    // The scroll bar takes its height from the canvas, so the column never scrolls upright.
    EXPECT_EQ(panel->canvas()->geometry().bottom() + 1, panel->column()->viewport()->height());
    // The bar's place in the panel: the column's top-right corner, 28 down and 10 in.
    const QPointF origin = keyBarOrigin(panel->column()->width(), bar().width());
    const QPoint expected = panel->column()->pos() + at(origin.x(), origin.y());
    EXPECT_EQ(bar().mapTo(panel.get(), QPoint(0, 0)), expected);
    QScrollBar* sb = panel->column()->horizontalScrollBar();
    ASSERT_GT(sb->maximum(), 1000);
    sb->setValue(1000);
    turns();
    EXPECT_EQ(panel->canvas()->mapTo(panel.get(), QPoint(qRound(panel->canvas()->plot().x(0)), 0)).x(), 150 + 8 - 1000);
    EXPECT_EQ(bar().mapTo(panel.get(), QPoint(0, 0)), expected);
    // It is painted over the scrolled plot: the time field's dark fill (grey 0.07) shows
    // where the bar belongs.
    const QImage img = test::grabbed(*panel);
    const QPoint inField = expected + bar().timeField()->geometry().topLeft() + QPoint(4, 4);
    EXPECT_TRUE(near(img.pixel(inField), QColor(18, 18, 18), 9)) << std::hex << img.pixel(inField);
}

TEST_F(GraphPanelFixture, ListRowsChooseTheParameterAndColourRowsDoNothing) {
    const auto& rows = panel->paramList()->rows();
    ASSERT_EQ(rows.size(), 3u); // X, R0, Color A
    EXPECT_EQ(rows[1].param, Param::R0);
    EXPECT_EQ(panel->paramList()->title(), live().name());
    EXPECT_EQ(rows[1].loop, QStringLiteral("repeat"));

    QWidget& list = *panel->paramList();
    clickList(rowPoint(1));
    EXPECT_EQ(project.graphParam(), Param::R0);
    EXPECT_EQ(panel->shownParam(), Param::R0);
    EXPECT_EQ(panel->canvas()->param(), Param::R0);
    EXPECT_TRUE(panel->paramList()->rows()[1].shown);

    // The shown row is lit: white at 0.08 over the panel's background.
    const QImage img = test::grabbed(list);
    const QPoint litPx = at(140, paramRowTop(1) + 3), plainPx = at(140, paramRowTop(0) + 3);
    EXPECT_GT(qGray(img.pixel(litPx)), qGray(img.pixel(plainPx)) + 8);

    clickList(rowPoint(2)); // the colour row
    EXPECT_EQ(project.graphParam(), Param::R0);
    EXPECT_EQ(tipAt(rowPoint(2)), "Colour keys use the easing menu in the timeline");
    EXPECT_EQ(tipAt(rowPoint(1)), "Show R0 in the curves editor");
    EXPECT_EQ(tipAt(at(60, 11)), QString()); // the header
}

TEST_F(GraphPanelFixture, ShowInCurvesFromTheKeyMenuAndShapeInCurvesFromADiamond) {
    // A right click on the R0 row opens the shared keyframe menu.
    QWidget* row = listAt(rowPoint(1));
    ASSERT_NE(row, nullptr);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 11), row->mapToGlobal(QPoint(20, 11)));
    QApplication::sendEvent(row, &rightClick);
    // The window's, not the row's: the row may be made again while it is open.
    EXPECT_EQ(row->findChild<QMenu*>(), nullptr);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* show = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Show in Curves") show = a;
    ASSERT_NE(show, nullptr);
    show->trigger();
    menu->close();
    turns();
    EXPECT_EQ(project.panelMode(), PanelMode::curves);
    EXPECT_EQ(panel->shownParam(), Param::R0);

    QMenu diamond;
    fillMenu(diamond, diamondMenu(project, live().id(), Param::posX, x[2].id));
    for (QAction* a : diamond.actions())
        if (a->text() == "Shape in Curves") a->trigger();
    turns();
    EXPECT_EQ(panel->shownParam(), Param::posX);
    ASSERT_TRUE(bar().isVisible());
    EXPECT_EQ(bar().content()->key, x[2].id);
}

TEST_F(GraphPanelFixture, TheKeyBarShowsOnlyForAPickedKeyOfTheShownParameter) {
    EXPECT_FALSE(bar().isVisible());
    pick(Param::posX, x[0].id);
    EXPECT_TRUE(bar().isVisible());
    EXPECT_EQ(bar().timeField()->text(), "1");
    EXPECT_EQ(bar().valueField()->text(), "0");
    // A key of another parameter while X stays chosen: no bar.
    project.setGraphParam(Param::posX);
    pick(Param::R0, r0[0].id);
    EXPECT_EQ(panel->shownParam(), Param::posX);
    EXPECT_FALSE(bar().isVisible());
    // A stale pick hides it too.
    pick(Param::posX, QUuid::createUuid());
    EXPECT_FALSE(bar().isVisible());

    // Clicking a key on the canvas shows the bar; clicking empty canvas hides it.
    QWidget& canvas = *panel->canvas();
    test::click(canvas, panel->canvas()->plot().point(3, 100).toPoint());
    turns();
    ASSERT_TRUE(bar().isVisible());
    EXPECT_EQ(bar().content()->key, x[1].id);
    const QImage img = test::grabbed(*panel);
    EXPECT_TRUE(near(img.pixel(canvasPoint(3, 100)), Qt::white)); // the picked key is white
    test::click(canvas, at(700, 40));
    turns();
    EXPECT_FALSE(bar().isVisible());
}

TEST_F(GraphPanelFixture, TheFieldsWriteTimeOnTheFrameGridAndValueClampedByTheModel) {
    pick(Param::posX, x[1].id);
    typeAndReturn(bar().timeField(), "1.02");
    EXPECT_DOUBLE_EQ(keys(Param::posX)[0].time, 1); // still sorted: 1 s first
    const Keyframe& moved = keys(Param::posX)[1];
    EXPECT_EQ(moved.id, x[1].id);
    EXPECT_DOUBLE_EQ(moved.time, 31.0 / 30.0);
    EXPECT_EQ(moved.value, 100);
    EXPECT_EQ(bar().timeField()->text(), "1.03");

    typeAndReturn(bar().timeField(), "-4");
    EXPECT_EQ(keys(Param::posX)[0].id, x[1].id);
    EXPECT_EQ(keys(Param::posX)[0].time, 0);
    typeAndReturn(bar().timeField(), "99");
    EXPECT_EQ(keys(Param::posX).back().time, 10);

    typeAndReturn(bar().valueField(), "42.5");
    EXPECT_EQ(keys(Param::posX).back().value, 42.5);
    EXPECT_EQ(keys(Param::posX).back().time, 10);
    typeAndReturn(bar().valueField(), "inf"); // not a number the field takes
    EXPECT_EQ(keys(Param::posX).back().value, 42.5);

    // Opacity is kept within 0...100 by the model.
    layer->setTrack(Param::opacity, {test::key(2, 50)});
    project.setGraphParam(Param::opacity);
    pick(Param::opacity, keys(Param::opacity)[0].id);
    typeAndReturn(bar().valueField(), "250");
    EXPECT_EQ(keys(Param::opacity)[0].value, 100);
    EXPECT_EQ(bar().valueField()->text(), "100");
}

TEST_F(GraphPanelFixture, TextBeingTypedSurvivesRefreshesAndGoesToItsKey) {
    pick(Param::posX, x[1].id);
    NumberField* f = bar().timeField();
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, "2.5");
    // The model changes under the field: the key's value, then the pick.
    live().setKey(Param::posX, x[1].id, 3, 70);
    turns();
    EXPECT_EQ(f->text(), "2.5");
    EXPECT_EQ(bar().valueField()->text(), "70");
    pick(Param::posX, x[2].id);
    EXPECT_EQ(f->text(), "2.5");
    QTest::keyClick(f, Qt::Key_Return);
    turns();
    // The entry went to the key it was typed for, not to the key picked since.
    EXPECT_EQ(keys(Param::posX)[1].id, x[1].id);
    EXPECT_DOUBLE_EQ(keys(Param::posX)[1].time, 2.5);
    EXPECT_EQ(keys(Param::posX)[2].time, 5);
}

TEST_F(GraphPanelFixture, EaseButtonsAndTheCustomMarkFollowTheKey) {
    pick(Param::posX, x[0].id);
    const auto markColour = [&] {
        const QImage img = bar().customMark()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int best = 0; // the most saturated blue of the mark
        for (int y = 0; y < img.height(); ++y)
            for (int xx = 0; xx < img.width(); ++xx) best = std::max(best, qBlue(img.pixel(xx, y)) - qGreen(img.pixel(xx, y)));
        return best;
    };
    EXPECT_EQ(bar().customMark()->toolTip(), "Drag a handle to make a custom curve");
    const int dim = markColour();
    EXPECT_EQ(bar().easeButton(1)->toolTip(), "Ease In out of this key");
    EXPECT_EQ(bar().easeButton(3)->toolTip(), "Ease In-Out out of this key");
    EXPECT_EQ(bar().deleteButton()->toolTip(), "Delete this key");

    // Dragging the outgoing handle on the canvas makes the curve custom.
    QWidget& canvas = *panel->canvas();
    const QPointF handle = panel->canvas()->plot().point(1 + 2.0 / 3, 100.0 / 3);
    test::dragFromTo(canvas, handle.toPoint(), (handle + QPointF(20, -20)).toPoint());
    turns();
    ASSERT_EQ(keys(Param::posX)[0].ease, Ease::custom);
    EXPECT_EQ(bar().customMark()->toolTip(), "Custom curve (drag the handles)");
    EXPECT_GT(markColour(), dim + 60);
    EXPECT_FALSE(bar().content()->eases[0].current);

    QTest::mouseClick(bar().easeButton(4), Qt::LeftButton); // hold
    turns();
    EXPECT_EQ(keys(Param::posX)[0].ease, Ease::hold);
    EXPECT_FALSE(keys(Param::posX)[0].bez);
    EXPECT_TRUE(bar().content()->eases[4].current);
    EXPECT_EQ(bar().customMark()->toolTip(), "Drag a handle to make a custom curve");
    EXPECT_LT(markColour(), dim + 10);
}

TEST_F(GraphPanelFixture, DeletingKeysMovesOnToTheNextParameterThenTheEmptyState) {
    pick(Param::posX, x[1].id);
    project.setTime(2);
    QTest::mouseClick(bar().deleteButton(), Qt::LeftButton);
    turns();
    EXPECT_EQ(keys(Param::posX).size(), 2u);
    EXPECT_FALSE(project.selectedKey());
    EXPECT_FALSE(bar().isVisible());

    // Deleting every key of X drops its track: the panel moves on to R0.
    for (const Keyframe& k : std::vector<Keyframe>{x[0], x[2]}) {
        pick(Param::posX, k.id);
        QTest::mouseClick(bar().deleteButton(), Qt::LeftButton);
        turns();
    }
    EXPECT_FALSE(live().isAnimated(Param::posX));
    EXPECT_EQ(panel->shownParam(), Param::R0);
    EXPECT_EQ(panel->paramList()->rows().size(), 2u);

    for (const Keyframe& k : r0) {
        pick(Param::R0, k.id);
        QTest::mouseClick(bar().deleteButton(), Qt::LeftButton);
        turns();
    }
    // Only colours are left: nothing to shape.
    EXPECT_TRUE(panel->showsEmptyState());
    EXPECT_FALSE(panel->column()->isVisible());
    const auto labels = panel->emptyState()->findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* l : labels) texts << l->text();
    EXPECT_TRUE(texts.contains("Nothing animated on this layer yet"));
    EXPECT_TRUE(texts.contains(
        "Click a stopwatch in the inspector to animate a number, add a second key, then shape the move here."));

    // No layer selected: the empty state too; a layer with numbers brings the editor back.
    project.setSelectedID(std::nullopt);
    turns();
    EXPECT_TRUE(panel->showsEmptyState());
    live().setTrack(Param::scale, {test::key(0, 100), test::key(1, 50)});
    project.setSelectedID(live().id());
    turns();
    EXPECT_FALSE(panel->showsEmptyState());
    EXPECT_EQ(panel->shownParam(), Param::scale);
}

TEST_F(GraphPanelFixture, FollowsTheSelectedLayer) {
    auto other = std::make_shared<LayerModel>();
    other->setName("Second");
    other->setTrack(Param::rotation, {test::key(0, 0), test::key(2, 90)});
    project.appendLayer(other);
    project.setGraphParam(Param::R0);
    project.setSelectedID(other->id());
    turns();
    // The other layer does not animate R0: it shows its own first number, R0 stays chosen.
    EXPECT_EQ(panel->shownParam(), Param::rotation);
    EXPECT_EQ(project.graphParam(), Param::R0);
    EXPECT_EQ(panel->paramList()->title(), "Second");
    EXPECT_EQ(panel->canvas()->layerId(), other->id());
    project.setSelectedID(live().id());
    turns();
    EXPECT_EQ(panel->shownParam(), Param::R0);
    EXPECT_EQ(panel->canvas()->layerId(), live().id());
}

TEST_F(GraphPanelFixture, StaysBoundThroughARealUndoAndOpeningAFile) {
    History& history = History::of(project);
    history.resetHistory();
    pick(Param::posX, x[1].id);
    typeAndReturn(bar().valueField(), "60");
    ASSERT_EQ(keys(Param::posX)[1].value, 60);
    history.undo();
    turns();
    ASSERT_NE(&live(), layer.get()); // a new layer object under the same id
    EXPECT_EQ(keys(Param::posX)[1].value, 100);
    ASSERT_TRUE(bar().isVisible());
    EXPECT_EQ(bar().valueField()->text(), "100");
    // The bar and the list edit the new object.
    typeAndReturn(bar().valueField(), "75");
    EXPECT_EQ(keys(Param::posX)[1].value, 75);
    clickList(rowPoint(1));
    EXPECT_EQ(panel->canvas()->param(), Param::R0);
    EXPECT_EQ(panel->canvas()->layer(), &live());

    // A file whose layer animates only rotation.
    QTemporaryDir dir;
    const QString path = dir.filePath("curves.orvane");
    ProjectModel saved;
    saved.layers().front()->setName("From file");
    saved.layers().front()->setTrack(Param::rotation, {test::key(1, 10), test::key(2, 20)});
    ASSERT_TRUE(writeProject(saved, path));
    ASSERT_TRUE(readProject(project, path));
    turns();
    EXPECT_EQ(panel->paramList()->title(), "From file");
    EXPECT_EQ(panel->shownParam(), Param::rotation);
    EXPECT_EQ(panel->canvas()->layer(), &live());
    EXPECT_FALSE(bar().isVisible());
    // Picking a key on the canvas of the opened layer shows it in the bar.
    test::click(*panel->canvas(), panel->canvas()->plot().point(2, 20).toPoint());
    turns();
    ASSERT_TRUE(bar().isVisible());
    EXPECT_EQ(bar().valueField()->text(), "20");
    typeAndReturn(bar().valueField(), "30");
    EXPECT_EQ(live().track(Param::rotation)->back().value, 30);
}

// The key bar's two fields show the picked key whole, sign included: X keys across its
// limit, times across a ten-minute timeline.
TEST_F(GraphPanelFixture, TheKeyBarShowsWholeNumbers) {
    project.setDuration(600);
    pick(Param::posX, x[1].id);
    ASSERT_TRUE(bar().isVisible());
    const struct {
        double time, value;
    } cases[] = {{3, 233.63}, {3, -123.45}, {3, -4999.99}, {3, 5000}, {0, -0.5}, {599.97, 4321.25}, {123.45, -1}};
    for (const auto& c : cases) {
        live().setKey(Param::posX, x[1].id, c.time, c.value);
        turns();
        const Keyframe* k = nullptr;
        for (const Keyframe& key : keys(Param::posX))
            if (key.id == x[1].id) k = &key;
        ASSERT_TRUE(k);
        EXPECT_TRUE(test::showsWhole(bar().valueField(), k->value)) << c.value;
        EXPECT_TRUE(test::showsWhole(bar().timeField(), k->time)) << c.time;
    }
}

// The parameter list's header shows the layer's name on one line: a name of tens of
// megabytes from a file shows its start, cut at its end within the list.
TEST_F(GraphPanelFixture, TheHeaderShowsTheStartOfANameOfMegabytes) {
    const test::QtWarnings warnings;
    live().setName(test::nameOfMegabytes(QStringLiteral("Spiral ")));
    turns();
    const QStringList painted = test::paintedTexts(*panel->paramList());
    QString header;
    for (const QString& text : painted)
        if (text.startsWith(QStringLiteral("Spiral"))) header = text;
    EXPECT_TRUE(header.startsWith(QStringLiteral("Spiral n"))) << painted.join(" | ").left(200).toStdString();
    EXPECT_TRUE(header.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetricsF(theme::font(theme::TextStyle::caption, QFont::DemiBold)).horizontalAdvance(header),
              panel->paramList()->width());
    EXPECT_EQ(warnings.seen(), QStringList());
}
