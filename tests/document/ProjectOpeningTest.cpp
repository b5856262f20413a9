// A project file read on a thread of its own: what it gives becomes the project through the
// event loop, the latest request wins, a read given up (a later read, New, the project
// going) hands nothing over and ends soon, even in the middle of a large file. The reads
// are held through the file-fault table, as a disk that stopped answering holds them, so
// each check runs while the read provably does.
#include "DocTestUtil.h"
#include "FileFaultTable.h"

#include "document/Document.h"
#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "document/ProjectOpening.h"
#include "document/Snapshot.h"
#include "sound/SoundWorkers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace orvane;
using namespace orvane::testing;

namespace {

class ProjectOpeningTest : public ::testing::Test {
protected:
    void SetUp() override {
        faults.useHere();
        ProjectOpening::of(*project).setInBackground(true);
    }
    void TearDown() override {
        faults.clear();
        EXPECT_TRUE(QTest::qWaitFor([] { return !anyWorkerRunning(); }, 60000)) << "a read outlived its test";
    }

    // A project file whose first layer is named `first`, with `layers` layers.
    QString projectFile(const QString& name, const QString& first, int layers = 2) {
        ProjectModel source;
        std::vector<LayerPtr> list;
        for (int i = 0; i < layers; ++i) list.push_back(std::make_shared<LayerModel>(QUuid::createUuid()));
        list.front()->setName(first);
        source.setLayers(list);
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(writeProject(source, path, &error)) << error.toStdString();
        return path;
    }

    void open(const QString& path) { ProjectFiles::openFile(*project, panels, path); }
    const std::optional<QString>& opening() { return ProjectOpening::of(*project).opening(); }
    QString firstName() const { return project->layers().front()->name(); }

    // Once every read has ended and what it handed over has been through the event loop.
    bool readsEnded() {
        if (!QTest::qWaitFor([] { return !anyWorkerRunning(); }, 60000)) return false;
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        return QTest::qWaitFor([&] { return turned; }, 5000);
    }

    QTemporaryDir dir;
    FileFaultTable faults{dir.filePath("faults")};
    std::unique_ptr<ProjectModel> project = ProjectModel::demo();
    ScriptedFilePanels panels;
};

} // namespace

TEST_F(ProjectOpeningTest, WhatTheReadGivesBecomesTheProjectThroughTheEventLoop) {
    const QString path = projectFile("A.orvane", "From A", 3);
    faults.hold(path);
    open(path);
    EXPECT_EQ(opening(), path);
    EXPECT_NE(project->fileURL(), path) << "applied before the read was let go";
    faults.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->fileURL() == path; }, 60000));
    EXPECT_FALSE(opening());
    EXPECT_EQ(project->layers().size(), 3u);
    EXPECT_EQ(firstName(), QStringLiteral("From A"));
    EXPECT_FALSE(project->dirty());
    EXPECT_FALSE(project->exportError());
}

// Whichever way the held read is given up, nothing of it reaches the project, and the
// thread ends once let go.
TEST_F(ProjectOpeningTest, AReadGivenUpHandsNothingOver) {
    const QString held = projectFile("Held.orvane", "From the held file");
    const QString later = projectFile("Later.orvane", "From the later file");
    const struct Case {
        const char* how;
        std::function<void()> giveUp;
        QString wantedFile; // the project's file after it, empty for none
    } cases[] = {
        {"a later open", [&] { open(later); }, later},
        {"a new project", [&] { newProject(*project); }, QString()},
        {"a read at once", [&] { ASSERT_TRUE(readProject(*project, later)); }, later},
        {"cancel", [&] { ProjectOpening::of(*project).cancel(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        newProject(*project);
        faults.hold(held);
        open(held);
        ASSERT_EQ(opening(), held);
        c.giveUp();
        faults.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opening(); }, 60000));
        ASSERT_TRUE(readsEnded());
        EXPECT_EQ(project->fileURL().value_or(QString()), c.wantedFile);
        EXPECT_NE(firstName(), QStringLiteral("From the held file"));
    }
}

// The project going (the window closing) gives its read up: the read's thread ends on its
// own and hands nothing to what is gone.
TEST_F(ProjectOpeningTest, TheProjectGoingGivesItsReadUp) {
    const QString held = projectFile("Held.orvane", "From the held file");
    faults.hold(held);
    open(held);
    ASSERT_EQ(opening(), held);
    project.reset();
    faults.clear();
    EXPECT_TRUE(readsEnded());
}

// A read once given up goes no further (it looks between pieces of the file and entries of
// its text) and says why it ended.
TEST_F(ProjectOpeningTest, AReadGivenUpEndsWithItsReason) {
    const QString path = projectFile("Many.orvane", "First", 2000);
    std::atomic<bool> cancel{true};
    const auto read = readProjectFileText(path, projectTextLimit(), &cancel);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.error, "the read was given up");
    cancel = false;
    EXPECT_TRUE(readProjectFileText(path, projectTextLimit(), &cancel).ok());
}
