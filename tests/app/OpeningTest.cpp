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
#include "editor/MainWindow.h"
#include "editor/OpeningNotice.h"
#include "model/ProjectModel.h"
#include "sound/SoundWorkers.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <chrono>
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
