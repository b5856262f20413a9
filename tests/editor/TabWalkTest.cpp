// Tab and Shift+Tab in the side panels: they reach every shown control in reading order
// (folded sections and hidden rows are no stops), commit the field they leave, and each
// stop shows the focus ring; the controls work by keys alone. Fields never take the focus
// on their own.
#include "InspectorFixture.h"
#include "WidgetTestUtil.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "editor/CanvasPanel.h"
#include "editor/CollapsibleSection.h"
#include "editor/ColorRow.h"
#include "editor/ColorWell.h"
#include "editor/ControlKeys.h"
#include "editor/DoubleSlider.h"
#include "editor/Inspector.h"
#include "editor/KeyButtons.h"
#include "editor/LookRow.h"
#include "editor/MenuButton.h"
#include "editor/NumberField.h"
#include "editor/ParamRow.h"
#include "editor/Prefs.h"
#include "editor/SegmentedControl.h"
#include "editor/Theme.h"
#include "editor/TimeRow.h"
#include "editor/WindowTabbing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

std::string nameOf(const QWidget* w) {
    if (!w) return "nothing";
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return w->metaObject()->className() + std::string(" ") + b->text().toStdString();
    return w->metaObject()->className();
}

// The stops Tab reaches from the focused control until it comes back to it (at most 500).
std::vector<QWidget*> walk(bool next) {
    std::vector<QWidget*> stops{QApplication::focusWidget()};
    for (int i = 0; i < 500; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, next ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* reached = QApplication::focusWidget();
        if (!reached || reached == stops.front()) break;
        stops.push_back(reached);
    }
    return stops;
}

// Whether `b` comes after `a` in reading order, both in `page`: lower, or in the same row
// (centres less than half the lower one's height apart) and to the right.
bool readsAfter(const QWidget* a, const QWidget* b, const QWidget* page) {
    const QRect ra(a->mapTo(page, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(page, QPoint(0, 0)), b->size());
    const double dy = rb.center().y() - ra.center().y();
    if (std::abs(dy) < std::min(ra.height(), rb.height()) / 2.0) return rb.center().x() > ra.center().x();
    return dy > 0;
}

// Ring pixels along the edges of `w` in `image` (a grab of `top`): the two pixels inside
// each edge.
int ringAt(const QImage& image, const QWidget* w, const QWidget* top) {
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    return countAccentTint(image, QRect(r.left(), r.top(), r.width(), 2)) +
           countAccentTint(image, QRect(r.left(), r.bottom() - 1, r.width(), 2)) +
           countAccentTint(image, QRect(r.left(), r.top() + 2, 2, r.height() - 4)) +
           countAccentTint(image, QRect(r.right() - 1, r.top() + 2, 2, r.height() - 4));
}

struct InspectorTab : InspectorFixture {
    void openSections() override {
        // The defaults: Decay, Resolution and Pen-head folded, the others open.
        for (const char* id : {"layer", "timing", "transform", "guide", "pen", "stamp", "line"}) setSectionOpen(id, true);
        for (const char* id : {"decay", "resolution", "head"}) setSectionOpen(id, false);
    }
    NumberField* field(const char* section, Param p) {
        ParamRow* r = row(section, p);
        return r ? r->field() : nullptr;
    }
    // The text fields, in reading order.
    std::vector<std::pair<std::string, QWidget*>> fields() {
        return {{"Name", inspector->nameField()},
                {"Draw start", inspector->drawStartRow()->field()},
                {"Draw end", inspector->drawEndRow()->field()},
                {"X", field("transform", Param::posX)},
                {"Y", field("transform", Param::posY)},
                {"Scale", field("transform", Param::scale)},
                {"Rotation", field("transform", Param::rotation)},
                {"Opacity", field("transform", Param::opacity)},
                {"Radius", field("guide", Param::guideRadius)},
                {"Offset", field("pen", Param::R0)},
                {"Turns", field("pen", Param::freq)},
                {"Angle", field("pen", Param::phase)},
                {"Width", field("line", Param::strokeWidth)}};
    }
    void focusName() {
        QLineEdit* name = inspector->nameField();
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        ASSERT_TRUE(name->hasFocus());
    }
};

} // namespace

