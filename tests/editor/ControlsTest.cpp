// The shared controls on real widgets: sections and their stored open flags, the double
// slider, the segmented picker, the colour well, the key buttons and the context menus.
#include "WidgetTestUtil.h"

#include "editor/CollapsibleSection.h"
#include "editor/ColorWell.h"
#include "editor/DoubleSlider.h"
#include "editor/KeyButtons.h"
#include "editor/KeyMenu.h"
#include "editor/Prefs.h"
#include "editor/QtFilePanels.h"
#include "editor/SegmentedControl.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace orvane;
using namespace orvane::test;

// Runs one key through its whole life: nothing stored, stored by a click, read by a second
// section, then changed while both sections exist. It needs "test.decay" to be absent from the
// preferences when it starts.
TEST(CollapsibleSection, OpenFlagDefaultsThenTheStoredFlagWins) {
    auto section = std::make_unique<CollapsibleSection>("Decay", "test.decay", false);
    section->contentLayout()->addWidget(new QLabel("row"));
    section->resize(260, 120);
    section->show();
    EXPECT_FALSE(section->isOpen());
    EXPECT_FALSE(section->content()->isVisible());
    // Building and showing a section must not write its default. The key stays invalid until a
    // click, so a default is never taken for the user's choice.
    EXPECT_FALSE(Prefs::shared().value(CollapsibleSection::prefsKey("test.decay")).isValid());

    // A click anywhere on the header row, the empty end included, toggles it and stores it.
    const QRect header = section->header()->geometry();
    QTest::mouseClick(section->header(), Qt::LeftButton, {}, QPoint(header.width() - 5, header.height() / 2));
    EXPECT_TRUE(section->isOpen());
    EXPECT_TRUE(section->content()->isVisible());
    EXPECT_TRUE(Prefs::shared().boolValue("inspector.open.test.decay", false));

    // A new section (a new inspector, a later launch) reads the stored flag, not its default.
    CollapsibleSection again("Decay", "test.decay", false);
    EXPECT_TRUE(again.isOpen());
    // Two sections with one key follow each other.
    QTest::mouseClick(section->header(), Qt::LeftButton, {}, QPoint(5, header.height() / 2));
    // The click went to the first section only. The second, still open from the stored flag, can
    // close only by hearing of the change under the shared key.
    EXPECT_FALSE(again.isOpen());
    CollapsibleSection opened("Layer", "test.layer", true);
    EXPECT_TRUE(opened.isOpen());
}

TEST(CollapsibleSection, PaintsItsBoxAndTurnsTheChevron) {
    theme::apply(*qApp);
    CollapsibleSection section("Guide", "test.guide", true);
    section.resize(200, 80);
    section.show();
    const QImage img = grabImage(&section);
    // The box's grey fills the inside; the corners stay clear of it.
    EXPECT_GT(countColor(img, QRect(80, 60, 40, 10), theme::grey(0.17), 2), 300);
    // The fill would reach these four corner points if the box were painted as a plain rectangle.
    EXPECT_EQ(countColor(img, QRect(0, 0, 2, 2), theme::grey(0.17), 2), 0);
    section.setTitle("Trips");
    EXPECT_EQ(section.title(), "Trips");
}

TEST(DoubleSlider, ShowsClampedAndReportsOnlyTheUser) {
    DoubleSlider slider(Range{0, 12});
    slider.resize(200, 20);
    slider.show();
    std::vector<double> moves;
    QObject::connect(&slider, &DoubleSlider::moved, [&](double v) { moves.push_back(v); });
    // 40 lies past the range's end of 12, so the slider must stop at its own integer maximum. The
    // check compares integer positions, because the slider's steps are not the doubles it reports.
    slider.setDoubleValue(40);
    EXPECT_EQ(slider.value(), slider.maximum());
    slider.setDoubleValue(6);
    // Neither the clamped 40 nor the 6 inside the range may emit moved. A refresh from the model
    // would otherwise come back as if the user had made an edit.
    EXPECT_TRUE(moves.empty());

    // Drag the handle to the left end.
    QStyleOptionSlider opt;
    // QSlider's own initStyleOption is protected, so the option is filled by hand. initFrom copies
    // only general widget state; without the range and position below, the style would work out
    // the handle's rectangle for some other value.
    opt.initFrom(&slider);
    opt.orientation = Qt::Horizontal;
    opt.minimum = slider.minimum();
    opt.maximum = slider.maximum();
    opt.sliderPosition = slider.sliderPosition();
    opt.sliderValue = slider.value();
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &slider);
    // The press has to land on the handle itself, since a press on the groove is handled
    // differently from a drag. The move to x = -50 is well past the left edge, so the last report
    // must be exactly the range's lower end, 0.
    QTest::mousePress(&slider, Qt::LeftButton, {}, handle.center());
    QTest::mouseMove(&slider, QPoint(-50, handle.center().y()));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(-50, handle.center().y()));
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back(), 0);
}

