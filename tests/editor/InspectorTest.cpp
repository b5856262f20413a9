// The inspector on real widgets: its sections and the rows that follow mode, guide type,
// shape, colour mode and dissolve; stored open flags; the timing pairs; presets and the
// random look; the SVG import through scripted panels; path drawing; and staying bound
// to its layer after undo and after opening a file.
#include "WidgetTestUtil.h"
#include "PaintedText.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "editor/CollapsibleSection.h"
#include "editor/ColorRow.h"
#include "editor/Inspector.h"
#include "editor/Typing.h"
#include "editor/MenuButton.h"
#include "editor/NumberField.h"
#include "editor/ParamRow.h"
#include "editor/Prefs.h"
#include "editor/SegmentedControl.h"
#include "editor/Theme.h"
#include "editor/TimeRow.h"
#include "model/Presets.h"
#include "model/ShownText.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// One selected layer and an inspector bound to it by id. A test acts on one side, widgets or
// model, runs turns() so that the other side can follow, and then checks that side. The inspector
// is declared last and so destroyed first, while the project and the panels it was given still
// exist.
struct InspectorFixture : ::testing::Test {
    ProjectModel project;
    LayerPtr layer = std::make_shared<LayerModel>();
    // Read once from the first layer object, so it has to be declared after `layer`. Undo and
    // reopening put another object in the project under the same id.
    QUuid id = layer->id();
    ScriptedFilePanels panels;
    std::unique_ptr<Inspector> inspector;

    void SetUp() override {
        theme::apply(*qApp);
        project.setLayers({layer});
        project.setSelectedID(id);
        project.setTime(1);
        inspector = std::make_unique<Inspector>(project, id, panels);
        inspector->resize(320, 900);
        ASSERT_TRUE(showActive(inspector.get()));
        turns();
    }
    // Looked up anew at each call: after an undo or a reopen `layer` still points at the replaced
    // object, so a kept pointer would test the wrong one.
    LayerModel* live() { return project.layer(id); }

