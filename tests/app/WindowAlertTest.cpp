// The window's one alert, as the user sees it: each command that fails shows its message
// in a box titled by what it is about ("Export" only for the exports), and a file named on
// the command line or handed over that does not open says why.
#include "app/HandOver.h"
#include "app/Shell.h"

#include "FileBytes.h"
#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "editor/ExportCommands.h"
#include "editor/MainWindow.h"
#include "model/ProjectModel.h"
#include "timeline/AddAudio.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include <functional>

using namespace orvane;

namespace {

class WindowAlert : public ::testing::Test {
protected:
    void SetUp() override {
        root = QString::fromStdString(orvaneTestRoot().string());
        window = makeMainWindow(project, panels);
        window->show();
    }

    QString write(const QString& name, const QByteArray& bytes) { return writeFileBytes(root + "/" + name, bytes); }

    // The alert once it shows: its title and its text; empty when none comes up.
    std::pair<QString, QString> shownAlert() {
        if (!QTest::qWaitFor([&] { return window->alert() && window->alert()->isVisible(); }, 5000)) return {};
        return {window->alert()->windowTitle(), window->alert()->text()};
    }

    void closeAlert() {
        if (window->alert()) window->alert()->button(QMessageBox::Ok)->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !project.exportError(); }, 2000));
    }

    QString root;
    ProjectModel project;
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(WindowAlert, EachIsTitledByWhatItIsAbout) {
    const QString broken = write("Broken.orvane", "{ not a project");
    // A "folder" that is a file: no write goes in, whoever runs the test.
    const QString gone = write("not-a-folder", "x") + "/";
    struct Case {
        const char* command;
        std::function<void()> run;
        QString title;
        QString textStart;
    };
    const Case cases[] = {
        {"File, Open a file that is not a project",
         [&] {
             panels.openPaths.push_back(broken);
             ProjectFiles::open(project, panels);
         },
         "Open", "Could not open Broken.orvane: "},
        {"File, Save As into a folder that is a file",
         [&] {
             panels.savePaths.push_back(gone + "Spiral.orvane");
             ProjectFiles::saveAs(project, panels);
         },
         "Save", "Could not save: "},
        {"Add Audio of a file that is not there",
         [&] { addAudioFromPath(project, gone + "beat.wav", PlayerOutput::none); },
         "Add Audio", QStringLiteral("Cannot load the sound file \u201Cbeat.wav\u201D: the file does not exist.")},
        {"a project file handed over that is not one",
         [&] { openHandedOver(project, panels, {QFile::encodeName(broken)}); },
         "Open", "Could not open Broken.orvane: "},
        {"Export, Save This Frame into a folder that is a file",
         [&] {
             panels.pngPaths.push_back(gone + "frame.png");
             saveSnapshot(project, panels);
         },
         "Export", "Could not save the picture: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        c.run();
        const auto [title, text] = shownAlert();
        EXPECT_EQ(title, c.title);
        EXPECT_TRUE(text.startsWith(c.textStart)) << text.toStdString();
        closeAlert();
    }
}

// A file that is not named as a project, alone on the command line, is not opened, and the
// alert says why: it is not there, it is a folder, or it is not a project file. With a
// project file beside it, the project file opens and nothing is said.
TEST_F(WindowAlert, AFileOnTheCommandLineThatIsNoProjectSaysWhy) {
    const QString notes = write("notes.txt", "hello");
    QDir(root).mkpath("Pictures");
    struct Case {
        QString word;
        QString text;
    } const cases[] = {
        {notes, "Could not open notes.txt: it is not an Orvane project; Orvane opens files whose names end in .orvane"},
        {root + "/Pictures", "Could not open Pictures: it is a folder"},
        {"missing.txt", "Could not open missing.txt: the file does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        HandOverQueue queue(project, panels);
        queue.add(commandLineFiles(Args({"orvane", c.word.toStdString()})));
        queue.start();
        const auto [title, text] = shownAlert();
        EXPECT_EQ(title, "Open");
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(project.fileURL());
        closeAlert();
    }

    ProjectModel source;
    source.layers()[0]->setName("Beside");
    const QString path = root + "/Beside.orvane";
    ASSERT_TRUE(writeProject(source, path));
    HandOverQueue queue(project, panels);
    queue.add(commandLineFiles(Args({"orvane", notes.toStdString(), path.toStdString()})));
    queue.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue.idle() && project.fileURL() == path; }, 5000));
    EXPECT_FALSE(project.exportError());
}
