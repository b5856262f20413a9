// The Canvas & Look panel on real widgets: the size menu and "Custom", the pixel fields,
// swap and ratio, the background well, the look toggle and presets with "Custom look",
// the disabled states, the tint rows, the look rows' link menus, and staying bound after
// undo and after opening a file.
#include "WidgetTestUtil.h"

#include "FieldProbe.h"
#include "MenuButtonProbe.h"

#include "document/History.h"
#include "editor/CanvasPanel.h"
#include "editor/CollapsibleSection.h"
#include "editor/ColorWell.h"
#include "editor/DoubleSlider.h"
#include "editor/LookRow.h"
#include "editor/MenuButton.h"
#include "editor/NumberField.h"
#include "editor/Theme.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// Drives a shown CanvasPanel against a ProjectModel in both directions: tests change the model and
// read the widgets, or type, click and trigger menus and read the model. After a change to the
// model they call turns() before reading the panel, so that it has had the event loop to catch up.
// SetUp applies the theme before the panel is built and gives the project one layer. The panel
// works on the fixture's project, which is declared first and therefore outlives it.
struct CanvasFixture : ::testing::Test {
    ProjectModel project;
    std::unique_ptr<CanvasPanel> panel;

    void SetUp() override {
        theme::apply(*qApp);
        project.setLayers({std::make_shared<LayerModel>()});
        panel = std::make_unique<CanvasPanel>(project);
        panel->resize(320, 900);
        // Typed keys need an active window. A fatal failure in SetUp also keeps the test body from
        // running, so no test goes on with a panel that never showed.
        ASSERT_TRUE(showActive(panel.get()));
        turns();
    }
    // Edits a copy of the whole look and sets it back in one go, so the fields the callback leaves
    // alone keep their values.
    void setLook(const std::function<void(ScreenLook&)>& edit) {
        ScreenLook look = project.look();
        edit(look);
        project.setLook(look);
        turns();
    }
};

} // namespace

TEST_F(CanvasFixture, SizeMenuNamesThePresetOrCustom) {
    const CanvasPreset& preset = CanvasPresets::all()[2];
    project.setCanvas(preset.w, preset.h); // typed by hand or picked: the name shows
    turns();
    EXPECT_EQ(panel->sizeMenuButton()->text(), QString::fromStdString(preset.name));
    // A size that matches no preset, so the button has no name to show.
    project.setCanvas(1002, 998);
    turns();
    EXPECT_EQ(panel->sizeMenuButton()->text(), "Custom");

    QMenu* menu = panel->sizeMenuButton()->menu();
    // Qt emits this when a menu pops up; sending it by hand lets the panel do its work on opening
    // without a popup on the screen.
    emit menu->aboutToShow();
    EXPECT_TRUE(menuLines(menu).contains("#" + QString::fromStdString(CanvasPresets::groups()[0].label)));
    // The menu line carries the preset's label(), while the button above shows only its name.
    ASSERT_TRUE(triggerMenu(menu, QString::fromStdString(preset.label())));
    EXPECT_EQ(project.canvasW(), preset.w);
    EXPECT_EQ(project.canvasH(), preset.h);
}

TEST_F(CanvasFixture, PixelFieldsRoundAndSwapFollowsTheRatio) {
    project.setCanvas(1080, 1080);
    turns();
    // What is typed is brought to a side the canvas accepts: 1001 becomes 1000, 998.5 becomes 998,
    // 20 and -5e300 rise to 64, and 1e30 is held at 8192. For "abc" the expected 64 is also the
    // width the case before it left, so changing the order can change what that case asks.
    const struct {
        const char* typed;
        int width;
    } cases[] = {{"1001", 1000}, {"20", 64}, {"998.5", 998}, {"1e30", 8192}, {"-5e300", 64}, {"abc", 64}};
    for (const auto& c : cases) {
        typeAndCommit(panel->widthField(), c.typed);
        EXPECT_EQ(project.canvasW(), c.width) << c.typed;
        // The field must show the side that was stored, not the text that was typed.
        EXPECT_EQ(panel->widthField()->text(), QString::number(c.width)) << c.typed;
    }
    typeAndCommit(panel->heightField(), "1920");
    typeAndCommit(panel->widthField(), "1080");
    // 1080 and 1920 share the factor 120, which leaves 9:16; after the swap the same division
    // gives 16:9.
    EXPECT_EQ(panel->ratioLabel()->text(), "9:16");
    QTest::mouseClick(panel->swapButton(), Qt::LeftButton);
    turns();
    EXPECT_EQ(project.canvasW(), 1920);
    EXPECT_EQ(project.canvasH(), 1080);
    EXPECT_EQ(panel->ratioLabel()->text(), "16:9");
    EXPECT_EQ(panel->widthField()->width(), 62);
    EXPECT_EQ(panel->swapButton()->toolTip(), "Swap width and height (portrait / landscape)");
}

