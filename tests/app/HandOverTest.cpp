// Files handed to the windowed program: the message between two starts carries any bytes
// (a newline, a name that is not UTF-8, a list of any length, a path of any length); names
// are kept as the system's bytes; a path too long to open is refused alone; and
// hand-overs wait for an open prompt, then run in order.
#include "app/HandOver.h"
#include "app/SingleInstance.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "editor/QtFilePanels.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include <fcntl.h>
#include <unistd.h>

using namespace orvane;

namespace {

QByteArray rootBytes() { return QByteArray::fromStdString(orvaneTestRoot().string()); }

// Reads `message` in pieces of `piece` bytes.
HandOverReader readInPieces(const QByteArray& message, qsizetype piece) {
    HandOverReader reader;
    for (qsizetype i = 0; i < message.size(); i += piece) reader.feed(QByteArrayView(message).sliced(i, std::min(piece, message.size() - i)));
    return reader;
}

} // namespace

TEST(HandOverMessage, CarriesAnyBytesAndAnyLength) {
    static const char kWithNul[] = "/tmp/\xFF\xFE\0x.orvane"; // bytes no file name has, carried all the same
    HandedFiles many;
    for (int i = 0; i < 1000; ++i) many << "/a/long/folder/name/for/many/files/" + QByteArray(60, 'x') + QByteArray::number(i) + ".orvane";
    const struct {
        const char* name;
        HandedFiles files;
    } cases[] = {
        {"none", {}},
        {"newline", {"/tmp/Spi\nral.orvane", "/tmp/b.orvane"}},
        {"not UTF-8", {"/tmp/caf\xE9.orvane", QByteArray(kWithNul, sizeof kWithNul - 1)}},
        {"empty name", {""}},
        {"a thousand paths", many},
        {"a path over 64 KiB among good ones", {"/a.orvane", "/" + QByteArray(70 * 1024, 'x') + ".orvane", "/b.orvane"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray message = handOverMessage(c.files);
        for (const qsizetype piece : {message.size(), qsizetype(1), qsizetype(7)}) {
            const HandOverReader reader = readInPieces(message, piece);
            EXPECT_EQ(reader.state(), HandOverReader::State::done) << piece;
            EXPECT_EQ(reader.files(), c.files) << piece;
        }
    }
    EXPECT_GT(handOverMessage(many).size(), 64 * 1024);
}

TEST(HandOverMessage, RefusesWhatIsNotOne) {
    QByteArray tooLong = handOverMessage({"x"});
    tooLong[tooLong.size() - 5] = '\x7f'; // the path's length, far beyond the bound
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"old line list", "/tmp/a.orvane\n\n"},
        {"other tag", "orvane-files 9\n\0\0\0\0"},
        {"path too long", tooLong},
        {"bytes after the list", handOverMessage({"/a.orvane"}) + "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverReader reader;
        reader.feed(c.bytes);
        EXPECT_EQ(reader.state(), HandOverReader::State::failed);
    }
    // A message cut short is still being read.
    const QByteArray whole = handOverMessage({"/a.orvane"});
    EXPECT_EQ(readInPieces(whole.chopped(1), 3).state(), HandOverReader::State::reading);
}

// The command line's files are its words that are neither flags nor a flag's value, each
// kept as the system's bytes.
TEST(HandedFiles, NamesAreKeptAsTheSystemsBytes) {
    const QByteArray latin1 = rootBytes() + "/caf\xE9.orvane";
    EXPECT_EQ(commandLineFiles(Args({"orvane", latin1.toStdString(), "--side", "canvas", "/x/notes.txt", "--path",
                                     "--unknown", "/x/Spi\nral.ORVANE"})),
              HandedFiles({latin1, "/x/notes.txt", "/x/Spi\nral.ORVANE"}));
    // Relative names are made absolute against the current folder.
    const HandedFiles relative = commandLineFiles(Args({"orvane", "a.orvane"}));
    ASSERT_EQ(relative.size(), 1);
    EXPECT_EQ(relative[0], QFile::encodeName(QDir::current().absoluteFilePath("a.orvane")));
}

TEST(HandedFiles, ANameThatIsNotUtf8IsRefusedForWhatItIs) {
    const QByteArray latin1 = rootBytes() + "/caf\xE9.orvane";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ProjectModel project;
    project.setDirty(true);
    ScriptedFilePanels panels;
    openHandedOver(project, panels, {latin1});
    ASSERT_TRUE(project.exportError());
    EXPECT_TRUE(project.exportError()->startsWith(QStringLiteral("Could not open caf\uFFFD.orvane: its name is not UTF-8")))
        << project.exportError()->toStdString();
    EXPECT_TRUE(panels.promptedNames.empty()); // refused before asking about the open project
    ::unlink(latin1.constData());

    // A name that is not there is reported as missing, whatever its bytes.
    project.setExportError(std::nullopt);
    openHandedOver(project, panels, {latin1});
    ASSERT_TRUE(project.exportError());
    EXPECT_TRUE(project.exportError()->endsWith(QStringLiteral(": the file does not exist")))
        << project.exportError()->toStdString();

    // A newline in a name is just another character of it.
    ProjectModel source;
    source.layers()[0]->setName("Newline");
    const QString withNewline = QString::fromStdString(orvaneTestRoot().string()) + QStringLiteral("/Spi\nral.orvane");
    ASSERT_TRUE(writeProject(source, withNewline));
    project.setDirty(false);
    project.setExportError(std::nullopt);
    openHandedOver(project, panels, {QFile::encodeName(withNewline)});
    EXPECT_FALSE(project.exportError());
    EXPECT_EQ(project.fileURL(), withNewline);
}

namespace {

// The prompts on the screen now.
QList<QMessageBox*> openPrompts() {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes << box;
    return boxes;
}

void click(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

} // namespace

TEST(HandOverQueue, AHandOverWaitsForTheOpenPromptThenRunsInOrder) {
    ProjectModel a, b;
    a.layers()[0]->setName("A");
    b.layers()[0]->setName("B");
    const QString root = QString::fromStdString(orvaneTestRoot().string());
    const QString pathA = root + "/A.orvane", pathB = root + "/B.orvane";
    ASSERT_TRUE(writeProject(a, pathA));
    ASSERT_TRUE(writeProject(b, pathB));

    QMainWindow window;
    window.show();
    ProjectModel project;
    project.setDirty(true);
    QtFilePanels panels(&window);
    HandOverQueue queue(project, panels);
    queue.start();

    // A's prompt comes up; B arrives while it is open; A's prompt is cancelled, then B's
    // own prompt comes up, alone, and "Don’t Save" opens B.
    int most = 0;
    int asked = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const auto prompts = openPrompts();
        most = std::max(most, static_cast<int>(prompts.size()));
        if (prompts.size() != 1) return;
        QMessageBox* box = prompts.front();
        if (box->property("seen").toBool()) return;
        box->setProperty("seen", true);
        EXPECT_EQ(box->text(), QStringLiteral("Save changes to \u201CUntitled\u201D?"));
        if (++asked == 1) {
            queue.add({QFile::encodeName(pathB)});
            // Answered a while later, with B waiting all along.
            QTimer::singleShot(300, box, [box] { click(box, QStringLiteral("Cancel")); });
        } else {
            click(box, QStringLiteral("Don\u2019t Save"));
        }
    });
    watcher.start(10);
    queue.add({QFile::encodeName(pathA)});
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue.idle() && asked == 2 && openPrompts().isEmpty(); }, 10000));
    EXPECT_EQ(most, 1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(project.fileURL(), pathB);
    EXPECT_EQ(project.layers()[0]->name(), "B");
}

