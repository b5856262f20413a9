// The wheel over the side panels' controls: it scrolls the panel and leaves the project
// alone, until a click has focused the control; then the wheel edits it.
#include "InspectorFixture.h"
#include "WidgetTestUtil.h"

#include "TestApp.h"
#include "UiEvents.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "document/Snapshot.h"
#include "editor/CanvasPanel.h"
#include "editor/DoubleSlider.h"
#include "editor/Inspector.h"
#include "editor/LookRow.h"
#include "editor/NumberField.h"
#include "editor/ParamRow.h"
#include "editor/Prefs.h"
#include "editor/SegmentedControl.h"
#include "editor/Theme.h"
#include "editor/WheelFilter.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

struct WheelCase {
    const char* name;
    std::function<QWidget*()> control;
    bool editsOnceFocused; // sliders and pickers; segments and fields never use the wheel
};

// Wheels once over `control` inside `panel`: the panel scrolls and nothing reaches the
// project. Then, when the control edits with the wheel, a click on it and one more turn
// of the wheel change the project.
void checkWheel(QScrollArea* panel, ProjectModel& project, const WheelCase& c) {
    SCOPED_TRACE(c.name);
    QWidget* control = c.control();
    ASSERT_TRUE(control);
    panel->ensureWidgetVisible(control, 0, 40);
    turns();
    QScrollBar* bar = panel->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the panel must be able to scroll";
    const bool down = bar->value() < bar->maximum();
    const int scrolled = bar->value();
    const std::string before = encodeProject(snapshotProject(project));
    EXPECT_FALSE(control->hasFocus());
    wheelAt(panel, centreIn(panel, control), down ? -1 : 1);
    turns();
    EXPECT_TRUE(encodeProject(snapshotProject(project)) == before) << "a stray wheel edited the project";
    if (down)
        EXPECT_GT(bar->value(), scrolled) << "the panel did not scroll";
    else
        EXPECT_LT(bar->value(), scrolled) << "the panel did not scroll";
    if (!c.editsOnceFocused) return;

    panel->ensureWidgetVisible(control, 0, 40);
    turns();
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    // A picker's list opened: the user closes it again with Escape.
    if (QApplication::activePopupWidget() && QApplication::focusWidget())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    turns();
    // The offscreen platform leaves no window active once a pop-up is gone, where a
    // desktop hands the activation back to the panel's window.
    if (!panel->window()->isActiveWindow()) QApplication::setActiveWindow(panel->window());
    EXPECT_TRUE(control->hasFocus()) << "a click focuses the control";
    const std::string clicked = encodeProject(snapshotProject(project));
    const int held = bar->value();
    wheelAt(panel, centreIn(panel, control), -1);
    turns();
    EXPECT_FALSE(encodeProject(snapshotProject(project)) == clicked) << "the focused control takes the wheel";
    EXPECT_EQ(bar->value(), held) << "the wheel a control took does not scroll the panel";
    control->clearFocus();
}

struct InspectorWheel : InspectorFixture {
    void openSections() override { setSectionOpen("decay", true); }
};

} // namespace

TEST_F(InspectorWheel, AWheelScrollsThePanelAndEditsOnlyAClickedControl) {
    const WheelCase cases[] = {
        {"X slider", [this] { return row("transform", Param::posX)->slider(); }, true},
        {"X field", [this] { return row("transform", Param::posX)->field(); }, false},
        {"Rotation slider", [this] { return row("transform", Param::rotation)->slider(); }, true},
        {"Draws segments", [this] { return inspector->drawsPicker()->button(1); }, false},
        {"Easing picker", [this] { return inspector->easingPicker(); }, true},
        {"Decay picker", [this] { return inspector->decayPicker(); }, true},
        {"Spin segments", [this] { return inspector->spinPicker(LayerMode::pen)->button(1); }, false},
        {"Stroke slider", [this] { return row("line", Param::strokeWidth)->slider(); }, true},
    };
    for (const WheelCase& c : cases) checkWheel(inspector.get(), project, c);
}

TEST_F(InspectorWheel, AStrayWheelOverAnAnimatedRowWritesNoKey) {
    layer->toggleAnimation(Param::rotation, 0);
    layer->setValue(Param::rotation, 90, 1);
    project.setTime(0.5);
    turns();
    const std::size_t keys = layer->track(Param::rotation)->size();
    const WheelCase c{"animated Rotation slider", [this] { return row("transform", Param::rotation)->slider(); }, false};
    checkWheel(inspector.get(), project, c);
    EXPECT_EQ(layer->track(Param::rotation)->size(), keys);
}