// A ratio that is no small fraction is a number shown in the window: in German it has a
// decimal comma, as the pixel fields would.
TEST_F(CanvasFixture, TheRatioFollowsTheLocaleOfTheFields) {
    // In lowest terms this is 256:135, too large to read as a ratio, so the label shows 4096 /
    // 2160 = 1.896 with two decimals.
    project.setCanvas(4096, 2160);
    turns();
    EXPECT_EQ(panel->ratioLabel()->text(), "1.90:1");
    panel->setLocale(QLocale(QLocale::German, QLocale::Germany));
    // The height changes too, so the label has a new ratio to write under the new locale: 4096 /
    // 2170 = 1.888, shown as 1,89.
    project.setCanvas(4096, 2170);
    turns();
    EXPECT_EQ(panel->ratioLabel()->text(), "1,89:1");
}

TEST_F(CanvasFixture, BackgroundWellShowsAndStoresTheColour) {
    project.setBackground(RGBA{1, 0, 0, 1});
    turns();
    // The rectangle is 20 by 6, or 120 pixels, so more than half of it must be red.
    EXPECT_GT(countColor(grabImage(panel->backgroundWell()), QRect(8, 8, 20, 6), QColor(255, 0, 0), 4), 60);
    panel->backgroundWell()->openDialog();
    QColorDialog* dialog = panel->backgroundWell()->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    // The dialog is not accepted here: the colour has to reach the project while it is still open.
    dialog->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(project.background(), (RGBA{0, 0, 1, 1}));
    // Only the alpha differs from the colour before; the blue must survive although nothing of it
    // can be seen.
    dialog->setCurrentColor(QColor(0, 0, 255, 0));
    EXPECT_EQ(project.background(), (RGBA{0, 0, 1, 0}));
    dialog->close();
}

// Each way of ending the dialog starts from the same colour with the history up to date, previews
// two colours, and then compares the undo stack with its size before the dialog opened.
TEST_F(CanvasFixture, EscapeOrCancelInTheBackgroundDialogPutsTheColourBackWithoutAnUndoStep) {
    History& history = History::of(project);
    // A fixed answer keeps the outcome from hanging on the real mouse while the test runs.
    history.setMouseProbe([] { return false; });
    history.startHousekeeping();
    history.houseTimer()->stop();
    const RGBA original{1.0 / 3, 0.2, 0.1, 0.7}; // not a colour the dialog holds exactly
    for (const DialogEnd end : {DialogEnd::escape, DialogEnd::cancel, DialogEnd::ok}) {
        SCOPED_TRACE(dialogEndName(end));
        project.setBackground(original);
        // Commits the return to the original colour first; otherwise, after a pass that changed
        // the colour, that step would be counted as the dialog's.
        history.housekeeping(false);
        const std::size_t steps = history.undoStack().size();
        turns();
        QTest::mouseClick(panel->backgroundWell(), Qt::LeftButton);
        QColorDialog* dialog = panel->backgroundWell()->dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(QColor(0, 255, 0));
        // Housekeeping runs in the middle of the preview on purpose: what it commits here must
        // still end up in one step on OK, and in none on Escape or Cancel.
        history.housekeeping(false);
        dialog->setCurrentColor(QColor(0, 0, 255, 0));
        EXPECT_EQ(project.background(), (RGBA{0, 0, 1, 0})); // previewed live
        endDialog(dialog, end);
        history.housekeeping(false);
        if (end == DialogEnd::ok) {
            EXPECT_EQ(project.background(), (RGBA{0, 0, 1, 0}));
            EXPECT_EQ(history.undoStack().size(), steps + 1);
        } else {
            // The comparison is exact. QColor keeps 16 bits a channel, where 0.1 would be 6553.5
            // of 65535, so a colour read back from the dialog would not match; the original value
            // itself has to be put back.
            EXPECT_EQ(project.background(), original);
            EXPECT_EQ(history.undoStack().size(), steps);
        }
    }
}