TEST(HandOverQueue, APathTooLongIsRefusedWithItsReasonAndTheRestOpensAfterIt) {
    ProjectModel good;
    good.layers()[0]->setName("Good");
    const QString root = QString::fromStdString(orvaneTestRoot().string());
    const QString path = root + "/Good.orvane";
    ASSERT_TRUE(writeProject(good, path));

    ProjectModel project;
    ScriptedFilePanels panels;
    HandOverQueue queue(project, panels);
    queue.start();
    const QByteArray tooLong = "/" + QByteArray(70 * 1024, 'x') + "/Far.orvane";
    queue.add({"/notes.txt", tooLong, QFile::encodeName(path)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return project.exportError().has_value(); }, 5000));
    EXPECT_EQ(project.exportError()->toStdString(), "Could not open Far.orvane: its path is longer than the 64 KiB Orvane takes");
    // The rest waits while the refusal is up (the alert clears it when it is closed).
    QTest::qWait(300);
    EXPECT_FALSE(project.fileURL());
    project.setExportError(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue.idle() && project.fileURL() == path; }, 5000));
    EXPECT_EQ(project.layers()[0]->name(), "Good");
    EXPECT_FALSE(project.exportError());
}

// A hand-over waits as well while a menu or another popup is open or a mouse button is
// held (a drag): the project is never replaced under the user's hand. It runs once the
// menu has closed or the button is let go.
TEST(HandOverQueue, AHandOverWaitsWhileAMenuIsOpenOrAButtonIsHeld) {
    QMainWindow window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ProjectModel project;
    ScriptedFilePanels panels;
    HandOverQueue queue(project, panels);
    queue.start();
    const QString root = QString::fromStdString(orvaneTestRoot().string());

    struct Case {
        const char* what;
        std::function<void()> hold, release;
    };
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Item"));
    const Case cases[] = {
        {"a menu", [&] { menu.popup(window.mapToGlobal(QPoint(100, 100))); }, [&] { menu.close(); }},
        {"a held button",
         [&] { QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 150)); },
         [&] { QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(200, 150)); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectModel source;
        source.layers()[0]->setName(QStringLiteral("Handed %1").arg(++n));
        const QString path = root + QStringLiteral("/Handed %1.orvane").arg(n);
        ASSERT_TRUE(writeProject(source, path));
        c.hold();
        queue.add({QFile::encodeName(path)});
        // Once the hand-over has had its turn.
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
        EXPECT_FALSE(queue.idle());
        EXPECT_NE(project.fileURL(), path);
        c.release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return queue.idle() && project.fileURL() == path; }, 5000));
        EXPECT_EQ(project.layers()[0]->name(), QStringLiteral("Handed %1").arg(n));
    }
}
