// Tab and Shift+Tab in the side panels: they walk the panel's fields in reading order,
// skipping folded sections and hidden rows, commit the field they leave, and the focused
// field or control shows its mark. Fields never take the focus on their own.
#include "InspectorFixture.h"
#include "WidgetTestUtil.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "editor/CanvasPanel.h"
#include "editor/CollapsibleSection.h"
#include "editor/DoubleSlider.h"
#include "editor/Inspector.h"
#include "editor/LookRow.h"
#include "editor/NumberField.h"
#include "editor/ParamRow.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "editor/TimeRow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

// The name of the widget with the focus, for messages.
std::string focusName(const std::vector<std::pair<std::string, QWidget*>>& named) {
    for (const auto& [name, w] : named)
        if (w->hasFocus()) return name;
    return QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing";
}

struct InspectorTab : InspectorFixture {
    void openSections() override {
        // The defaults: Decay, Resolution and Pen-head folded, the others open.
        for (const char* id : {"layer", "timing", "transform", "guide", "pen", "stamp", "line"}) setSectionOpen(id, true);
        for (const char* id : {"decay", "resolution", "head"}) setSectionOpen(id, false);
    }
    NumberField* field(const char* section, Param p) {
        ParamRow* row = inspector->paramRow(QString::fromLatin1(section), p);
        return row ? row->field() : nullptr;
    }
    // The stops Tab should make from the name, in order, with their names.
    std::vector<std::pair<std::string, QWidget*>> expectedStops() {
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
};

} // namespace