// From the name round to it again: every shown control once, in reading order, the
// fields among them in their order; Shift+Tab walks the same stops back.
TEST_F(InspectorTab, TabReachesEveryShownControlInReadingOrder) {
    focusName();
    // From the first stop, the "Layer" header above the name.
    QTest::keyClick(inspector->nameField(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), inspector->section("layer")->header());
    const std::vector<QWidget*> stops = walk(true);
    const auto has = [&stops](const QWidget* w) { return std::count(stops.begin(), stops.end(), w) == 1; };
    std::vector<std::pair<std::string, QWidget*>> controls = fields();
    const std::pair<std::string, QWidget*> others[] = {
        {"Layer header", inspector->section("layer")->header()},
        {"Decay header (folded)", inspector->section("decay")->header()},
        {"Pick a look", inspector->presetButton()},
        {"Random", inspector->randomButton()},
        {"Pen line, the chosen segment: the control's one stop", inspector->drawsPicker()->button(0)},
        {"Easing", inspector->easingPicker()},
        {"Dissolve", inspector->dissolveToggle()},
        {"X stopwatch", row("transform", Param::posX)->keyButtons()->stopwatch()},
        {"X slider", row("transform", Param::posX)->slider()},
        {"Type", inspector->guideTypePicker()},
        {"Color", inspector->colorModePicker()},
        {"Color A", inspector->colorRow(Param::colorA)->well()},
        {"Width slider", row("line", Param::strokeWidth)->slider()},
    };
    controls.insert(controls.end(), std::begin(others), std::end(others));
    for (const auto& [name, w] : controls) EXPECT_TRUE(has(w)) << name << " is not reached once";
    // Folded or hidden: the decay picker, the off times (no dissolve), the path buttons;
    // and the segment not chosen.
    for (const QWidget* w : {static_cast<QWidget*>(inspector->decayPicker()), static_cast<QWidget*>(inspector->offStartRow()->field()),
                             static_cast<QWidget*>(inspector->importButton()),
                             static_cast<QWidget*>(inspector->drawsPicker()->button(1))})
        EXPECT_FALSE(has(w)) << nameOf(w);
    for (std::size_t i = 1; i < stops.size(); ++i)
        EXPECT_TRUE(readsAfter(stops[i - 1], stops[i], inspector->widget()))
            << nameOf(stops[i]) << " after " << nameOf(stops[i - 1]);
    std::vector<QWidget*> fieldOrder;
    for (QWidget* s : stops)
        if (qobject_cast<QLineEdit*>(s)) fieldOrder.push_back(s);
    std::vector<QWidget*> expectedFields;
    for (const auto& f : fields()) expectedFields.push_back(f.second);
    EXPECT_EQ(fieldOrder, expectedFields);

    std::vector<QWidget*> back = walk(false);
    ASSERT_EQ(back.size(), stops.size());
    std::reverse(back.begin() + 1, back.end());
    EXPECT_EQ(back, stops);
}

// Folding a section, a polygon guide, the dissolve and the mode change the stops at once;
// a segmented control's stop is its chosen segment, however it was chosen.
TEST_F(InspectorTab, TheStopsFollowWhatIsShown) {
    QTest::mouseClick(inspector->section("transform")->header(), Qt::LeftButton); // folds it
    layer->setGuideType(GuideType::polygon);
    layer->setDissolve(true);
    inspector->drawsPicker()->button(0)->setFocus(Qt::TabFocusReason); // Qt's rule: the focused segment
    QTest::mouseClick(inspector->drawsPicker()->button(1), Qt::LeftButton);
    ASSERT_EQ(layer->mode(), LayerMode::stamp);
    turns();
    focusName();
    const std::vector<QWidget*> stops = walk(true);
    const auto has = [&stops](const QWidget* w) { return std::count(stops.begin(), stops.end(), w) == 1; };
    EXPECT_FALSE(has(field("transform", Param::posX)));
    EXPECT_TRUE(has(inspector->section("transform")->header()));
    EXPECT_TRUE(has(inspector->offStartRow()->field()));
    EXPECT_TRUE(has(inspector->offEndRow()->field()));
    EXPECT_TRUE(has(field("guide", Param::guideSides)));
    EXPECT_TRUE(has(inspector->drawsPicker()->button(1)));
    EXPECT_FALSE(has(inspector->drawsPicker()->button(0)));
}

