// The layers list: adding, deleting, reordering (by dragging, by keys and by a row's
// menu), the eye and the swatch, and staying bound when undo or open replace every layer
// object.
#include "editor/LayersPanel.h"

#include "EditorTestUtil.h"
#include "PaintedText.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QListWidget>
#include <QMenu>
#include <QTextDocument>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace orvane;
using namespace orvane::testing;

namespace {

QStringList names(const ProjectModel& p) {
    QStringList out;
    for (const auto& l : p.layers()) out << l->name();
    return out;
}

QStringList rowNames(const LayersPanel& panel) {
    QStringList out;
    for (int i = 0; i < panel.list()->count(); ++i) out << panel.list()->item(i)->text();
    return out;
}

struct Panel {
    std::unique_ptr<ProjectModel> project;
    std::unique_ptr<LayersPanel> panel;
    explicit Panel(int layers) : project(projectWithLayers(layers)), panel(std::make_unique<LayersPanel>(*project)) {
        panel->resize(200, 300);
        panel->show();
        settle();
    }
};

} // namespace

TEST(LayersPanel, AddAppendsAndSelectsDeleteNeedsTwoLayers) {
    Panel f(1);
    EXPECT_FALSE(f.panel->removeButton()->isEnabled());
    QTest::mouseClick(f.panel->addButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(f.project->layers().size(), 2u);
    EXPECT_EQ(f.project->selectedID(), f.project->layers().back()->id());
    EXPECT_TRUE(f.panel->removeButton()->isEnabled());
    EXPECT_EQ(f.panel->list()->count(), 2);
    EXPECT_TRUE(f.panel->list()->item(1)->isSelected());
    QTest::mouseClick(f.panel->removeButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(names(*f.project), QStringList{"L1"});
    EXPECT_FALSE(f.panel->removeButton()->isEnabled());
}

TEST(LayersPanel, ClickingARowSelectsItsLayer) {
    Panel f(3);
    const QRect row = f.panel->list()->visualItemRect(f.panel->list()->item(2));
    QTest::mouseClick(f.panel->list()->viewport(), Qt::LeftButton, {}, row.center() + QPoint(40, 0));
    settle();
    EXPECT_EQ(f.project->selectedID(), f.project->layers()[2]->id());
    // And the other way: the project's selection shows in the list.
    f.project->setSelectedID(f.project->layers()[0]->id());
    settle();
    EXPECT_TRUE(f.panel->list()->item(0)->isSelected());
    EXPECT_FALSE(f.panel->list()->item(2)->isSelected());
}

// The highlighted row is always the selected layer: a click on empty space below the rows,
// or a Ctrl+click on the highlighted row, leaves both as they were.
TEST(LayersPanel, TheHighlightStaysOnTheSelectedLayer) {
    Panel f(3);
    QListWidget* list = f.panel->list();
    const QRect second = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center() + QPoint(40, 0));
    settle();
    ASSERT_EQ(f.project->selectedID(), f.project->layers()[1]->id());
    const QRect last = list->visualItemRect(list->item(2));
    const struct {
        const char* name;
        QPoint at;
        Qt::KeyboardModifiers modifiers;
    } clicks[] = {{"empty space", QPoint(last.center().x(), last.bottom() + 40), Qt::NoModifier},
                  {"Ctrl+click on the highlighted row", second.center() + QPoint(40, 0), Qt::ControlModifier}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(list->itemAt(c.at) == nullptr, c.modifiers == Qt::NoModifier);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, c.modifiers, c.at);
        settle();
        EXPECT_EQ(f.project->selectedID(), f.project->layers()[1]->id());
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().front(), list->item(1));
        EXPECT_TRUE(list->item(1)->isSelected());
    }
}