    // Titles of the sections shown, in order.
    QStringList shownSections() {
        QStringList out;
        // Direct children only, in child order, so the lists compared in the tests depend on the
        // order of the children and not on their positions. isVisibleTo() asks whether a section
        // would show with the inspector, so one scrolled out of view still counts.
        for (auto* s : inspector->widget()->findChildren<CollapsibleSection*>(Qt::FindDirectChildrenOnly))
            if (s->isVisibleTo(inspector.get())) out << s->title();
        return out;
    }
    // A null widget counts as not shown. A hidden parent between the widget and the inspector
    // makes it not shown too, unlike in rowShown().
    bool shown(QWidget* w) { return w && w->isVisibleTo(inspector.get()); }
    // A row in its section, whether or not the section is folded.
    bool rowShown(const QString& section, Param p) {
        // Looks only at the row's own hidden flag and its section's, and passes over the parents
        // between them; that is why folding makes no difference. A row that does not exist gives
        // false before the section is looked up.
        const ParamRow* row = inspector->paramRow(section, p);
        return row && !row->isHidden() && !inspector->section(section)->isHidden();
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = QString::fromStdString((orvaneTestRoot() / name.toStdString()).string());
        // Closed, and so flushed, when the function returns: an import that follows reads the
        // whole content. An older file of the same name is overwritten.
        QFile f(path);
        // EXPECT and not ASSERT, as a gtest ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

} // namespace

// Ten section ids stand behind nine shown titles: "pen" and "stamp" both exist and the mode hides
// one of them. "resolution" stays in both modes, but in stamp mode its title is "Trips" and it
// loses its samples row.
TEST_F(InspectorFixture, SectionsInOrderFollowTheMode) {
    EXPECT_EQ(shownSections(), (QStringList{"Layer", "Timing", "Transform", "Guide", "Pen offset", "Decay & oscillation",
                                            "Line", "Resolution", "Pen-head & comet"}));
    const struct {
        const char* id;
        bool open;
    } defaults[] = {{"layer", true},  {"timing", true}, {"transform", true},  {"guide", true}, {"pen", true},
                    {"stamp", true},  {"decay", false}, {"line", true},       {"resolution", false}, {"head", false}};
    for (const auto& d : defaults) {
        ASSERT_NE(inspector->section(d.id), nullptr) << d.id;
        // Nothing stored for the section, whatever an earlier test chose: it shows its default.
        Prefs::shared().setOverlay(CollapsibleSection::prefsKey(d.id), QVariant());
        EXPECT_EQ(inspector->section(d.id)->isOpen(), d.open) << d.id;
    }
    EXPECT_TRUE(rowShown("resolution", Param::samplesPerLoop));

    QTest::mouseClick(inspector->drawsPicker()->button(1), Qt::LeftButton);
    // The click writes the mode at once, so it is checked before turns(); the sections are read
    // only afterwards.
    EXPECT_EQ(live()->mode(), LayerMode::stamp);
    turns();
    EXPECT_EQ(shownSections(), (QStringList{"Layer", "Timing", "Transform", "Guide", "Stamp", "Decay & oscillation", "Line",
                                            "Trips", "Pen-head & comet"}));
    EXPECT_FALSE(rowShown("resolution", Param::samplesPerLoop));
    EXPECT_TRUE(rowShown("resolution", Param::loops));
    // The stamp section has rows of its own for parameters the pen section also uses, so the label
    // has to come from the section: R0 is "Size" here.
    EXPECT_EQ(inspector->paramRow("stamp", Param::R0)->label()->text(), "Size");
    EXPECT_EQ(inspector->paramRow("stamp", Param::freq)->label()->text(), "Turns");
    EXPECT_EQ(inspector->paramRow("stamp", Param::phase)->label()->text(), "Angle");
}

TEST_F(InspectorFixture, RowsFollowShapeGuideColourModeAndDissolve) {
    live()->setMode(LayerMode::stamp);
    turns();
    EXPECT_FALSE(rowShown("stamp", Param::stampSides)); // ellipse: no "Points"
    QTest::mouseClick(inspector->shapePicker()->button(2), Qt::LeftButton);
    turns();
    EXPECT_EQ(live()->stampShape(), StampShape::star);
    EXPECT_TRUE(rowShown("stamp", Param::stampSides));
    EXPECT_EQ(inspector->shapePicker()->button(1)->text(), "Polygon");

    EXPECT_FALSE(rowShown("guide", Param::guideSides));
    EXPECT_FALSE(shown(inspector->importButton()));
    // The signal a user's choice sends, emitted by hand. This runs the inspector's handler but
    // does not move the box's own current item.
    emit inspector->guideTypePicker()->activated(1);
    turns();
    EXPECT_TRUE(rowShown("guide", Param::guideSides));
    live()->setGuideType(GuideType::path);
    live()->setPathPoints(PointList(12, Point{0, 0}));
    turns();
    EXPECT_FALSE(rowShown("guide", Param::guideSides));
    EXPECT_TRUE(shown(inspector->importButton()));
    EXPECT_TRUE(shown(inspector->closedToggle()));
    EXPECT_EQ(inspector->pointCount()->text(), "12 points");
    // The guide type was set on the layer here, not in the box, so this text shows that the box
    // follows the model.
    EXPECT_EQ(inspector->guideTypePicker()->currentText(), "Custom path");

    // Which of the two colour rows each mode needs: solid only the first, linear and radial both,
    // rainbow neither.
    const struct {
        ColorMode mode;
        bool a, b;
    } colours[] = {{ColorMode::solid, true, false}, {ColorMode::linear, true, true},
                   {ColorMode::radial, true, true}, {ColorMode::rainbow, false, false}};
    for (const auto& c : colours) {
        // The enum value serves as the item's index, so the box's items must stand in the order of
        // ColorMode; the check of the mode below fails if they do not.
        emit inspector->colorModePicker()->activated(int(c.mode));
        turns();
        EXPECT_EQ(live()->colorMode(), c.mode);
        EXPECT_EQ(shown(inspector->colorRow(Param::colorA)), c.a) << toString(c.mode);
        EXPECT_EQ(shown(inspector->colorRow(Param::colorB)), c.b) << toString(c.mode);
    }
    EXPECT_EQ(inspector->colorModePicker()->itemText(3), "Rainbow");

    EXPECT_FALSE(shown(inspector->offStartRow()));
    QTest::mouseClick(inspector->dissolveToggle(), Qt::LeftButton);
    turns();
    EXPECT_TRUE(live()->dissolve());
    EXPECT_TRUE(shown(inspector->offStartRow()));
    EXPECT_TRUE(shown(inspector->offEndRow()));
}

TEST_F(InspectorFixture, OpenFlagsOutliveTheInspector) {
    CollapsibleSection* decay = inspector->section("decay");
    const bool before = decay->isOpen();
    // Clicked 3 pixels from the right end, far from the title: the whole width of the header folds
    // the section.
    QTest::mouseClick(decay->header(), Qt::LeftButton, {}, QPoint(decay->header()->width() - 3, 5));
    // Compared with the state found at the start and not with the default, since the flags are
    // stored and an earlier test may have changed them.
    EXPECT_EQ(decay->isOpen(), !before);
    // The stamp variant of section 5 keeps its own flag.
    const bool penOpen = inspector->section("pen")->isOpen();
    const bool stampOpen = inspector->section("stamp")->isOpen();
    QTest::mouseClick(inspector->section("pen")->header(), Qt::LeftButton);
    // The first inspector is gone before the second is made, so the second can know the open
    // states only from what was stored.
    inspector.reset();
    Inspector again(project, id, panels);
    EXPECT_EQ(again.section("decay")->isOpen(), !before);
    EXPECT_EQ(again.section("pen")->isOpen(), !penOpen);
    EXPECT_EQ(again.section("stamp")->isOpen(), stampOpen);
    // Put the flags back for the other tests.
    QTest::mouseClick(again.section("decay")->header(), Qt::LeftButton);
    QTest::mouseClick(again.section("pen")->header(), Qt::LeftButton);
}

// The two times of a pair stay at least 0.05 apart, and the field being edited is the one that
// gives way. With the end at 4, a typed start of 10 becomes 4 - 0.05 = 3.95; with the start at 3,
// a typed end of 1 becomes 3.05.
TEST_F(InspectorFixture, TimingPairsKeepTheirGaps) {
    live()->setClipEnd(4);
    turns();
    typeAndCommit(inspector->drawStartRow()->field(), "10");
    EXPECT_DOUBLE_EQ(live()->clipStart(), 3.95);
    EXPECT_EQ(inspector->drawStartRow()->field()->text(), "3.95");
    // The lower limit of a start is 0, whatever the end is.
    typeAndCommit(inspector->drawStartRow()->field(), "-2");
    EXPECT_EQ(live()->clipStart(), 0);
    live()->setClipStart(3);
    typeAndCommit(inspector->drawEndRow()->field(), "1");
    EXPECT_DOUBLE_EQ(live()->clipEnd(), 3.05);

    // The dissolve pair only against itself, whatever the draw-on times.
    live()->setDissolve(true);
    live()->setOutStart(5);
    live()->setOutEnd(9);
    turns();
    typeAndCommit(inspector->offStartRow()->field(), "12");
    // 12 is past the end at 9, so the start stops at 9 - 0.05 = 8.95. The end typed next, 0.5, is
    // then held at 8.95 + 0.05 = 9. The comparison allows for rounding in such sums.
    EXPECT_DOUBLE_EQ(live()->outStart(), 8.95);
    typeAndCommit(inspector->offEndRow()->field(), "0.5");
    EXPECT_DOUBLE_EQ(live()->outEnd(), 9.0);
    typeAndCommit(inspector->offStartRow()->field(), "-1");
    // 0 lies before the draw-on end of 3.05 and is still accepted: the two pairs do not limit each
    // other.
    EXPECT_EQ(live()->outStart(), 0);
    EXPECT_EQ(inspector->drawStartRow()->label()->text(), "Draw start");
}

TEST_F(InspectorFixture, EasingShowsNothingForHoldAndCustom) {
    EXPECT_EQ(inspector->easingPicker()->currentText(), "Linear");
    live()->setClipEase(Ease::hold);
    turns();
    // The picker has no item for hold, so it shows none rather than a wrong one. Choosing an item
    // from that state still sets the easing, as the next lines check.
    EXPECT_EQ(inspector->easingPicker()->currentIndex(), -1);
    emit inspector->easingPicker()->activated(3);
    EXPECT_EQ(live()->clipEase(), Ease::easeInOut);
    EXPECT_EQ(inspector->easingPicker()->itemText(3), "Ease In-Out");
}

TEST_F(InspectorFixture, PresetsAndRandomClearTheLookAnimationFirst) {
    EXPECT_EQ(inspector->presetButton()->text(), "Pick a look\u2026");
    // One animated parameter that belongs to the look and one that does not: a preset must drop
    // the animation of freq and leave that of the position.
    live()->toggleAnimation(Param::freq, 0);
    live()->toggleAnimation(Param::posX, 0);
    QMenu* menu = inspector->presetButton()->menu();
    // The menu is never opened on screen, so the signal that comes before opening is sent by hand,
    // ahead of reading its lines and choosing from it.
    emit menu->aboutToShow();
    const Preset& preset = Presets::groups()[1].items[0];
    // menuLines() gives a group's heading with "#" in front, which tells it from a preset of the
    // same name.
    EXPECT_TRUE(menuLines(menu).contains("#" + Presets::groups()[1].label));
    ASSERT_TRUE(triggerMenu(menu, preset.name));
    EXPECT_EQ(inspector->presetButton()->text(), preset.name);
    EXPECT_FALSE(live()->isAnimated(Param::freq));
    EXPECT_TRUE(live()->isAnimated(Param::posX));

    // Animated afresh, so that the random look has something of its own to clear.
    live()->toggleAnimation(Param::R0, 0);
    QTest::mouseClick(inspector->randomButton(), Qt::LeftButton);
    EXPECT_EQ(inspector->presetButton()->text(), "Random");
    EXPECT_FALSE(live()->isAnimated(Param::R0));
    EXPECT_TRUE(live()->isAnimated(Param::posX));
    // Editing afterwards keeps the title.
    live()->setBaseValue(Param::R0, 10);
    turns();
    EXPECT_EQ(inspector->presetButton()->text(), "Random");
}

TEST_F(InspectorFixture, ImportSVGThinsLargeOutlinesAndSaysWhyAFileGivesNone) {
    QByteArray points;
    // 3000 points whose y alternates between 0 and 40. No three neighbours lie on a line, so the
    // outline cannot shrink just by dropping points along straight runs.
    for (int i = 0; i < 3000; ++i) points += QByteArray::number(i) + "," + QByteArray::number(i % 2 ? 40 : 0) + " ";
    const QString good = writeFile("zigzag.svg", "<svg xmlns='http://www.w3.org/2000/svg'><polyline points='" + points +
                                                     "'/></svg>");
    const QString bad = writeFile("empty.svg", "<svg xmlns='http://www.w3.org/2000/svg'><text>hi</text></svg>");
    live()->setGuideType(GuideType::path);
    live()->setPathSmooth(true);
    turns();

    // One answer for each panel shown, in order: the empty path stands for a cancelled panel, the
    // second is the file without an outline.
    panels.svgPaths = {"", bad};
    QTest::mouseClick(inspector->importButton(), Qt::LeftButton); // cancelled: nothing to say
    EXPECT_FALSE(project.exportError().has_value());
    QTest::mouseClick(inspector->importButton(), Qt::LeftButton); // nothing readable: the alert says why
    EXPECT_EQ(project.exportError(), QStringLiteral("Could not import a guide from empty.svg: no outline in the file"));
    EXPECT_EQ(panels.svgPanelsShown, 2);
    // A failed import leaves the layer as it was: still no points, and smoothing still on.
    EXPECT_EQ(live()->pathPoints()->size(), 0u);
    EXPECT_TRUE(live()->pathSmooth());
    // Cleared so that the last check of this test can only see an error from the good import.
    project.setExportError(std::nullopt);

    // With a circle guide the import button is hidden, so importSVG() is called directly. It has
    // to switch the guide to the path by itself.
    live()->setGuideType(GuideType::circle);
    panels.svgPaths = {good};
    inspector->importSVG();
    // 3000 points come down to 1000. A polyline is an open outline, so the path is not closed, and
    // a successful import turns smoothing off.
    EXPECT_EQ(live()->pathPoints()->size(), 1000u);
    EXPECT_FALSE(live()->pathClosed());
    EXPECT_FALSE(live()->pathSmooth());
    EXPECT_EQ(live()->guideType(), GuideType::path);
    turns();
    EXPECT_EQ(inspector->pointCount()->text(), "1000 points");
    EXPECT_FALSE(inspector->smoothToggle()->isChecked());
    EXPECT_FALSE(project.exportError().has_value());
}

TEST_F(InspectorFixture, DrawOnCanvasTogglesPathEditing) {
    live()->setGuideType(GuideType::path);
    turns();
    EXPECT_EQ(inspector->drawButton()->text(), "Draw on canvas");
    QTest::mouseClick(inspector->drawButton(), Qt::LeftButton);
    EXPECT_TRUE(project.pathEditing());
    turns();
    EXPECT_EQ(inspector->drawButton()->text(), "Finish drawing");
    // Leaving the path guide hides the button but keeps the mode.
    live()->setGuideType(GuideType::circle);
    turns();
    EXPECT_FALSE(shown(inspector->drawButton()));
    // Path editing belongs to the project and not to the button, so it goes on although the button
    // that would end it is hidden.
    EXPECT_TRUE(project.pathEditing());
}

TEST_F(InspectorFixture, NameFieldEditsLiveAndIsNotOverwrittenWhileTyping) {
    typeInto(inspector->nameField(), "Spiral & co");
    EXPECT_EQ(live()->name(), "Spiral & co");
    // A change from elsewhere while the field is being typed in: the layer takes it, but the field
    // must keep the user's text.
    live()->setName("Other");
    turns();
    EXPECT_EQ(inspector->nameField()->text(), "Spiral & co");
    QTest::keyClick(inspector->nameField(), Qt::Key_Return);
    turns(4);
    EXPECT_TRUE(isResting(inspector->nameField())); // typing ended a turn later, the field at rest
    // Typing is over, so the field follows the layer's name again.
    live()->setName("Third");
    turns();
    EXPECT_EQ(inspector->nameField()->text(), "Third");
}

// Escape in the name field puts back the name it had when typing began and ends typing,
// the field at rest.
TEST_F(InspectorFixture, EscapeInTheNameFieldPutsTheNameBack) {
    live()->setName("Spiral");
    // Lets the field take up "Spiral" before typing begins, since that is the name Escape has to
    // bring back.
    turns();
    typeInto(inspector->nameField(), "Wrong");
    ASSERT_EQ(live()->name(), "Wrong");
    QTest::keyClick(inspector->nameField(), Qt::Key_Escape);
    // Checked without turns() in between: the name, the text and the end of typing must all be
    // there as soon as the key has been handled.
    EXPECT_EQ(live()->name(), "Spiral");
    EXPECT_EQ(inspector->nameField()->text(), "Spiral");
    EXPECT_TRUE(isResting(inspector->nameField()));
    EXPECT_FALSE(typedText(inspector->window()).has_value());
}

// A name longer than anyone types (a file may hold one of megabytes) shows its start, cut
// with "…", in the field; the layer keeps the whole name until the field is edited, and an
// edit replaces it with what the field shows; Escape puts the whole name back.
TEST_F(InspectorFixture, ANameOfMegabytesShowsCutAndStaysWholeUntilEdited) {
    // Collects Qt's warnings from here on; the last line of the test expects none, so handling the
    // long name must not cause one either.
    const test::QtWarnings warnings;
    const QString name = test::nameOfMegabytes(QStringLiteral("Spiral "));
    live()->setName(name);
    turns();
    QLineEdit* field = inspector->nameField();
    EXPECT_LE(field->text().size(), kEditedNameMax);
    EXPECT_TRUE(field->text().startsWith(QStringLiteral("Spiral n")));
    EXPECT_TRUE(field->text().endsWith(u'\u2026'));
    // Showing the cut text must not write it back to the layer.
    EXPECT_EQ(live()->name().size(), name.size());

    field->setFocus();
    // Puts the cursor behind the "…", so the typed character lands after it and the layer's new
    // name ends in both.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("!"));
    EXPECT_EQ(live()->name(), field->text());
    EXPECT_TRUE(live()->name().endsWith(QStringLiteral("\u2026!")));

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(live()->name().size(), name.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two names of megabytes.
    EXPECT_TRUE(live()->name() == name);
    EXPECT_TRUE(field->text().endsWith(u'\u2026'));
    EXPECT_EQ(warnings.seen(), QStringList());
}

TEST_F(InspectorFixture, StaysBoundAfterUndo) {
    editThenUndo(project, [&] { live()->setMode(LayerMode::stamp); });
    turns();
    // Without a new object the rest would prove nothing. `layer` keeps the old one alive, so the
    // new one cannot have the same address.
    ASSERT_NE(live(), layer.get());
    // The fifth section is the one that depends on the mode, so its title tells that the undone
    // change to stamp is no longer shown.
    EXPECT_EQ(shownSections()[4], "Pen offset");
    QTest::mouseClick(inspector->penHeadToggle(), Qt::LeftButton);
    EXPECT_FALSE(live()->penHead());
    EXPECT_TRUE(layer->penHead()); // the replaced object is not written
    // Typed values and picker choices have to reach the new object too, not only the toggle above.
    typeAndCommit(inspector->paramRow("transform", Param::scale)->field(), "150");
    EXPECT_EQ(live()->value(Param::scale, 0), 150);
    emit inspector->decayPicker()->activated(2);
    EXPECT_EQ(live()->decayType(), DecayType::linear);
}

TEST_F(InspectorFixture, StaysBoundAfterOpeningAFile) {
    // Three values that differ from a new layer's, each visible in another part of the inspector:
    // the fifth section, the second colour row and the name field.
    live()->setMode(LayerMode::stamp);
    live()->setColorMode(ColorMode::radial);
    live()->setName("From file");
    reopen(project);
    turns();
    ASSERT_NE(live(), layer.get());
    EXPECT_EQ(inspector->nameField()->text(), "From file");
    EXPECT_EQ(shownSections()[4], "Stamp");
    EXPECT_TRUE(shown(inspector->colorRow(Param::colorB)));
    // The picker is asked for by mode; its second button sets the spin to -1.
    QTest::mouseClick(inspector->spinPicker(LayerMode::stamp)->button(1), Qt::LeftButton);
    EXPECT_EQ(live()->spin(), -1);

    // A layer that is gone leaves the inspector inert.
    project.setLayers({});
    turns();
    EXPECT_FALSE(inspector->widget()->isEnabled());
    // Nothing is checked after this click: the test only needs it to pass without harm now that
    // the id finds no layer.
    QTest::mouseClick(inspector->cometToggle(), Qt::LeftButton);
}

TEST_F(InspectorFixture, PaintsItsDarkPage) {
    // The strip at the left edge has 8 × 100 = 800 pixels, and more than 700 must have the page's
    // grey within the tolerance of 2, so up to 99 may differ.
    const QImage img = grabImage(inspector.get());
    EXPECT_GT(countColor(img, QRect(0, 0, 8, 100), theme::grey(0.11), 2), 700);
}