// Click X, type 10, Tab, type 20, Tab: X is 10, Y is 20, the focus is on Scale.
TEST_F(InspectorTab, TabCommitsTheFieldAndGoesToTheNextOne) {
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
    ASSERT_TRUE(y->hasFocus()) << focusName(expectedStops());
    // The whole text is selected: typing replaces it.
    QTest::keyClicks(QApplication::focusWidget(), "20");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    turns();
    EXPECT_EQ(layer->baseValue(Param::posY), 20);
    EXPECT_TRUE(field("transform", Param::scale)->hasFocus()) << focusName(expectedStops());
    // Shift+Tab goes back and commits as well.
    QTest::keyClicks(QApplication::focusWidget(), "50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    turns();
    EXPECT_EQ(layer->baseValue(Param::scale), 50);
    EXPECT_TRUE(y->hasFocus()) << focusName(expectedStops());
    EXPECT_EQ(y->selectedText(), y->text());
}

// From the name to the last field and round again, then back with Shift+Tab; folded
// sections and hidden rows are not stops, and a focused slider's Tab goes to its field.
TEST_F(InspectorTab, TabWalksTheShownFieldsInReadingOrder) {
    const auto walk = [this](const std::vector<std::pair<std::string, QWidget*>>& stops) {
        for (auto [name, w] : stops) ASSERT_TRUE(w) << name;
        QLineEdit* name = inspector->nameField();
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        ASSERT_TRUE(name->hasFocus());
        for (std::size_t i = 1; i <= stops.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const auto& [want, w] = stops[i % stops.size()];
            EXPECT_TRUE(w->hasFocus()) << "Tab " << i << " should reach " << want << ", reached " << focusName(stops);
        }
        for (std::size_t i = stops.size(); i-- > 0;) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            const auto& [want, w] = stops[i];
            EXPECT_TRUE(w->hasFocus()) << "Shift+Tab should reach " << want << ", reached " << focusName(stops);
        }
    };
    {
        SCOPED_TRACE("defaults");
        walk(expectedStops());
    }
    {
        SCOPED_TRACE("Transform folded, a polygon guide, the dissolve on");
        QTest::mouseClick(inspector->section("transform")->header(), Qt::LeftButton); // folds it
        layer->setGuideType(GuideType::polygon);
        layer->setDissolve(true);
        turns();
        std::vector<std::pair<std::string, QWidget*>> stops = expectedStops();
        stops.erase(stops.begin() + 3, stops.begin() + 8);
        stops.insert(stops.begin() + 3, {{"Off start", inspector->offStartRow()->field()},
                                         {"Off end", inspector->offEndRow()->field()}});
        stops.insert(stops.begin() + 6, {"Sides", field("guide", Param::guideSides)});
        walk(stops);
    }

    DoubleSlider* slider = inspector->paramRow("guide", Param::guideRadius)->slider();
    inspector->ensureWidgetVisible(slider);
    turns();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    ASSERT_TRUE(slider->hasFocus());
    QTest::keyClick(slider, Qt::Key_Tab);
    EXPECT_TRUE(field("guide", Param::guideRadius)->hasFocus());
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    QTest::keyClick(slider, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(inspector->offEndRow()->field()->hasFocus());
}

// The Canvas & Look panel: width, height, then the look rows' fields from the top; the
// look rows are no stops while the look is off (they are disabled).
TEST(CanvasPanelTab, TabWalksTheSizeFieldsThenTheLookRows) {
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
    std::vector<std::pair<std::string, QWidget*>> stops{{"Width", panel.widthField()}, {"Height", panel.heightField()}};
    for (const char* label : {"Glow", "Spread", "Hot core", "Afterglow", "Fades to", "Grain", "Grain size", "Scanlines",
                              "Vignette", "Curve", "Flicker"})
        stops.emplace_back(label, panel.lookRow(QString::fromLatin1(label))->field());
    // "Fades to" is disabled while "Afterglow" is 0.
    if (project.look().afterglow == 0) stops.erase(stops.begin() + 6);
    QTest::mouseClick(panel.widthField(), Qt::LeftButton, {}, panel.widthField()->rect().center());
    for (std::size_t i = 1; i <= stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const auto& [want, w] = stops[i % stops.size()];
        EXPECT_TRUE(w->hasFocus()) << "Tab " << i << " should reach " << want << ", reached " << focusName(stops);
    }
    // Typed into Height and left with Tab: committed as on Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(panel.heightField()->hasFocus());
    QTest::keyClicks(panel.heightField(), "720");
    QTest::keyClick(panel.heightField(), Qt::Key_Tab);
    turns();
    EXPECT_EQ(project.canvasH(), 720);

    look.on = false;
    project.setLook(look);
    turns();
    QTest::mouseClick(panel.heightField(), Qt::LeftButton, {}, panel.heightField()->rect().center());
    QTest::keyClick(panel.heightField(), Qt::Key_Tab);
    EXPECT_TRUE(panel.widthField()->hasFocus()) << focusName(stops);
}

// The focused field, slider and picker show a ring in the accent colour; unfocused, none.
TEST_F(InspectorTab, TheFocusedFieldOrControlShowsItsMark) {
    ParamRow* row = inspector->paramRow("transform", Param::posX);
    inspector->ensureWidgetVisible(row);
    turns();
    const std::pair<const char*, QWidget*> controls[] = {
        {"X field", row->field()}, {"X slider", row->slider()}, {"Name", inspector->nameField()},
        {"Easing picker", inspector->easingPicker()}};
    for (const auto& [name, w] : controls) {
        SCOPED_TRACE(name);
        inspector->ensureWidgetVisible(w);
        turns();
        // The mark lies along the edges: the top and bottom 3 pixels of the middle half (a
        // slider's groove, in the accent up to its handle, runs at mid-height).
        const auto edges = [w = w] {
            const QImage image = grabImage(w);
            const QRect r = w->rect();
            return countAccentTint(image, QRect(r.width() / 4, 0, r.width() / 2, 3)) +
                   countAccentTint(image, QRect(r.width() / 4, r.height() - 3, r.width() / 2, 3));
        };
        w->clearFocus();
        turns();
        EXPECT_EQ(edges(), 0);
        w->setFocus(Qt::MouseFocusReason);
        turns();
        ASSERT_TRUE(w->hasFocus());
        EXPECT_GT(edges(), w->width() / 2);
        w->clearFocus();
    }
}

// Showing and activating the panel's window puts the focus in no field.
TEST_F(InspectorTab, ActivationParksNoFocusInAField) {
    inspector->hide();
    turns();
    ASSERT_TRUE(showActive(inspector.get()));
    turns();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_FALSE(qobject_cast<QLineEdit*>(focus)) << focus->metaObject()->className();
    for (const auto& [name, w] : expectedStops()) EXPECT_EQ(w->focusPolicy(), Qt::ClickFocus) << name;
}