TEST_F(CanvasFixture, LookPresetsToggleAndCustomLook) {
    EXPECT_EQ(panel->lookMenuButton()->text(), "Clean");
    setLook([](ScreenLook& l) { l.on = false; });
    EXPECT_EQ(panel->lookMenuButton()->text(), "Clean"); // a look switched off keeps its name
    EXPECT_FALSE(panel->effectsToggle()->isChecked());
    // Off: the rows and the tint are disabled; the toggle and the menu are not.
    EXPECT_FALSE(panel->lookRowsGroup()->isEnabled());
    EXPECT_FALSE(panel->tintRow()->isEnabled());
    EXPECT_TRUE(panel->effectsToggle()->isEnabled());
    EXPECT_TRUE(panel->lookMenuButton()->isEnabled());

    QMenu* menu = panel->lookMenuButton()->menu();
    emit menu->aboutToShow();
    ASSERT_TRUE(triggerMenu(menu, "Amber Scope"));
    turns();
    // Picking a preset also switches the look on again, although it was off when the menu opened.
    EXPECT_TRUE(project.look().on);
    EXPECT_EQ(panel->lookMenuButton()->text(), "Amber Scope");
    EXPECT_TRUE(panel->lookRowsGroup()->isEnabled());

    // One step of a slider makes it a custom look.
    LookRow* glow = panel->lookRow("Glow");
    ASSERT_NE(glow, nullptr);
    glow->slider()->setValue(glow->slider()->value() + 300); // as key presses would
    turns();
    EXPECT_EQ(panel->lookMenuButton()->text(), "Custom look");

    // The look is on at this point, so one click must switch it off.
    QTest::mouseClick(panel->effectsToggle(), Qt::LeftButton);
    EXPECT_FALSE(project.look().on);
}

