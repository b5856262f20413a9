// Opening a project file in the window: the file is read on a thread of its own while the
// window answers and says which file it opens; the file becomes the project as File, Open
// always made it, or says why it did not open in the same words; a later open or a new
// project wins over a file still being read; an edit made meanwhile is asked about first;
// what was read waits while a dialog is open; and quitting does not wait for the read
// beyond its bound. The reads are held through the file-fault table, as a disk or a share
// that stopped answering would hold them, so each check runs while the read provably does.
#include "app/Shell.h"
#include "app/WindowRun.h"

#include "FileBytes.h"
#include "FileFaultTable.h"
#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/ProjectOpening.h"
#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/MainWindow.h"
#include "editor/MenuBuilder.h"
#include "editor/OpeningNotice.h"
#include "model/ProjectModel.h"
#include "sound/SoundWorkers.h"
#include "timeline/KeyLabelView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace orvane;

namespace {

class Opening : public ::testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(orvaneTestRoot().string());
        faults.useHere();
        window = makeMainWindow(project, panels);
        window->resize(1320, 900);
        window->show();
        openFilesInBackground(project);
        History::of(project).startHousekeeping();
    }

    void TearDown() override {
        faults.clear();
        // No read of this test outlives it.
        EXPECT_TRUE(QTest::qWaitFor([] { return !anyWorkerRunning(); }, 120000));
    }

    // A project file `name` of `layers` layers; the first one's name is `nameChars` long
    // when that is not 0, else `first`.
    QString writeProjectFile(const QString& name, std::size_t layers, qsizetype nameChars = 0,
                             const QString& first = QStringLiteral("First")) {
        ProjectModel source;
        std::vector<LayerPtr> list;
        for (std::size_t i = 0; i < layers; ++i) {
            auto l = std::make_shared<LayerModel>(QUuid::createUuid());
            l->setName(QStringLiteral("Layer %1").arg(i + 1));
            list.push_back(std::move(l));
        }
        list.front()->setName(nameChars > 0 ? QString(nameChars, QLatin1Char('n')) : first);
        source.setLayers(list);
        const QString path = root + "/" + name;
        QString error;
        EXPECT_TRUE(writeProject(source, path, &error)) << error.toStdString();
        return path;
    }

    QString writeBytes(const QString& name, const QByteArray& bytes) { return writeFileBytes(root + "/" + name, bytes); }

    // File, Open of `path`, as the user does it: the panel gives the file.
    void open(const QString& path) {
        panels.openPaths.push_back(path);
        ProjectFiles::open(project, panels);
    }

    const std::optional<QString>& opening() { return ProjectOpening::of(project).opening(); }

    // Once every read has ended and what it handed over has been through the event loop.
    bool readsEnded() {
        if (!QTest::qWaitFor([] { return !anyWorkerRunning(); }, 120000)) return false;
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        return QTest::qWaitFor([&] { return turned; }, 5000);
    }

    QString firstName() const { return project.layers().empty() ? QString() : project.layers().front()->name(); }

    QString root;
    FileFaultTable faults{QString::fromStdString(orvaneTestRoot().string()) + "/faults"};
    ProjectModel project;
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// A project at the file format's limits, a name of 100 MB or 10,000 layers: while it is
// read the window runs its timers, answers a change of its size and says which file it
// opens; then it is the project, as File, Open made it.
TEST_F(Opening, WhileAProjectAtTheLimitsIsReadTheWindowAnswersAndSaysWhatItOpens) {
    struct Case {
        const char* what;
        std::size_t layers;
        qsizetype nameChars;
    } const cases[] = {
        {"a name of 100 MB", 1, qsizetype{100} << 20},
        {"10,000 layers", 10'000, 0},
    };
    int size = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = writeProjectFile(QStringLiteral("Limits %1.orvane").arg(size), c.layers, c.nameChars);
        faults.hold(path);
        open(path);
        ASSERT_EQ(opening(), path);
        EXPECT_TRUE(window->openingNotice()->isVisible());
        EXPECT_EQ(window->openingNotice()->label()->text(),
                  QStringLiteral("Opening \u201CLimits %1.orvane\u201D\u2026").arg(size));

        bool fired = false;
        QTimer::singleShot(0, window.get(), [&] { fired = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 10000)) << "a timer did not run while the file was read";
        const QSize newSize(1400 + 20 * size++, 920);
        window->resize(newSize);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->size() == newSize; }, 10000));
        EXPECT_EQ(opening(), path) << "the read ended before the window's checks";
        EXPECT_NE(project.fileURL(), path);

        faults.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return project.fileURL() == path; }, 120000));
        EXPECT_FALSE(opening());
        EXPECT_FALSE(window->openingNotice()->isVisible());
        ASSERT_EQ(project.layers().size(), c.layers);
        EXPECT_EQ(firstName().size(), c.nameChars > 0 ? c.nameChars : 5);
        EXPECT_FALSE(project.dirty());
        EXPECT_FALSE(project.canUndo());
        EXPECT_EQ(project.time(), project.duration());
        EXPECT_FALSE(project.exportError());
        EXPECT_TRUE(History::of(project).committed() == encodeProject(snapshotProject(project)));
    }
}