TEST(LayersPanel, MovingRowsReordersTheProject) {
    // The list's own moves, as a drop makes them: `count` rows from `first` go before the
    // row that was at `before`; down, up, to the end, and two rows at once.
    const struct {
        int first, count, before;
        QStringList expected;
    } cases[] = {
        {0, 1, 2, {"L2", "L1", "L3", "L4"}},
        {3, 1, 0, {"L4", "L1", "L2", "L3"}},
        {1, 1, 4, {"L1", "L3", "L4", "L2"}},
        {1, 2, 4, {"L1", "L4", "L2", "L3"}},
    };
    for (const auto& c : cases) {
        Panel f(4);
        const QUuid selected = f.project->layers()[static_cast<std::size_t>(c.first)]->id();
        f.project->setSelectedID(selected);
        settle();
        ASSERT_TRUE(f.panel->list()->model()->moveRows(QModelIndex(), c.first, c.count, QModelIndex(), c.before));
        settle();
        EXPECT_EQ(names(*f.project), c.expected) << c.first << " " << c.before;
        EXPECT_EQ(rowNames(*f.panel), c.expected) << c.first << " " << c.before;
        EXPECT_EQ(f.project->selectedID(), selected) << "the moved layer stays selected";
    }
}

TEST(LayersPanel, TheEyeTogglesVisibilityAndTheSwatchShowsBaseColourA) {
    Panel f(2);
    LayerModel& second = *f.project->layers()[1];
    second.setColorA({1, 0, 0, 1});
    settle();
    const QRect row = f.panel->list()->visualItemRect(f.panel->list()->item(1));
    const QPoint eye = LayersPanel::eyeRect(row).center();
    QTest::mouseClick(f.panel->list()->viewport(), Qt::LeftButton, {}, eye);
    settle();
    EXPECT_FALSE(second.visible());
    EXPECT_EQ(f.project->selectedID(), f.project->layers()[0]->id()) << "the eye does not select";
    QTest::mouseClick(f.panel->list()->viewport(), Qt::LeftButton, {}, eye);
    settle();
    EXPECT_TRUE(second.visible());

    // The swatch sits 8 pt after the eye: probe its centre in the grabbed list.
    const QPoint swatch(LayersPanel::eyeRect(row).right() + 1 + 8 + 6, row.center().y() + 1);
    const QColor c = pixelAt(*f.panel->list()->viewport(), swatch);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 40);

    // Animated colour A: the swatch keeps the base colour while the playhead moves.
    Keyframe blueAt0{QUuid::createUuid(), 0, 0, Ease::linear, RGBA{0, 0, 1, 1}, std::nullopt};
    Keyframe blueAt5{QUuid::createUuid(), 5, 0, Ease::linear, RGBA{0, 0, 1, 1}, std::nullopt};
    second.setTrack(Param::colorA, {blueAt0, blueAt5});
    f.project->setTime(3);
    settle();
    EXPECT_GT(pixelAt(*f.panel->list()->viewport(), swatch).red(), 200);
}

// The eye by keys alone: Down chooses the row, Return or Enter presses its eye, and the
// row shows the hidden layer's eye; with a modifier held the key is not the eye's.
TEST(LayersPanel, ReturnOrEnterOnTheFocusedListPressesTheSelectedRowsEye) {
    Panel f(3);
    QListWidget* list = f.panel->list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    settle();
    ASSERT_EQ(f.project->selectedID(), f.project->layers()[1]->id());
    LayerModel& second = *f.project->layers()[1];
    const QRect eye = LayersPanel::eyeRect(list->visualItemRect(list->item(1)));
    const QImage shown = list->viewport()->grab(eye).toImage();

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool visibleAfter;
    };
    const Press presses[] = {
        {Qt::Key_Return, Qt::NoModifier, false},
        {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_Return, Qt::ControlModifier, true},
        {Qt::Key_Enter, Qt::NoModifier, false},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(QTest::toString(QKeySequence(p.key | p.modifiers)));
        QTest::keyClick(list, p.key, p.modifiers);
        settle();
        EXPECT_EQ(second.visible(), p.visibleAfter);
        EXPECT_EQ(list->viewport()->grab(eye).toImage() == shown, p.visibleAfter) << "the row's eye shows it";
    }
    EXPECT_TRUE(f.project->layers()[0]->visible());
    EXPECT_TRUE(f.project->layers()[2]->visible());
    EXPECT_EQ(f.project->selectedID(), second.id()) << "the key leaves the selection";
}

