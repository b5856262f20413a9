// The bottom panel's views of keys by keyboard alone, as real widgets on the offscreen
// platform: in the curves editor Tab reaches the parameter list, the plot and then the key
// bar; Up and Down choose a parameter, Ctrl+Left and Ctrl+Right step from key to key, and
// the key bar's fields shape the picked key's segment. In the timeline each key row is a
// stop after its label's button, steps the same way, and the Menu key opens the picked
// key's diamond menu, easing and all.
#include "timeline/GraphCanvas.h"
#include "timeline/GraphKeyBar.h"
#include "timeline/GraphPanel.h"
#include "timeline/RulerView.h"
#include "timeline/GraphParamList.h"
#include "timeline/KeyLabelView.h"
#include "timeline/KeyTrackView.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TimelineView.h"

#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "document/FilePanels.h"
#include "editor/ControlKeys.h"
#include "editor/NumberField.h"
#include "editor/WindowTabbing.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <string>

using namespace orvane;

namespace {

void turns(int n = 3) {
    for (int i = 0; i < n; ++i) QCoreApplication::processEvents();
}

std::string nameOf(const QWidget* w) {
    if (!w) return "nothing";
    return w->metaObject()->className() + (w->toolTip().isEmpty() ? std::string() : " " + w->toolTip().toStdString());
}

// Whether `w` has the focus and shows the ring.
::testing::AssertionResult focusedWithRing(QWidget* w) {
    if (!w->hasFocus()) return ::testing::AssertionFailure() << nameOf(w) << " has no focus";
    if (!focusRing() || focusRing()->parentWidget() != w || !focusRing()->isVisible())
        return ::testing::AssertionFailure() << nameOf(w) << " shows no ring";
    return ::testing::AssertionSuccess();
}

// The Menu key as the window system hands it over: a keyboard context menu event for
// the window, which Qt gives to the focused control. The menu it opens is read (its
// texts), then `choose` is pressed in it by keys (Down until it is current, Return), or
// the menu is closed when `choose` is empty.
QStringList menuKey(QWidget* window, const QString& choose = {}) {
    QStringList seen;
    QTimer::singleShot(0, [&seen, choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) seen << a->iconText();
        if (choose.isEmpty()) {
            menu->close();
            return;
        }
        for (int i = 0; i < menu->actions().size() && (!menu->activeAction() || menu->activeAction()->iconText() != choose); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), window->mapToGlobal(QPoint()));
    QApplication::sendEvent(window->windowHandle(), &key);
    turns();
    return seen;
}

bool activate(QWidget& w) {
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// --- The curves editor -------------------------------------------------------------

// A 10 s project at 30 fps whose layer animates X (1 s: 0, 3 s: 100, 5 s: 100), R0
// (0 s: 50, 4 s: 80) and colour A; the panel 1172 x 250, the playhead at 0.
struct CurvesByKeys : testing::Test {
    ProjectModel project;
    KeyTrack x;
    std::unique_ptr<GraphPanel> panel;

    void SetUp() override {
        LayerModel& layer = live();
        x = {test::key(1, 0), test::key(3, 100), test::key(5, 100)};
        layer.setTrack(Param::posX, x);
        layer.setTrack(Param::R0, {test::key(0, 50), test::key(4, 80)});
        layer.setTrack(Param::colorA, {test::colorKey(0, RGBA{1, 0, 0, 1}), test::colorKey(2, RGBA{0, 0, 1, 1})});
        project.seek(0);
        panel = std::make_unique<GraphPanel>(project, nullptr);
        test::showAt(*panel, 1172, 250);
        ASSERT_TRUE(activate(*panel));
        turns();
    }

    LayerModel& live() { return *project.layers().front(); }
    GraphKeyBar& bar() const { return *panel->keyBar(); }
    QWidget* row(std::size_t i) const { return panel->paramList()->rowViews().at(i); }
    void pick(const QUuid& id) {
        project.setSelectedKey(KeyRef{live().id(), Param::posX, id});
        turns();
    }
    std::optional<QUuid> picked() const {
        return project.selectedKey() ? std::optional<QUuid>(project.selectedKey()->key) : std::nullopt;
    }
    void typeAndReturn(NumberField* f, const QString& text) {
        f->setFocus(Qt::TabFocusReason);
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
        turns();
    }
};

TEST_F(CurvesByKeys, TabReachesTheListThePlotAndThenTheKeyBarThatEditsThePickedKey) {
    // Nothing picked: the shown row of the list, the ruler over the plot (its markers by
    // keys), then the plot.
    EXPECT_EQ(tabStops(panel.get()), (QList<QWidget*>{row(0), panel->ruler(), panel->canvas()}));

    pick(x[1].id);
    ASSERT_TRUE(bar().isVisible());
    QList<QWidget*> wanted{row(0), panel->ruler(), panel->canvas(), bar().timeField(), bar().valueField()};
    for (std::size_t i = 0; i < 5; ++i) wanted << bar().easeButton(i);
    for (std::size_t i = 0; i < 4; ++i) wanted << bar().handleField(i);
    wanted << bar().deleteButton();
    const QList<QWidget*> stops = tabStops(panel.get());
    ASSERT_EQ(stops.size(), wanted.size());
    for (qsizetype i = 0; i < stops.size(); ++i) EXPECT_EQ(stops[i], wanted[i]) << i << ": " << nameOf(stops[i]);
}

TEST_F(CurvesByKeys, UpAndDownInTheListChooseAParameterAndTheFocusGoesWithIt) {
    row(0)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusedWithRing(row(0)));
    QTest::keyClick(row(0), Qt::Key_Down);
    EXPECT_EQ(project.graphParam(), Param::R0);
    EXPECT_TRUE(focusedWithRing(row(1)));
    turns();
    EXPECT_EQ(panel->shownParam(), Param::R0);
    EXPECT_EQ(panel->canvas()->param(), Param::R0);
    EXPECT_EQ(tabStops(panel.get()).front(), row(1)); // the list's one stop is the shown row

    // The colour row below is passed over; at the top Up changes nothing.
    QTest::keyClick(row(1), Qt::Key_Down);
    EXPECT_EQ(project.graphParam(), Param::R0);
    EXPECT_TRUE(focusedWithRing(row(1)));
    QTest::keyClick(row(1), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(project.graphParam(), Param::posX);
    EXPECT_TRUE(focusedWithRing(row(0)));

    // The Menu key on the row opens its keyframe menu.
    EXPECT_TRUE(menuKey(panel.get()).contains(QStringLiteral("Show in Curves")));
}

TEST_F(CurvesByKeys, CtrlAndTheArrowsOnThePlotStepFromKeyToKeyAndTheBarFollows) {
    QWidget* plot = panel->canvas();
    plot->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusedWithRing(plot));
    ASSERT_FALSE(bar().isVisible());

    QTest::keyClick(plot, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(picked(), x[0].id);
    EXPECT_DOUBLE_EQ(project.time(), 1);
    turns();
    ASSERT_TRUE(bar().isVisible());
    EXPECT_EQ(bar().content()->key, x[0].id);
    EXPECT_EQ(bar().timeField()->text(), QStringLiteral("1"));

    QTest::keyClick(plot, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(plot, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(picked(), x[2].id);
    EXPECT_DOUBLE_EQ(project.time(), 5);
    QTest::keyClick(plot, Qt::Key_Right, Qt::ControlModifier); // past the last key: nothing
    EXPECT_EQ(picked(), x[2].id);
    QTest::keyClick(plot, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(picked(), x[1].id);
    EXPECT_DOUBLE_EQ(project.time(), 3);
    turns();
    EXPECT_EQ(bar().content()->key, x[1].id);
    EXPECT_TRUE(plot->hasFocus());

    // The plain arrows are not the plot's: they step frames, window-wide.
    QTest::keyClick(plot, Qt::Key_Right);
    EXPECT_EQ(picked(), x[1].id);
    EXPECT_DOUBLE_EQ(project.time(), 3);

    // Tab goes on to the bar, which edits the key reached: Return on "Hold".
    bar().easeButton(4)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar().easeButton(4), Qt::Key_Return);
    EXPECT_EQ((*live().track(Param::posX))[1].ease, Ease::hold);
}

TEST_F(CurvesByKeys, TheHandleFieldsShapeThePickedKeysSegmentByNumber) {
    pick(x[0].id);
    ASSERT_TRUE(bar().handleFields()->isVisible());
    const QString straight[] = {"0.33", "0.33", "0.67", "0.67"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bar().handleField(i)->text(), straight[i]) << i;
        EXPECT_FALSE(bar().handleField(i)->toolTip().isEmpty()) << i;
    }

    // Typed as a drag of the handles would set them: the key's curve becomes custom.
    typeAndReturn(bar().handleField(0), QStringLiteral("0.5"));
    typeAndReturn(bar().handleField(3), QStringLiteral("1.25"));
    typeAndReturn(bar().handleField(2), QStringLiteral("3"));
    const Keyframe& k = live().track(Param::posX)->front();
    EXPECT_EQ(k.ease, Ease::custom);
    EXPECT_EQ(k.handles(), (std::array<double, 4>{0.5, 1.0 / 3, 1, 1.25}));
    EXPECT_TRUE(bar().content()->custom);
    EXPECT_EQ(bar().handleField(2)->text(), QStringLiteral("1"));

    // An ease button gives the segment the ease's handles again.
    bar().easeButton(0)->click();
    turns();
    EXPECT_EQ(bar().handleField(0)->text(), QStringLiteral("0.33"));

    // The last key, and a hold key, have no segment to shape: no fields, no stops.
    pick(x[2].id);
    EXPECT_FALSE(bar().handleFields()->isVisible());
    EXPECT_FALSE(tabStops(panel.get()).contains(bar().handleField(0)));
    live().setEase(Param::posX, x[0].id, Ease::hold);
    pick(x[0].id);
    EXPECT_FALSE(bar().handleFields()->isVisible());
}

// --- The timeline's key rows ---------------------------------------------------------

struct TimelineByKeys : testing::Test {
    std::unique_ptr<ProjectModel> owned = ProjectModel::demo(); // its first layer animates scale, rotation, colour A
    ProjectModel& p = *owned;
    ScriptedFilePanels panels;
    std::unique_ptr<TimelinePanel> panel;

    void SetUp() override {
        p.setMediaClock([] { return 0.0; });
        p.setSelectedID(p.layers().front()->id());
        p.seek(0);
        BottomEditors editors;
        editors.curves = [](ProjectModel&, QWidget* parent) -> QWidget* { return new QLabel(parent); };
        editors.nodes = editors.curves;
        panel = std::make_unique<TimelinePanel>(p, addAudioCommand(panels, PlayerOutput::none), std::move(editors));
        test::showAt(*panel, 1000, 320);
        ASSERT_TRUE(activate(*panel));
        turns();
        panel->flush();
        panel->timeline()->flush();
        turns();
    }
    LayerModel& layer() { return *p.layers().front(); }
    std::size_t rowOf(Param param) {
        const auto& rows = panel->timeline()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == TimelineRow::Kind::key && rows[i].param == param) return i;
        ADD_FAILURE() << "no key row";
        return 0;
    }
};

TEST_F(TimelineByKeys, EachKeyRowIsAStopAfterItsLabelsButton) {
    const QList<QWidget*> stops = tabStops(panel.get());
    for (const Param param : {Param::scale, Param::rotation, Param::colorA}) {
        const std::size_t i = rowOf(param);
        auto* label = static_cast<KeyLabelView*>(panel->timeline()->labelRow(i));
        QWidget* loop = label->loopButton();
        const qsizetype at = stops.indexOf(loop);
        ASSERT_GE(at, 0);
        ASSERT_LT(at + 1, stops.size());
        EXPECT_EQ(stops[at + 1], panel->timeline()->trackRow(i)) << toString(param);
    }
}

TEST_F(TimelineByKeys, CtrlAndTheArrowsStepAndTheMenuKeyEasesTheKeyReached) {
    const std::size_t i = rowOf(Param::colorA);
    QWidget* row = panel->timeline()->trackRow(i);
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusedWithRing(row));

    // No key picked: the Menu key opens the row's keyframe menu.
    EXPECT_TRUE(menuKey(panel.get()).contains(QStringLiteral("Copy Keyframe at Playhead")));
    // (The offscreen platform hands the window no activation back from a closed menu.)
    ASSERT_TRUE(activate(*panel));
    row->setFocus(Qt::TabFocusReason);

    const KeyTrack keys = *layer().track(Param::colorA);
    ASSERT_GE(keys.size(), 2u);
    QTest::keyClick(row, Qt::Key_Right, Qt::ControlModifier); // the key at the playhead first
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer().id(), Param::colorA, keys[0].id}));
    QTest::keyClick(row, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer().id(), Param::colorA, keys[1].id}));
    EXPECT_DOUBLE_EQ(p.time(), p.snap(keys[1].time));
    QTest::keyClick(row, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(p.selectedKey(), (KeyRef{layer().id(), Param::colorA, keys[0].id}));
    EXPECT_DOUBLE_EQ(p.time(), p.snap(keys[0].time));

    // The Menu key: the picked key's diamond menu, whose easing is chosen by keys.
    const QStringList seen = menuKey(panel.get(), QStringLiteral("Hold"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Ease In-Out"))) << seen.join('|').toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Delete Keyframe")));
    EXPECT_EQ(layer().track(Param::colorA)->front().ease, Ease::hold);
    EXPECT_EQ(layer().track(Param::colorA)->at(1).ease, keys[1].ease);
}