// A wheel gesture that began by scrolling keeps scrolling when a focused slider comes
// under the pointer, until the wheel rests; the next gesture over it edits it.
TEST_F(InspectorWheel, AGestureThatBeganScrollingKeepsScrollingOverAFocusedSlider) {
    DoubleSlider* slider = row("transform", Param::posX)->slider();
    inspector->ensureWidgetVisible(slider, 0, 150);
    turns();
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->rect().center());
    ASSERT_TRUE(slider->hasFocus());
    turns();
    const std::string before = encodeProject(snapshotProject(project));
    QScrollBar* bar = inspector->verticalScrollBar();
    ASSERT_LT(bar->value(), bar->maximum());
    // The pointer above the slider, over the X row's label: the panel scrolls.
    ParamRow* x = row("transform", Param::posX);
    const QPoint above = centreIn(inspector.get(), x->label()) - QPoint(0, 30);
    const int start = bar->value();
    QWidget* first = wheelAt(inspector.get(), above, -1);
    ASSERT_FALSE(first == slider);
    int scrolled = bar->value();
    EXPECT_GT(scrolled, start);
    // The slider has come up; the same gesture turns on over it: still scrolling.
    int overSlider = 0;
    for (int notch = 0; notch < 3 && bar->value() < bar->maximum(); ++notch) {
        if (!slider->visibleRegion().contains(slider->rect().center())) break;
        EXPECT_EQ(wheelAt(inspector.get(), centreIn(inspector.get(), slider), -1), slider);
        ++overSlider;
        EXPECT_GT(bar->value(), scrolled) << "the gesture that began scrolling scrolls on";
        scrolled = bar->value();
    }
    ASSERT_GT(overSlider, 0);
    EXPECT_TRUE(slider->hasFocus());
    EXPECT_TRUE(encodeProject(snapshotProject(project)) == before) << "the scroll became an edit";

    // Once the wheel rests, a new gesture over the focused slider edits it.
    QTest::qWait(kWheelRestMs + 100);
    EXPECT_FALSE(wheelGestureActive());
    inspector->ensureWidgetVisible(slider, 0, 40);
    turns();
    const int held = bar->value();
    wheelAt(inspector.get(), centreIn(inspector.get(), slider), -1);
    EXPECT_FALSE(encodeProject(snapshotProject(project)) == before);
    EXPECT_EQ(bar->value(), held);
}

// The notches of one gesture on a focused control are one undo step, however many times
// housekeeping looks meanwhile; a gesture that ends with a key (Ctrl+Z) is a step before it.
TEST_F(InspectorWheel, OneGestureOnAFocusedSliderIsOneUndoStep) {
    History& history = History::of(project);
    history.startHousekeeping();
    DoubleSlider* slider = row("transform", Param::posX)->slider();
    inspector->ensureWidgetVisible(slider, 0, 40);
    turns();
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->rect().center());
    ASSERT_TRUE(slider->hasFocus());
    history.housekeeping(false);
    const std::size_t steps = history.undoStack().size();
    const std::string before = encodeProject(snapshotProject(project));
    for (int notch = 0; notch < 5; ++notch) {
        wheelAt(inspector.get(), centreIn(inspector.get(), slider), 1);
        history.housekeeping(false); // the timer's ticks between the notches
    }
    const double moved = layer->baseValue(Param::posX);
    EXPECT_GT(moved, 0);
    EXPECT_EQ(history.undoStack().size(), steps) << "a notch became a step while the wheel turned";
    QTest::qWait(kWheelRestMs + 100);
    history.housekeeping(false);
    EXPECT_EQ(history.undoStack().size(), steps + 1);
    history.undo();
    EXPECT_TRUE(encodeProject(snapshotProject(project)) == before);

    // Turned again and undone at once (Ctrl+Z ends the gesture): the step is undone whole.
    turns();
    inspector->ensureWidgetVisible(slider, 0, 40);
    turns();
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->rect().center());
    history.housekeeping(false);
    const std::string clicked = encodeProject(snapshotProject(project));
    for (int notch = 0; notch < 3; ++notch) wheelAt(inspector.get(), centreIn(inspector.get(), slider), 1);
    ASSERT_FALSE(encodeProject(snapshotProject(project)) == clicked);
    QTest::keyClick(slider, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(wheelGestureActive());
    history.undo();
    EXPECT_TRUE(encodeProject(snapshotProject(project)) == clicked);
}

TEST(CanvasPanelWheel, AWheelScrollsThePanelAndEditsOnlyAClickedControl) {
    theme::apply(*qApp);
    Prefs::shared().setMemoryOnly(true);
    ProjectModel project;
    ScreenLook look = project.look();
    look.on = true;
    look.tint = PhosphorTint::green;
    // Mid-range values, which a wheel could move either way.
    look.glow = 1;
    look.grain = 0.5;
    project.setLook(look);
    CanvasPanel panel(project);
    panel.resize(340, 380);
    ASSERT_TRUE(showActive(&panel));
    turns();
    const auto lookRow = [&panel](const char* label) { return panel.lookRow(QString::fromLatin1(label)); };
    const WheelCase cases[] = {
        {"Glow slider", [&] { return lookRow("Glow")->slider(); }, true},
        {"Glow field", [&] { return lookRow("Glow")->field(); }, false},
        {"Grain slider", [&] { return lookRow("Grain")->slider(); }, true},
        {"Width field", [&] { return panel.widthField(); }, false},
        {"Phosphor picker", [&] { return panel.tintPicker(); }, true},
        {"Tint slider", [&] { return lookRow("Tint")->slider(); }, true},
    };
    for (const WheelCase& c : cases) checkWheel(&panel, project, c);
}