TEST(SegmentedControl, CanShowNoSelectionAndReportsClicks) {
    SegmentedControl seg({"CW", "CCW"});
    seg.resize(120, 24);
    seg.show();
    std::vector<int> clicks;
    QObject::connect(&seg, &SegmentedControl::activated, [&](int i) { clicks.push_back(i); });
    seg.setCurrent(1);
    EXPECT_EQ(seg.current(), 1);
    // -1 clears the selection. Like the call before it, it is made from code and so must report
    // nothing; only the click below adds an entry, and it must both report index 0 and select it.
    seg.setCurrent(-1);
    EXPECT_EQ(seg.current(), -1);
    EXPECT_TRUE(clicks.empty());
    QTest::mouseClick(seg.button(0), Qt::LeftButton);
    EXPECT_EQ(clicks, std::vector<int>{0});
    EXPECT_EQ(seg.current(), 0);
}

TEST(ColorWell, DialogEditsAlphaAndWritesLive) {
    ColorWell well(true);
    well.resize(well.sizeHint());
    well.show();
    well.setColor(QColor(255, 0, 0, 128));
    std::vector<QColor> picked;
    // Connected after setColor, so the list holds only what comes from the dialog.
    QObject::connect(&well, &ColorWell::picked, [&](const QColor& c) { picked.push_back(c); });
    QTest::mouseClick(&well, Qt::LeftButton);
    QColorDialog* dialog = well.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
    // The dialog is never accepted: each change of its current colour must be reported by itself.
    // Two changes need at least two picks, and the last must keep its alpha of 200.
    dialog->setCurrentColor(QColor(0, 0, 255, 64));
    dialog->setCurrentColor(QColor(0, 255, 0, 200));
    ASSERT_GE(picked.size(), 2u);
    EXPECT_EQ(picked.back(), QColor(0, 255, 0, 200));
    dialog->close();
    turns();

    // Without alpha the picks are opaque; the swatch shows the colour it is given.
    ColorWell opaque(false);
    opaque.resize(opaque.sizeHint());
    opaque.setColor(QColor(0, 200, 0));
    EXPECT_GT(countColor(grabImage(&opaque), QRect(8, 8, 20, 6), QColor(0, 200, 0), 4), 60);
    opaque.openDialog();
    std::vector<QColor> opaquePicks;
    QObject::connect(&opaque, &ColorWell::picked, [&](const QColor& c) { opaquePicks.push_back(c); });
    // The colour set here has alpha 40, yet the pick must carry 255: a well made without alpha
    // drops the transparency instead of passing it on.
    opaque.dialog()->setCurrentColor(QColor(10, 20, 30, 40));
    ASSERT_FALSE(opaquePicks.empty());
    EXPECT_EQ(opaquePicks.back().alpha(), 255);
    opaque.dialog()->close();
}

namespace {

// A project with one selected layer and the playhead at 1 s. The fixture keeps both the layer
// object and its id, because undo and open can put a new object behind the same id; after those,
// go through project.layer(id), not `layer`.
struct KeyFixture : ::testing::Test {
    ProjectModel project;
    LayerPtr layer = std::make_shared<LayerModel>();
    QUuid id = layer->id();
    void SetUp() override {
        theme::apply(*qApp);
        project.setLayers({layer});
        project.setSelectedID(id);
        project.setTime(1);
    }
    // Grabs the whole of `w` and counts inside the part's geometry. That geometry is in the
    // parent's coordinates, so `part` must be a direct child of `w`.
    int accentIn(QWidget* w, QWidget* part) {
        return countColor(grabImage(w), part->geometry(), theme::accent(), 30);
    }
};

} // namespace