// Zoomed in, the track column scrolls: Tab onto a key row, wider than the column, leaves
// the stretch shown where it is, and a step brings the key reached into sight.
TEST_F(TimelineByKeys, ZoomedInTheKeyRowReachedKeepsItsPlaceAndAStepScrollsToTheKey) {
    p.setTimelineZoom(6);
    panel->timeline()->flush();
    turns();
    const std::size_t i = rowOf(Param::rotation);
    QScrollBar* sideways = panel->timeline()->trackScroll()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum() / 2);
    const int shown = sideways->value();
    auto* label = static_cast<KeyLabelView*>(panel->timeline()->labelRow(i));
    QWidget* row = panel->timeline()->trackRow(i);
    label->loopButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusNextStop(label->loopButton(), true));
    ASSERT_TRUE(focusedWithRing(row));
    EXPECT_EQ(sideways->value(), shown);

    // Rotation's keys lie at 0 s and 9 s: a step from the playhead at 0 picks the first,
    // the next step the last, at the far end of the row.
    QTest::keyClick(row, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(sideways->value(), 0);
    QTest::keyClick(row, Qt::Key_Right, Qt::ControlModifier);
    const QWidget* viewport = panel->timeline()->trackScroll()->viewport();
    const int keyX = row->mapTo(viewport, QPoint(qRound(tl::kLeadingInset + 9 * panel->timeline()->pps()), 0)).x();
    EXPECT_GE(keyX, 0);
    EXPECT_LT(keyX, viewport->width());
}

} // namespace
