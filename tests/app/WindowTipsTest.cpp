// The editor window's help tips: every button it shows without words says in a tip what
// it does, in each of the bottom panel's editors; a layer's eye says what a click on it
// does; the "−" that cannot delete the only layer says why.
#include "app/CommandLine.h"
#include "app/Menus.h"
#include "app/Shell.h"
#include "app/Updater.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "editor/Icons.h"
#include "editor/Inspector.h"
#include "editor/LayersPanel.h"
#include "editor/Prefs.h"
#include "editor/SideColumn.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <string>

using namespace orvane;

namespace {

// Runs six passes because handling one event can post more. processEvents returns once nothing is
// pending, so this does not wait for timers that are not yet due.
void settleEvents() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// Names a widget for a failure message: its class, then the nearest ancestor below the window
// whose class is in the orvane namespace. A plain tool button in the layers panel reads
// "QToolButton in orvane::LayersPanel"; with no such ancestor the class stands alone.
std::string nameOf(const QWidget* w) {
    std::string name = w->metaObject()->className();
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (std::string(p->metaObject()->className()).starts_with("orvane::")) return name + " in " + p->metaObject()->className();
    return name;
}

// The tip a pointer resting at `at` on `w` brings up, or nothing.
QString tipAt(QWidget* w, QPoint at) {
    QToolTip::hideText();
    // The event is sent straight to the widget, so its handler has run when sendEvent returns and
    // no hover delay has to pass.
    QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The window is declared last, so it is destroyed before the project, panels and updater it was
// built with.
struct TipsWindow {
    std::unique_ptr<ProjectModel> project = demoProjectWithFlags(Args(std::vector<std::string>{"orvane"}));
    ScriptedFilePanels panels;
    Updater updater; // never asked to check here
    std::unique_ptr<MainWindow> window;

    TipsWindow() {
        // The theme and icons belong to the whole process, so the static runs this once, however
        // many tests build a TipsWindow.
        static const bool themed = [] {
            theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
            icons::init();
            return true;
        }();
        (void)themed;
        // The preferences are shared by the process. They are set before the window is built, so
        // each test starts on the Layer tab whatever an earlier one left.
        Prefs::shared().setMemoryOnly(true);
        Prefs::shared().setOverlay(QStringLiteral("sideTab"), QStringLiteral("layer"));
        window = makeMainWindow(*project, panels);
        installMenus(*window, *project, panels, updater);
        window->resize(1320, 900);
    }
};

} // namespace

TEST(WindowTips, EveryButtonWithoutWordsSaysWhatItDoes) {
    TipsWindow t;
    ProjectModel& p = *t.project;
    LayerModel& layer = *p.selectedLayer();
    // The first key's id is kept for the curves round, which selects that key.
    const QUuid key = layer.addKey(Param::scale, 0);
    layer.addKey(Param::scale, 2);
    t.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.window.get()));
    for (const PanelMode mode : {PanelMode::timeline, PanelMode::curves, PanelMode::audio, PanelMode::timeline}) {
        // The Layer tab, then, the last time round, Canvas & Look.
        if (mode == PanelMode::timeline && p.panelMode() == PanelMode::audio)
            t.window->content()->sideColumn()->canvasTab()->click();
        // Set only after the check above, which reads the editor the round before left: audio
        // comes just ahead of the second timeline.
        p.setPanelMode(mode);
        if (mode == PanelMode::curves) p.setSelectedKey(KeyRef{layer.id(), Param::scale, key});
        if (mode == PanelMode::audio && !p.links().empty()) p.setSelectedLinkID(p.links().front().id);
        settleEvents();
        int seen = 0;
        for (QAbstractButton* b : t.window->findChildren<QAbstractButton*>()) {
            // isVisibleTo leaves out buttons on hidden pages; a text of blanks alone counts as no
            // words.
            if (!b->isVisibleTo(t.window.get()) || !b->text().trimmed().isEmpty()) continue;
            ++seen;
            EXPECT_FALSE(b->toolTip().isEmpty()) << nameOf(b) << " shows no words and no tip, in editor " << int(mode);
        }
        // Without this the test would pass if the search found no buttons; each editor must show
        // at least three.
        EXPECT_GT(seen, 2) << "editor " << int(mode);
    }
    // Buttons with words that still say more.
    EXPECT_FALSE(t.window->exportButton()->toolTip().isEmpty());
    auto* inspector = t.window->findChild<Inspector*>();
    ASSERT_TRUE(inspector);
    EXPECT_FALSE(inspector->randomButton()->toolTip().isEmpty());
}

TEST(WindowTips, TheEyeSaysWhatAClickDoesAndTheDisabledMinusSaysWhy) {
    TipsWindow t;
    ProjectModel& p = *t.project;
    t.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.window.get()));
    settleEvents();
    LayersPanel* layers = t.window->content()->layersPanel();
    QListWidget* list = layers->list();
    // The item's rectangle is in viewport coordinates, so the tip event goes to the viewport and
    // not to the list.
    const QPoint eye = LayersPanel::eyeRect(list->visualItemRect(list->item(0))).center();
    EXPECT_EQ(tipAt(list->viewport(), eye), QStringLiteral("Hide this layer"));
    p.layers().front()->setVisible(false);
    settleEvents();
    EXPECT_EQ(tipAt(list->viewport(), eye), QStringLiteral("Show this layer"));

    // With one layer left the "−" is disabled and says why.
    while (p.layers().size() > 1) {
        // removeSelected acts on the selection, so the last layer is selected anew each round;
        // three layers take two rounds.
        p.setSelectedID(p.layers().back()->id());
        p.removeSelected();
    }
    settleEvents();
    QToolButton* minus = layers->removeButton();
    ASSERT_FALSE(minus->isEnabled());
    // Qt holds back mouse and key events from a disabled widget but still delivers tip events, so
    // the button can answer.
    const QString why = tipAt(minus, minus->rect().center());
    EXPECT_TRUE(why.contains(QStringLiteral("at least one"))) << why.toStdString();
    p.addLayer();
    settleEvents();
    ASSERT_TRUE(minus->isEnabled());
    EXPECT_EQ(tipAt(minus, minus->rect().center()), QStringLiteral("Delete the selected layer"));
}