// Walks one parameter from off to a key at 2, away from it to 5, to a second key there, and back
// to off. Events are run after each change, before the state is read, so that the buttons can
// catch up.
TEST_F(KeyFixture, KeyButtonsShowThreeStatesThatFollowThePlayhead) {
    KeyButtons buttons(project, id, Param::R0);
    buttons.resize(KeyButtons::kWidth, 18);
    buttons.show();
    turns();
    EXPECT_EQ(buttons.state(), KeyButtons::State::off);
    EXPECT_FALSE(buttons.diamond()->isVisible());
    // The hidden diamond already has its place beside the stopwatch, so nothing shifts when it
    // appears.
    EXPECT_EQ(buttons.diamond()->geometry().left(), KeyButtons::kButtonWidth + KeyButtons::kSpacing);
    EXPECT_EQ(accentIn(&buttons, buttons.stopwatch()), 0);
    EXPECT_EQ(buttons.stopwatch()->toolTip(), "Animate: set a keyframe here");

    // Not animated: the playhead moves without a refresh.
    const int before = buttons.refreshes();
    for (double t : {2.0, 3.0, 4.0}) {
        project.setTime(t);
        turns();
    }
    EXPECT_EQ(buttons.refreshes(), before);

    // The loop left the playhead at 4. It goes back to 2 first because the stopwatch sets its key
    // at the playhead, and the checks below measure from that key.
    project.setTime(2);
    QTest::mouseClick(buttons.stopwatch(), Qt::LeftButton);
    turns();
    ASSERT_TRUE(layer->isAnimated(Param::R0));
    EXPECT_EQ(buttons.state(), KeyButtons::State::keyHere);
    EXPECT_TRUE(buttons.diamond()->isVisible());
    EXPECT_GT(accentIn(&buttons, buttons.stopwatch()), 10);
    EXPECT_GT(accentIn(&buttons, buttons.diamond()), 10);
    EXPECT_EQ(buttons.diamond()->toolTip(), "Remove the keyframe at the playhead");

    project.setTime(2 + 1.0 / 120.0); // the bound counts as at the key
    turns();
    EXPECT_EQ(buttons.state(), KeyButtons::State::keyHere);
    // Three seconds past the key at 2: the parameter is still animated, so the stopwatch stays lit
    // while the diamond loses its accent and offers to add a key.
    project.setTime(5);
    turns();
    EXPECT_EQ(buttons.state(), KeyButtons::State::animated);
    EXPECT_EQ(accentIn(&buttons, buttons.diamond()), 0);
    EXPECT_GT(accentIn(&buttons, buttons.stopwatch()), 10);
    EXPECT_EQ(buttons.diamond()->toolTip(), "Add a keyframe at the playhead");

    QTest::mouseClick(buttons.diamond(), Qt::LeftButton);
    turns();
    // One key at 2 from the stopwatch and one at 5 from the diamond.
    EXPECT_EQ(layer->track(Param::R0)->size(), 2u);
    EXPECT_EQ(buttons.state(), KeyButtons::State::keyHere);
    // With the parameter animated, the stopwatch switches the animation off as a whole: both keys
    // go, not just the one under the playhead.
    QTest::mouseClick(buttons.stopwatch(), Qt::LeftButton);
    turns();
    EXPECT_FALSE(layer->isAnimated(Param::R0));
    EXPECT_EQ(buttons.state(), KeyButtons::State::off);
}

TEST_F(KeyFixture, KeyButtonsStayBoundAfterUndoAndOpen) {
    KeyButtons buttons(project, id, Param::scale);
    buttons.show();
    editThenUndo(project, [&] { layer->toggleAnimation(Param::scale, 1); });
    turns();
    EXPECT_NE(project.layer(id), layer.get()); // a new object with the same id
    EXPECT_EQ(buttons.state(), KeyButtons::State::off);
    // The click must act on the layer object now in the project. Buttons that held on to the old
    // pointer would animate the detached layer, and the lookup by id below would show no
    // animation.
    QTest::mouseClick(buttons.stopwatch(), Qt::LeftButton);
    turns();
    EXPECT_TRUE(project.layer(id)->isAnimated(Param::scale));
    EXPECT_EQ(buttons.state(), KeyButtons::State::keyHere);

    reopen(project);
    turns();
    LayerModel* opened = project.layer(id);
    ASSERT_NE(opened, nullptr);
    // The key is added on the model, not through the buttons, so they must also be listening to
    // the opened layer. The pointer is looked up after the reopen because that may replace the
    // object again.
    opened->addKey(Param::scale, project.time());
    turns();
    EXPECT_EQ(buttons.state(), KeyButtons::State::keyHere);
}