// The selected layer moves by keys on the focused list: Ctrl+Down one place down, Ctrl+Up
// one up, each its own undo step even when pressed at once after another; at either end
// nothing moves, and the row and the selection go with the layer.
TEST(LayersPanel, CtrlUpAndDownMoveTheSelectedLayerOneUndoStepEach) {
    Panel f(3);
    History& history = History::of(*f.project);
    history.resetHistory();
    QListWidget* list = f.panel->list();
    list->setFocus();
    f.project->setSelectedID(f.project->layers()[0]->id());
    settle();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList order;
    } presses[] = {
        {Qt::Key_Down, Qt::ControlModifier, {"L2", "L1", "L3"}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::KeypadModifier, {"L2", "L3", "L1"}},
        {Qt::Key_Down, Qt::ControlModifier, {"L2", "L3", "L1"}}, // at the end
        {Qt::Key_Up, Qt::ControlModifier, {"L2", "L1", "L3"}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(QTest::toString(QKeySequence(p.key | p.modifiers)));
        QTest::keyClick(list, p.key, p.modifiers);
        EXPECT_EQ(names(*f.project), p.order);
        EXPECT_EQ(f.project->selectedLayer()->name(), "L1");
        settle();
        EXPECT_EQ(rowNames(*f.panel), p.order);
        EXPECT_EQ(list->currentItem()->text(), "L1");
        EXPECT_TRUE(list->currentItem()->isSelected());
    }
    // Three moves, three steps.
    const QStringList back[] = {{"L2", "L3", "L1"}, {"L2", "L1", "L3"}, {"L1", "L2", "L3"}};
    for (const QStringList& order : back) {
        ASSERT_TRUE(f.project->canUndo());
        history.undo();
        EXPECT_EQ(names(*f.project), order);
    }
    EXPECT_FALSE(f.project->canUndo());
}

// A row's menu, by the Menu key on the list (the selected row's) or a right click (the
// row under the pointer): "Move Up" and "Move Down", disabled where the layer cannot go.
TEST(LayersPanel, TheRowsMenuMovesTheLayer) {
    Panel f(3);
    QListWidget* list = f.panel->list();
    list->setFocus();
    f.project->setSelectedID(f.project->layers()[2]->id());
    settle();
    const auto openMenu = [&](bool byKey) -> QMenu* {
        if (byKey) {
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), list->mapToGlobal(QPoint(4, 4)));
            QCoreApplication::sendEvent(list, &menuKey);
        } else {
            const QPoint at = list->visualItemRect(list->item(1)).center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(list->viewport(), &click);
        }
        QMenu* menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000));
        return menu;
    };
    const auto texts = [](const QMenu& menu) {
        QStringList out;
        for (const QAction* a : menu.actions()) out << a->iconText() + (a->isEnabled() ? "" : " (off)");
        return out;
    };
    QMenu* menu = openMenu(true);
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(*menu), (QStringList{"Move Up", "Move Down (off)"})) << "the last row's";
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    EXPECT_EQ(names(*f.project), (QStringList{"L1", "L3", "L2"}));

    menu = openMenu(false);
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(*menu), (QStringList{"Move Up", "Move Down"})) << "the row under the pointer: L3";
    menu->actions().at(0)->trigger();
    menu->close();
    settle();
    EXPECT_EQ(names(*f.project), (QStringList{"L3", "L1", "L2"}));
    EXPECT_EQ(f.project->selectedLayer()->name(), "L3");
}

