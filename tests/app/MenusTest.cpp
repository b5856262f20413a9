// The menu bar's items, their enabled states and actions, and files handed to the
// windowed program.
#include "app/HandOver.h"
#include "app/Menus.h"
#include "app/Updater.h"
#include "app/WindowRun.h"

#include "TestApp.h"
#include "document/History.h"
#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace orvane;

namespace {

// Each test gets a fresh project and a bare window with the menus installed on it, finds an item
// by the text the user sees, triggers it and then looks at the project or at the item itself. The
// window is declared after the project and the panels, so it is destroyed before them.
struct Menus : ::testing::Test {
    ProjectModel project;
    ScriptedFilePanels panels;
    QMainWindow window;
    Updater updater; // never asked to check here
    void SetUp() override { installMenus(window, project, panels, updater); }

    // The menu's title is compared without its '&' mnemonic, the item's text exactly as it stands.
    // Gives null when nothing matches, including an item whose text has changed since.
    QAction* find(const QString& menu, const QString& text) {
        for (QAction* m : window.menuBar()->actions())
            if (m->text().remove('&') == menu)
                for (QAction* a : m->menu()->actions())
                    if (a->text() == text) return a;
        return nullptr;
    }
};

QString tempPath(const char* name) { return QString::fromStdString((orvaneTestRoot() / name).string()); }

} // namespace

TEST_F(Menus, ZoomItemsStayWithinOneAndTwentyFour) {
    // Both starting values lie so near a limit that one step reaches it: 20 ends at 24 and 1.2 at
    // 1.
    project.setTimelineZoom(20);
    find("Timeline", "Zoom In")->trigger();
    EXPECT_EQ(project.timelineZoom(), 24);
    project.setTimelineZoom(1.2);
    find("Timeline", "Zoom Out")->trigger();
    EXPECT_EQ(project.timelineZoom(), 1);
    project.setTimelineZoom(5);
    find("Timeline", "Fit Timeline")->trigger();
    EXPECT_EQ(project.timelineZoom(), 1);
    EXPECT_EQ(find("Timeline", "Zoom In")->shortcut(), QKeySequence("Ctrl+="));
    EXPECT_EQ(find("Timeline", "Back to Start")->shortcut(), QKeySequence(Qt::Key_Home));
}

TEST_F(Menus, EnabledStatesFollowTheProject) {
    EXPECT_FALSE(find("Edit", "Undo")->isEnabled());
    EXPECT_FALSE(find("Edit", "Redo")->isEnabled());
    // The same action is kept throughout, so its state must change in place as markers come and
    // go.
    QAction* removeAll = find("Timeline", "Remove All Markers");
    EXPECT_FALSE(removeAll->isEnabled());
    find("Timeline", "Add Marker at Playhead")->trigger();
    EXPECT_TRUE(removeAll->isEnabled());
    removeAll->trigger();
    EXPECT_TRUE(project.markers().empty());
    EXPECT_FALSE(removeAll->isEnabled());

    History& history = History::of(project);
    // Drops what the marker steps above left in the history, so that the one undo below takes back
    // the frame rate alone: 12 returns to 30.
    history.resetHistory();
    project.setFPS(12);
    history.housekeeping(false);
    EXPECT_TRUE(find("Edit", "Undo")->isEnabled());
    find("Edit", "Undo")->trigger();
    EXPECT_EQ(project.fps(), 30);
    EXPECT_TRUE(find("Edit", "Redo")->isEnabled());
}

TEST_F(Menus, PlayItemNamesWhatItWillDo) {
    // Kept rather than found again: once triggered it reads "Pause", and a search for "Play" would
    // give null.
    QAction* play = find("Timeline", "Play");
    ASSERT_TRUE(play);
    play->trigger();
    EXPECT_TRUE(project.isPlaying());
    EXPECT_EQ(play->text(), "Pause");
    play->trigger();
    EXPECT_FALSE(project.isPlaying());
    EXPECT_EQ(play->text(), "Play");
}

TEST_F(Menus, HelpShowsOnlyTheDocumentsThatExist) {
    QMenu* help = nullptr;
    for (QAction* m : window.menuBar()->actions())
        if (m->text().remove('&') == "Help") help = m->menu();
    ASSERT_TRUE(help);
    // Separators are listed as "-", so the comparison covers the grouping and order as well as the
    // names.
    QStringList texts;
    for (QAction* a : help->actions()) texts << (a->isSeparator() ? "-" : a->text());
    // The build places the documents beside the executable; this test binary has none.
    EXPECT_EQ(texts, (QStringList{"-", QStringLiteral("Check for Updates\u2026"), "Orvane on orvane.app", "-",
                                  "About Orvane"}));
}

TEST(HandedFiles, TheFirstProjectFileOpensInAnyCase) {
    ProjectModel source;
    source.layers()[0]->setName("Handed");
    const QString path = tempPath("Handed.ORVANE");
    ASSERT_TRUE(writeProject(source, path));
    // A file that is no project stands before the project in both lists below, so taking simply
    // the first path would fail.
    QFile text(tempPath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();

    EXPECT_EQ(projectFileArguments({"orvane", tempPath("notes.txt").toStdString(), path.toStdString()}),
              HandedFiles{QFile::encodeName(path)});
    ProjectModel project;
    ScriptedFilePanels panels;
    openHandedOver(project, panels, {QFile::encodeName(tempPath("notes.txt")), QFile::encodeName(path)});
    ASSERT_EQ(project.layers().size(), source.layers().size());
    EXPECT_EQ(project.layers()[0]->name(), "Handed");
    EXPECT_EQ(project.fileURL(), path);

    // A file that cannot be read leaves the project opened before in place. Only the start of the
    // message is compared, up to where the reason follows.
    openHandedOver(project, panels, {QFile::encodeName(tempPath("missing.orvane"))});
    ASSERT_TRUE(project.exportError());
    EXPECT_TRUE(project.exportError()->startsWith("Could not open missing.orvane: "));
    EXPECT_EQ(project.layers()[0]->name(), "Handed");
}