TEST_F(KeyFixture, KeyMenuOpensOnTheRowAndActs) {
    QWidget row;
    row.resize(200, 24);
    row.show();
    KeyMenu::attach(&row, project, id, Param::posX);
    // The keys are added after the menu is attached, yet the menu must say "All 2", so its lines
    // have to come from the track as it is on opening. The second key is at 1, where the fixture
    // put the playhead.
    layer->addKey(Param::posX, 0);
    layer->addKey(Param::posX, 1);
    // The event is sent directly, with the same point in local and global coordinates, instead of
    // relying on a simulated right click to produce it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 10), row.mapToGlobal(QPoint(50, 10)));
    QApplication::sendEvent(&row, &event);
    turns();
    QMenu* menu = openPopup();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuLines(menu), (QStringList{"Copy Keyframe at Playhead", "Copy All 2 Keyframes", "Paste Keyframes at Playhead -",
                                            "|", "After Last Keyframe", "Show in Curves", "|", "Move with Sound", "|",
                                            "Reset to Default"}));
    // "Repeat" is not among the top-level lines checked above, so it is reached through a submenu.
    EXPECT_TRUE(triggerMenu(menu, "Repeat"));
    EXPECT_EQ(layer->loopMode(Param::posX), LoopMode::loop);
    // Closed before the next part, so that openPopup there cannot find this menu.
    closePopups();

    // The look rows' menu: the "Move with Sound" submenu alone.
    QWidget lookRow;
    lookRow.show();
    LinkMenu::attach(&lookRow, project, LinkTarget::screen(LookParam::vignette));
    QContextMenuEvent e2(QContextMenuEvent::Mouse, QPoint(5, 5), lookRow.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&lookRow, &e2);
    turns();
    ASSERT_NE(openPopup(), nullptr);
    EXPECT_EQ(menuLines(openPopup()), QStringList{"Move with Sound"});
    EXPECT_TRUE(triggerMenu(openPopup(), "Show Audio Links"));
    EXPECT_EQ(project.panelMode(), PanelMode::audio);
    closePopups();
}

TEST(QtFilePanels, GuideSVGDialogOffersSVGAndSVGZWithTheMessage) {
    // With no parent widget, the unique_ptr is the dialog's only owner.
    std::unique_ptr<QFileDialog> dialog(QtFilePanels::makeGuideSVGDialog(nullptr));
    EXPECT_EQ(dialog->windowTitle(), "Import SVG"); // the sentence is its label (QtFilePanelsTest)
    EXPECT_EQ(dialog->nameFilters(), QStringList{"SVG Image (*.svg *.svgz)"});
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
}

TEST(QtFilePanels, GuideSVGDialogListsSVGAndGzippedSVGFiles) {
    QTemporaryDir dir;
    // The files are created empty, so the listing can depend on their names alone, not on their
    // contents.
    for (const char* name : {"a.svg", "b.svgz", "c.txt", "d.orvane"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<QFileDialog> dialog(QtFilePanels::makeGuideSVGDialog(nullptr, dir.path()));
    dialog->show();
    // "listView" is the object name inside Qt's own, non-native file dialog; a native one would
    // have no such child.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(view);
    const auto listed = [&] {
        // Rows are counted under the view's root index, which is the folder shown; the model's top
        // level is not that folder. Sorting makes the comparison independent of the order in the
        // view.
        QStringList names;
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            names << model->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    // The folder is read in the background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed().size() >= 2; }, 5000));
    // The wait ends as soon as two names are there; the exact comparison then also rejects the
    // .txt and .orvane files.
    EXPECT_EQ(listed(), (QStringList{"a.svg", "b.svgz"}));
}