// A later open, or a new project, wins over a file still being read: what that read
// gives is never applied.
TEST_F(Opening, ALaterOpenOrANewProjectWinsOverAFileStillBeingRead) {
    const QString first = writeProjectFile(QStringLiteral("First.orvane"), 2, 0, QStringLiteral("From the first"));
    const QString second = writeProjectFile(QStringLiteral("Second.orvane"), 3, 0, QStringLiteral("From the second"));
    faults.hold(first);
    open(first);
    ASSERT_EQ(opening(), first);
    open(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return project.fileURL() == second; }, 20000));
    EXPECT_FALSE(opening());
    faults.clear();
    ASSERT_TRUE(readsEnded());
    EXPECT_EQ(project.fileURL(), second);
    EXPECT_EQ(firstName(), QStringLiteral("From the second"));

    faults.hold(first);
    open(first);
    ASSERT_EQ(opening(), first);
    newProject(project);
    EXPECT_FALSE(opening());
    EXPECT_FALSE(window->openingNotice()->isVisible());
    faults.clear();
    ASSERT_TRUE(readsEnded());
    EXPECT_FALSE(project.fileURL());
    EXPECT_EQ(project.layers().size(), 1u);
}

// A file that does not open says why in the very words it did when it was read at once,
// and the project stays as it was.
TEST_F(Opening, AFileThatDoesNotOpenSaysWhyAsBefore) {
    const QString files[] = {
        writeBytes(QStringLiteral("Broken.orvane"), "{ not a project"),
        writeBytes(QStringLiteral("Empty.orvane"), ""),
        writeBytes(QStringLiteral("Wrong.orvane"), R"({"version": 2, "duration": "long"})"),
        root + "/Missing.orvane",
    };
    project.layers().front()->setName(QStringLiteral("Kept"));
    History::of(project).housekeeping(false);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        ProjectModel atOnce;
        ASSERT_FALSE(readProject(atOnce, path, &error));
        panels.choices = {SaveChoice::dontSave};
        faults.hold(path);
        open(path);
        ASSERT_EQ(opening(), path);
        faults.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return project.exportError().has_value(); }, 20000));
        EXPECT_EQ(project.exportError(), couldNotOpenText(path, error));
        EXPECT_EQ(firstName(), QStringLiteral("Kept"));
        EXPECT_FALSE(project.fileURL());
        EXPECT_FALSE(opening());
        project.setExportError(std::nullopt);
    }
}

// The prompt was answered about the project as it was: an edit made while the file is
// read is asked about again before anything replaces it. Cancel keeps the edit and drops
// the file; Don't Save lets the file in.
TEST_F(Opening, AnEditMadeWhileTheFileIsReadIsAskedAboutFirst) {
    const QString path = writeProjectFile(QStringLiteral("Other.orvane"), 2, 0, QStringLiteral("From the file"));
    for (const SaveChoice choice : {SaveChoice::cancel, SaveChoice::dontSave}) {
        SCOPED_TRACE(choice == SaveChoice::cancel ? "Cancel" : "Don't Save");
        panels.promptedNames.clear();
        panels.choices = {choice};
        faults.hold(path);
        open(path);
        ASSERT_EQ(opening(), path);
        EXPECT_TRUE(panels.promptedNames.empty()) << "a clean project is not asked about before";
        project.layers().front()->setName(QStringLiteral("Edited meanwhile"));
        faults.clear();
        ASSERT_TRUE(readsEnded());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opening(); }, 20000));
        EXPECT_EQ(panels.promptedNames.size(), 1u);
        if (choice == SaveChoice::cancel) {
            EXPECT_EQ(firstName(), QStringLiteral("Edited meanwhile"));
            EXPECT_FALSE(project.fileURL());
        } else {
            EXPECT_EQ(firstName(), QStringLiteral("From the file"));
            EXPECT_EQ(project.fileURL(), path);
        }
        newProject(project);
    }

    // Nothing edited: nothing asked.
    panels.promptedNames.clear();
    faults.hold(path);
    open(path);
    faults.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return project.fileURL() == path; }, 20000));
    EXPECT_TRUE(panels.promptedNames.empty());
}

// What was read waits while a dialog is open (it may be asking about the project it would
// replace), and becomes the project once the dialog is closed.
TEST_F(Opening, WhatWasReadWaitsWhileADialogIsOpen) {
    const QString path = writeProjectFile(QStringLiteral("Later.orvane"), 2, 0, QStringLiteral("From the file"));
    QDialog dialog(window.get());
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &dialog; }, 5000));
    open(path);
    ASSERT_TRUE(readsEnded());
    EXPECT_EQ(opening(), path);
    EXPECT_NE(project.fileURL(), path);
    EXPECT_TRUE(window->openingNotice()->isVisible());
    dialog.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return project.fileURL() == path; }, 20000));
    EXPECT_EQ(firstName(), QStringLiteral("From the file"));
}