TEST(LayersPanel, StaysBoundAfterUndoAndAfterOpeningAFile) {
    Panel f(2);
    History& history = History::of(*f.project);
    history.resetHistory();
    f.project->layers()[0]->setName("Renamed");
    history.housekeeping(false);
    settle();
    EXPECT_EQ(rowNames(*f.panel), (QStringList{"Renamed", "L2"}));
    history.undo();
    settle();
    EXPECT_EQ(rowNames(*f.panel), (QStringList{"L1", "L2"}));
    // The new layer objects are followed: a rename after undo shows.
    f.project->layers()[1]->setName("After undo");
    settle();
    EXPECT_EQ(rowNames(*f.panel), (QStringList{"L1", "After undo"}));

    auto other = projectWithLayers(3);
    other->layers()[2]->setName("From file");
    const QString path = QString::fromStdString((orvaneTestRoot() / "layers-panel.orvane").string());
    ASSERT_TRUE(writeProject(*other, path));
    ASSERT_TRUE(readProject(*f.project, path));
    settle();
    EXPECT_EQ(rowNames(*f.panel), (QStringList{"L1", "L2", "From file"}));
    f.project->layers()[2]->setVisible(false);
    settle();
    QTest::mouseClick(f.panel->list()->viewport(), Qt::LeftButton, {},
                      LayersPanel::eyeRect(f.panel->list()->visualItemRect(f.panel->list()->item(2))).center());
    settle();
    EXPECT_TRUE(f.project->layers()[2]->visible());
}

// A name cut to its row shows whole in the row's tooltip, as plain text; a name that fits
// has none.
TEST(LayersPanel, ACutNameShowsWholeInItsTooltip) {
    Panel f(2);
    const QString longName = QStringLiteral("<b>A layer</b> whose name runs on far past the width of the list");
    f.project->layers()[1]->setName(longName);
    settle();
    QWidget* viewport = f.panel->list()->viewport();
    const auto tipAt = [&](int row) {
        QToolTip::hideText(); // it fades: wait until it is gone
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QPoint at = f.panel->list()->visualItemRect(f.panel->list()->item(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), QString());
    EXPECT_EQ(tipAt(1), Qt::convertFromPlainText(longName, Qt::WhiteSpaceNormal));
    f.project->layers()[1]->setName(QStringLiteral("Short"));
    settle();
    EXPECT_EQ(tipAt(1), QString());
    QToolTip::hideText();
}

// A name of tens of megabytes from a file shows its start on one line, cut at its end
// within the row; its tooltip shows a bounded part; and the project keeps it whole.
TEST(LayersPanel, ANameOfMegabytesShowsItsStartCutAndItsTooltipIsBounded) {
    Panel f(2);
    const test::QtWarnings warnings;
    const QString name = test::nameOfMegabytes(QStringLiteral("Spiral "));
    f.project->layers()[1]->setName(name);
    settle();
    QWidget* viewport = f.panel->list()->viewport();
    const QStringList painted = test::paintedTexts(*viewport);
    ASSERT_EQ(painted.size(), 2) << painted.join(" | ").left(200).toStdString();
    EXPECT_EQ(painted[0], QStringLiteral("L1"));
    const QString shown = painted[1];
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Spiral n"))) << shown.left(40).toStdString();
    EXPECT_TRUE(shown.endsWith(u'\u2026'));
    const QRect row = f.panel->list()->visualItemRect(f.panel->list()->item(1));
    EXPECT_LE(QFontMetricsF(f.panel->list()->font()).horizontalAdvance(shown), LayersPanel::nameRect(row).width());

    const QPoint at = row.center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_LT(QToolTip::text().size(), 600);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Spiral n")));
    QToolTip::hideText();

    EXPECT_EQ(f.project->layers()[1]->name().size(), name.size());
    EXPECT_EQ(warnings.seen(), QStringList());
}