TEST_F(CanvasFixture, FadesToAndTintRows) {
    // Without afterglow there is nothing to fade, so "Fades to" is disabled until the Afterglow
    // row gets a value above 0.
    setLook([](ScreenLook& l) { l.afterglow = 0; });
    LookRow* fades = panel->lookRow("Fades to");
    ASSERT_NE(fades, nullptr);
    EXPECT_FALSE(fades->isEnabled());
    EXPECT_TRUE(panel->lookRow("Afterglow")->isEnabled());
    typeAndCommit(panel->lookRow("Afterglow")->field(), "1.5");
    EXPECT_EQ(project.look().afterglow, 1.5);
    turns();
    EXPECT_TRUE(fades->isEnabled());
    // The row shows a percentage of a stored fraction: 0.3 reads as 30, and typing 45 stores 0.45.
    EXPECT_EQ(fades->field()->text(), "30");
    typeAndCommit(fades->field(), "45");
    EXPECT_DOUBLE_EQ(project.look().fadeTo, 0.45);

    LookRow* tint = panel->lookRow("Tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_TRUE(tint->isHidden());
    EXPECT_EQ(panel->tintPicker()->currentText(), "Line colours");
    // Qt sends activated only when a user picks an entry, not when code sets the index, so the
    // test emits it with the index itself.
    emit panel->tintPicker()->activated(2);
    turns();
    EXPECT_EQ(project.look().tint, PhosphorTint::amber);
    EXPECT_FALSE(tint->isHidden());
    EXPECT_EQ(tint->field()->text(), "60");
    typeAndCommit(tint->field(), "25");
    EXPECT_DOUBLE_EQ(project.look().tintAmount, 0.25);
    // Switching the look off disables the tint row but does not touch the chosen tint.
    setLook([](ScreenLook& l) { l.on = false; });
    EXPECT_FALSE(tint->isEnabled());
    EXPECT_EQ(panel->tintPicker()->itemText(4), "White (P4)");
}

TEST_F(CanvasFixture, LookRowsTypeClampAndLink) {
    LookRow* glow = panel->lookRow("Glow");
    typeAndCommit(glow->field(), "5");
    // The model takes the 5 as typed although the slider ends below it; the slider just stays at
    // its maximum. At the other end there is a limit: -3 becomes 0.
    EXPECT_EQ(project.look().glow, 5);
    EXPECT_EQ(glow->slider()->value(), glow->slider()->maximum());
    typeAndCommit(glow->field(), "-3");
    EXPECT_EQ(project.look().glow, 0);

    // Rows without a link target have no menu; the others carry "Move with Sound".
    for (const char* label : {"Spread", "Afterglow", "Fades to", "Grain size", "Scanlines", "Tint"}) {
        EXPECT_FALSE(panel->lookRow(label)->lookParam().has_value()) << label;
        EXPECT_NE(panel->lookRow(label)->contextMenuPolicy(), Qt::CustomContextMenu) << label;
    }
    LookRow* vignette = panel->lookRow("Vignette");
    // Sent straight to the row in place of a right click, with the global position worked out from
    // the same local point so that the two agree.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), vignette->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(vignette, &event);
    turns();
    ASSERT_TRUE(triggerMenu(openPopup(), "Kick  (40\u2013120 Hz)"));
    closePopups();
    // Exactly one link, and only to the vignette: the Curve row, which can be linked too, must not
    // show a mark.
    ASSERT_EQ(linksTo(project, LinkTarget::screen(LookParam::vignette)).size(), 1u);
    turns();
    EXPECT_TRUE(vignette->linked());
    EXPECT_TRUE(vignette->mark()->isVisible());
    EXPECT_FALSE(panel->lookRow("Curve")->linked());
}

// Undo and reopening both replace what the project holds. After each, the test checks both
// directions: the panel shows the values put back, and an input still reaches the model.
TEST_F(CanvasFixture, StaysBoundAfterUndoAndOpen) {
    undoLike(project);
    editThenUndo(project, [&] { project.setCanvas(640, 480); });
    turns();
    // The edit set the width to 640; 1080 is the width from before it.
    EXPECT_EQ(panel->widthField()->text(), "1080");
    typeAndCommit(panel->heightField(), "720");
    EXPECT_EQ(project.canvasH(), 720);

    setLook([](ScreenLook& l) {
        l = ScreenLook::presets()[5].look;
        // Saved switched off, so reopening must bring back the preset's name and the disabled rows
        // together.
        l.on = false;
    });
    project.setCanvas(1920, 1080);
    reopen(project);
    turns();
    EXPECT_EQ(panel->lookMenuButton()->text(), QString::fromUtf8(ScreenLook::presets()[5].name.data()));
    EXPECT_FALSE(panel->lookRowsGroup()->isEnabled());
    // named() gives a pointer that is used unchecked here, so the size set above has to be one of
    // the presets.
    EXPECT_EQ(panel->sizeMenuButton()->text(), QString::fromStdString(CanvasPresets::named(1920, 1080)->name));
    QTest::mouseClick(panel->effectsToggle(), Qt::LeftButton);
    EXPECT_TRUE(project.look().on);
}

TEST_F(CanvasFixture, SectionsRememberTheirFlags) {
    EXPECT_EQ(panel->canvasSection()->title(), "Canvas");
    EXPECT_EQ(panel->lookSection()->title(), "Screen look");
    EXPECT_EQ(panel->canvasSection()->id(), "canvas");
    EXPECT_EQ(panel->lookSection()->id(), "look");
    QTest::mouseClick(panel->lookSection()->header(), Qt::LeftButton);
    const bool open = panel->lookSection()->isOpen();
    // A second panel on the same project, never shown: it can only know the section's state from
    // what the first one stored.
    CanvasPanel again(project);
    EXPECT_EQ(again.lookSection()->isOpen(), open);
    // The flag outlives the panels, so a second click puts it back as it was for the tests that
    // follow.
    QTest::mouseClick(again.lookSection()->header(), Qt::LeftButton);
}

// The look rows take any value that is not negative, far past their sliders; the pixel
// fields any side from 64 to 8192. Each shows its whole value.
TEST_F(CanvasFixture, FieldsShowTheWholeValue) {
    setLook([](ScreenLook& l) {
        l.on = true;
        l.tint = PhosphorTint::amber;
    });
    // From nothing through usual values to the largest finite double, whose text is the hardest to
    // fit.
    const double looks[] = {0, 0.05, 2, 6, 123.45, 99999.99, 1e308, 1.7976931348623157e308};
    for (LookRow* row : panel->findChildren<LookRow*>()) {
        for (const double v : looks) {
            // The percentage rows show a hundred times the stored fraction.
            const bool percent = row->label()->text() == "Fades to" || row->label()->text() == "Tint";
            // For a percentage row 123.45 is stored as 1.2345, so that the field shows the same
            // number as the other rows.
            const double stored = percent ? v / 100 : v;
            // The row is matched by its label. A label missing from this chain would leave the
            // look unchanged and the row checked against a value it never got, so a new row needs
            // its own branch.
            setLook([&](ScreenLook& l) {
                const QString label = row->label()->text();
                if (label == "Glow") l.glow = stored;
                else if (label == "Spread") l.glowSize = stored;
                else if (label == "Hot core") l.core = stored;
                else if (label == "Afterglow") l.afterglow = stored;
                else if (label == "Fades to") l.fadeTo = stored;
                else if (label == "Grain") l.grain = stored;
                else if (label == "Grain size") l.grainSize = stored;
                else if (label == "Scanlines") l.scanlines = stored;
                else if (label == "Vignette") l.vignette = stored;
                else if (label == "Curve") l.curve = stored;
                else if (label == "Flicker") l.flicker = stored;
                else if (label == "Tint") l.tintAmount = stored;
            });
            // The percentage is worked out from the stored fraction again, because v / 100 * 100
            // need not give back v to the last bit.
            EXPECT_TRUE(test::showsWhole(row->field(), percent ? stored * 100 : v))
                << row->label()->text().toStdString();
        }
    }
    // Both limits, 64 and 8192, go through each field. The first entry spells out std::pair to
    // give the list its type.
    for (const auto& [w, h] : {std::pair{64, 8192}, {8192, 64}, {1080, 1920}}) {
        project.setCanvas(w, h);
        turns();
        EXPECT_TRUE(test::showsWhole(panel->widthField(), w));
        EXPECT_TRUE(test::showsWhole(panel->heightField(), h));
    }
}

// The size and look menus show their titles whole and clear of the menu's arrow; in a
// panel too narrow for a title, it is cut with "…" before the arrow.
TEST_F(CanvasFixture, MenuTitlesStayClearOfTheArrow) {
    project.setCanvas(1080, 1080);
    turns();
    // At the panel's normal width neither title may be cut, so the shown title equals the full
    // one.
    for (MenuButton* b : {panel->sizeMenuButton(), panel->lookMenuButton()}) {
        EXPECT_EQ(b->shownTitle(), b->title());
        EXPECT_TRUE(showsTitleBeforeArrow(b, b->title())) << b->title().toStdString();
    }
    EXPECT_EQ(panel->sizeMenuButton()->title(), "Square 1:1");
    EXPECT_EQ(panel->lookMenuButton()->title(), "Clean");

    project.setCanvas(1080, 1920); // a longer preset name
    MenuButton* size = panel->sizeMenuButton();
    // The button's own minimum width is the narrowest a layout would give it, and too little for
    // this title.
    size->setFixedWidth(size->minimumSizeHint().width());
    turns();
    // Fatal, because the check after it is only about a cut title; with a whole one it would say
    // nothing about the ellipsis.
    ASSERT_TRUE(size->shownTitle().endsWith(QStringLiteral("\u2026"))) << size->shownTitle().toStdString();
    EXPECT_TRUE(showsTitleBeforeArrow(size, size->shownTitle()));
}