// Quitting while a file is read (held for longer than any wait here) waits for the read no
// longer than its bound, gives the file up, and leaves the project as it was.
TEST_F(Opening, QuittingWhileAFileIsReadWaitsNoLongerThanItsBound) {
    const QString path = writeProjectFile(QStringLiteral("Held.orvane"), 2, 0, QStringLiteral("From the file"));
    const std::vector<LayerPtr> before = project.layers();
    ASSERT_FALSE(before.empty());
    const QString beforeName = firstName();
    faults.hold(path, 600);
    open(path);
    ASSERT_EQ(opening(), path);
    EXPECT_FALSE(shutDown(project, std::chrono::milliseconds(200))) << "the held read was not running";
    EXPECT_FALSE(opening());
    faults.clear();
    ASSERT_TRUE(readsEnded());
    EXPECT_FALSE(project.fileURL());
    // The very layers it had, not the file's.
    EXPECT_EQ(project.layers(), before);
    EXPECT_EQ(firstName(), beforeName);
    EXPECT_NE(firstName(), QStringLiteral("From the file"));
}

// What was read waits as well while a menu or another popup is open or a mouse button is
// held (a drag), and becomes the project once it closes or is let go: the rows and cards
// of the new project are never made under the user's hand. A timeline row's own menu,
// open as the read ends and its event loop running, closes whole, and the window goes on.
TEST_F(Opening, WhatWasReadWaitsWhileAMenuIsOpenOrAButtonIsHeld) {
    // A project whose first layer is animated, so that its key rows show once it is chosen.
    const auto animated = [&](const QString& name, const QString& first) {
        ProjectModel source;
        source.layers()[0]->setName(first);
        source.layers()[0]->addKey(Param::rotation, 1);
        source.layers()[0]->addKey(Param::rotation, 2);
        const QString path = root + "/" + name;
        QString error;
        EXPECT_TRUE(writeProject(source, path, &error)) << error.toStdString();
        return path;
    };
    const QString start = animated(QStringLiteral("Start.orvane"), QStringLiteral("Start"));
    open(start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return project.fileURL() == start; }, 20000));

    // `read` opens the file; `held` looks at the window once the read has ended and what
    // it gave has been through the event loop that runs meanwhile.
    using Step = std::function<void()>;
    struct Case {
        const char* what;
        std::function<void(const Step& read, const Step& held)> holding;
    };
    const auto whileBlocked = [&](const Step& read, const Step& held) {
        read();
        ASSERT_TRUE(readsEnded());
        held();
    };
    const Case cases[] = {
        {"a timeline row's menu",
         [&](const Step& read, const Step& held) {
             project.setSelectedID(project.layers()[0]->id());
             KeyLabelView* label = nullptr;
             ASSERT_TRUE(QTest::qWaitFor([&] { return (label = window->findChild<KeyLabelView*>()) != nullptr; }, 5000));
             // Everything below runs in the menu's own event loop, as the read's end does
             // in the program: the read, a few of its turns once it has ended, the look.
             bool opened = false;
             QTimer poll;
             int turnsAfter = 0;
             QObject::connect(&poll, &QTimer::timeout, [&] {
                 if (anyWorkerRunning() || ++turnsAfter < 10) return;
                 poll.stop();
                 held();
                 if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
             });
             QTimer::singleShot(0, [&] {
                 opened = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
                 read();
                 poll.start(0);
             });
             QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(40, 10), label->mapToGlobal(QPoint(40, 10)));
             QApplication::sendEvent(label, &menuEvent);
             EXPECT_TRUE(opened);
             EXPECT_FALSE(poll.isActive());
         }},
        {"a popup",
         [&](const Step& read, const Step& held) {
             popUpMenu(window.get(), {MenuItem::button(QStringLiteral("Item"), [] {})}, window->mapToGlobal(QPoint(400, 300)));
             ASSERT_TRUE(QApplication::activePopupWidget());
             whileBlocked(read, held);
             QApplication::activePopupWidget()->close();
         }},
        {"a held button",
         [&](const Step& read, const Step& held) {
             // On the grey beside the canvas, which does nothing with a press.
             QWidget* column = window->content()->canvasColumn();
             const QPoint grey = column->mapTo(window.get(), QPoint(4, 4));
             QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, grey);
             ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::LeftButton);
             whileBlocked(read, held);
             QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, grey);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Later %1").arg(++n);
        const QString path = animated(name + ".orvane", name);
        c.holding([&] { open(path); },
                  [&] {
                      EXPECT_EQ(opening(), path);
                      EXPECT_NE(project.fileURL(), path);
                      EXPECT_NE(firstName(), name);
                      EXPECT_TRUE(window->openingNotice()->isVisible());
                  });
        EXPECT_TRUE(QTest::qWaitFor([&] { return project.fileURL() == path; }, 20000));
        EXPECT_EQ(firstName(), name);
        EXPECT_FALSE(QApplication::activePopupWidget());
    }
}