// Click X, type 10, Tab: X is 10, the focus on the next row's first control; on to Y, type
// 20, Tab: Y is 20. Shift+Tab commits too, and the field reached has its text selected.
TEST_F(InspectorTab, TabCommitsTheFieldItLeaves) {
    NumberField* x = field("transform", Param::posX);
    NumberField* y = field("transform", Param::posY);
    inspector->ensureWidgetVisible(x);
    turns();
    QTest::mouseClick(x, Qt::LeftButton, {}, x->rect().center());
    ASSERT_TRUE(x->hasFocus());
    x->selectAll();
    QTest::keyClicks(x, "10");
    QTest::keyClick(x, Qt::Key_Tab);
    turns();
    EXPECT_EQ(layer->baseValue(Param::posX), 10);
    EXPECT_EQ(QApplication::focusWidget(), row("transform", Param::posY)->keyButtons()->stopwatch())
        << nameOf(QApplication::focusWidget());
    for (int i = 0; i < 5 && !y->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(y->hasFocus());
    EXPECT_EQ(y->selectedText(), y->text()); // typing replaces it
    QTest::keyClicks(y, "20");
    QTest::keyClick(y, Qt::Key_Tab);
    turns();
    EXPECT_EQ(layer->baseValue(Param::posY), 20);
    for (int i = 0; i < 5 && !y->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(y->hasFocus());
    EXPECT_EQ(y->selectedText(), y->text());
    QTest::keyClicks(y, "30");
    QTest::keyClick(y, Qt::Key_Backtab, Qt::ShiftModifier);
    turns();
    EXPECT_EQ(layer->baseValue(Param::posY), 30);
}

// Every stop shows the ring when Tab reaches it, and none once it loses the focus.
TEST_F(InspectorTab, EveryStopShowsTheRing) {
    focusName();
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        ASSERT_TRUE(w);
        if (w == inspector->nameField()) break;
        turns();
        const QImage focused = grabImage(inspector.get());
        EXPECT_EQ(focusRing() ? focusRing()->parentWidget() : nullptr, w) << nameOf(w);
        w->clearFocus();
        turns();
        const QImage unfocused = grabImage(inspector.get());
        const int perimeter = 2 * (w->width() + w->height());
        EXPECT_GT(ringAt(focused, w, inspector.get()) - ringAt(unfocused, w, inspector.get()), perimeter / 3)
            << nameOf(w) << " shows no ring";
        w->setFocus(Qt::TabFocusReason);
    }
}

// The controls work by keys alone: Up and Down choose in a list and among segments, Return
// chooses a segment, toggles a box, presses a button and folds a section; Alt+Down opens
// a menu button's menu.
TEST_F(InspectorTab, ControlsWorkByKeys) {
    QComboBox* easing = inspector->easingPicker();
    easing->setFocus(Qt::TabFocusReason);
    QTest::keyClick(easing, Qt::Key_Down);
    EXPECT_EQ(layer->clipEase(), Ease::easeIn);
    QTest::keyClick(easing, Qt::Key_Down);
    EXPECT_EQ(layer->clipEase(), Ease::easeOut);
    QTest::keyClick(easing, Qt::Key_Up);
    EXPECT_EQ(layer->clipEase(), Ease::easeIn);

    // Down chooses the next segment and takes the focus there; past the end nothing changes.
    QToolButton* pen = inspector->drawsPicker()->button(0);
    QToolButton* stamp = inspector->drawsPicker()->button(1);
    pen->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pen, Qt::Key_Down);
    EXPECT_EQ(layer->mode(), LayerMode::stamp);
    EXPECT_TRUE(stamp->hasFocus());
    QTest::keyClick(stamp, Qt::Key_Down);
    EXPECT_EQ(layer->mode(), LayerMode::stamp);
    QTest::keyClick(stamp, Qt::Key_Up);
    EXPECT_EQ(layer->mode(), LayerMode::pen);
    // Return chooses the focused segment.
    stamp->setFocus(Qt::TabFocusReason);
    QTest::keyClick(stamp, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(layer->mode(), LayerMode::stamp);

    QCheckBox* dissolve = inspector->dissolveToggle();
    dissolve->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dissolve, Qt::Key_Return);
    EXPECT_TRUE(layer->dissolve());
    turns();
    EXPECT_TRUE(inspector->offStartRow()->isVisibleTo(inspector.get()));

    inspector->randomButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(inspector->randomButton(), Qt::Key_Return);
    EXPECT_EQ(inspector->presetButton()->title(), "Random");

    CollapsibleSection* decay = inspector->section("decay");
    decay->header()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(decay->header(), Qt::Key_Return);
    turns();
    EXPECT_TRUE(inspector->decayPicker()->isVisibleTo(inspector.get()));

    // The menu opens under the key (the press runs its event loop until it closes).
    MenuButton* presets = inspector->presetButton();
    presets->setFocus(Qt::TabFocusReason);
    QMenu* opened = nullptr;
    QTimer::singleShot(0, [&opened] {
        opened = openPopup();
        if (opened) opened->close();
    });
    QTest::keyClick(presets, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(opened) << "Alt+Down opened no menu";
}

// A focused slider moves by its row's step on Up and Down, by ten steps on Page Up and Page
// Down: X by 1, Width by 0.5 (a hundredth of Width's range, 0.115, would round back to
// where it began).
TEST_F(InspectorTab, SlidersMoveByTheirRowsStep) {
    const struct {
        const char* section;
        Param p;
        double start, up, upDown, page;
    } cases[] = {{"transform", Param::posX, 0, 1, 0, 10}, {"line", Param::strokeWidth, 3, 3.5, 3, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(paramLabel(c.p, LayerMode::pen).data());
        layer->setBaseValue(c.p, c.start);
        turns();
        DoubleSlider* slider = row(c.section, c.p)->slider();
        slider->setFocus(Qt::TabFocusReason);
        QTest::keyClick(slider, Qt::Key_Up);
        EXPECT_DOUBLE_EQ(layer->baseValue(c.p), c.up);
        turns();
        QTest::keyClick(slider, Qt::Key_Down);
        EXPECT_DOUBLE_EQ(layer->baseValue(c.p), c.upDown);
        turns();
        QTest::keyClick(slider, Qt::Key_PageUp);
        EXPECT_DOUBLE_EQ(layer->baseValue(c.p), c.page);
    }
}

// The Canvas & Look panel: the size menu, the two size fields, the swap button, the
// background, the effects box and the look menu, then the look rows, which are no stops
// while the look is off (they are disabled).
TEST(CanvasPanelTab, TabWalksTheCanvasRowsThenTheLookRows) {
    theme::apply(*qApp);
    Prefs::shared().setMemoryOnly(true);
    Prefs::shared().setValue(QStringLiteral("inspector.open.canvas"), true);
    Prefs::shared().setValue(QStringLiteral("inspector.open.look"), true);
    ProjectModel project;
    ScreenLook look = project.look();
    look.on = true;
    look.tint = PhosphorTint::none;
    project.setLook(look);
    CanvasPanel panel(project);
    panel.resize(340, 380);
    ASSERT_TRUE(showActive(&panel));
    turns();
    panel.sizeMenuButton()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops = walk(true);
    std::vector<QWidget*> want{panel.sizeMenuButton(), panel.widthField(),   panel.heightField(),
                               panel.swapButton(),     panel.backgroundWell(), panel.effectsToggle(),
                               panel.lookMenuButton()};
    for (const char* label : {"Glow", "Spread", "Hot core", "Afterglow", "Fades to", "Grain", "Grain size", "Scanlines",
                              "Vignette", "Curve", "Flicker"}) {
        LookRow* r = panel.lookRow(QString::fromLatin1(label));
        if (!r->field()->isEnabled()) continue; // "Fades to" while "Afterglow" is 0
        want.push_back(r->slider());
        want.push_back(r->field());
    }
    want.push_back(panel.tintPicker());
    std::vector<QWidget*> inOrder;
    for (QWidget* s : stops)
        if (std::find(want.begin(), want.end(), s) != want.end()) inOrder.push_back(s);
    EXPECT_EQ(inOrder, want);

    // Typed into Height and left with Tab: committed as on Return.
    panel.heightField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(panel.heightField(), "720");
    QTest::keyClick(panel.heightField(), Qt::Key_Tab);
    turns();
    EXPECT_EQ(project.canvasH(), 720);

    look.on = false;
    project.setLook(look);
    turns();
    panel.sizeMenuButton()->setFocus(Qt::TabFocusReason);
    stops = walk(true);
    EXPECT_EQ(std::count(stops.begin(), stops.end(), panel.lookRow("Glow")->field()), 0);
    EXPECT_EQ(std::count(stops.begin(), stops.end(), panel.effectsToggle()), 1);
    EXPECT_EQ(std::count(stops.begin(), stops.end(), panel.lookMenuButton()), 1);
}

// Showing and activating the panel's window puts the focus in no field.
TEST_F(InspectorTab, ActivationParksNoFocusInAField) {
    inspector->hide();
    turns();
    ASSERT_TRUE(showActive(inspector.get()));
    turns();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_FALSE(qobject_cast<QLineEdit*>(focus)) << nameOf(focus);
    for (const auto& [name, w] : fields()) EXPECT_EQ(w->focusPolicy(), Qt::ClickFocus) << name;
}
