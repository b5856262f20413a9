// The session file at its place is written over only while it is still the file this
// window restored or last wrote. A file put there since (by another window), or one that
// was there before this window restored anything, is moved aside as a kept copy first,
// byte for byte, and the window says where it went.
#include "DocTestUtil.h"
#include "FileFaultTable.h"

#include "document/History.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <utility>

#include <unistd.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

class SessionFileTest : public ::testing::Test {
public: // the cases' steps reach the fixture
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        session = dir.filePath(QStringLiteral("session.json"));
        // The session another window writes: a project with a layer of its own name.
        auto other = ProjectModel::demo();
        other->layers().front()->setName(QStringLiteral("Other window"));
        History::of(*other).setSoundLoader(sound.loader());
        ASSERT_TRUE(History::of(*other).saveSession(dir.filePath(QStringLiteral("other.json"))));
        othersSession = contents(dir.filePath(QStringLiteral("other.json")));
        QFile::remove(dir.filePath(QStringLiteral("other.json")));
    }

    // A window's history writing the session at `session` as its default place.
    History& window(ProjectModel& project) {
        History& history = History::of(project);
        history.setSoundLoader(sound.loader());
        history.setSessionPath(session);
        history.setSessionEnabled();
        return history;
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Another window's write: a new file put in the place, as an atomic write does.
    void replaceWith(const QByteArray& bytes) {
        const QString temporary = session + QStringLiteral(".new");
        QFile f(temporary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(session).constData()), 0);
    }
    // A write into the same file, as a plain write does.
    void rewriteInPlace(const QByteArray& bytes) {
        QFile f(session);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QStringList keptCopies() const { return QDir(dir.path()).entryList({"session.kept-*.json"}, QDir::Files); }

    QTemporaryDir dir;
    FakeSoundLoader sound;
    QString session;
    QByteArray othersSession;
};

} // namespace

TEST_F(SessionFileTest, OnlyTheFileThisWindowReadOrWroteIsWrittenOver) {
    struct Case {
        const char* what;
        bool sessionAtStart;                          // a session is there when the window restores
        std::function<void(SessionFileTest&)> meanwhile; // what happens before the window writes
        bool keptAside;                              // the file there then is another window's
    };
    const Case cases[] = {
        {"unchanged since it was restored", true, [](SessionFileTest&) {}, false},
        {"removed since it was restored", true, [](SessionFileTest& t) { QFile::remove(t.session); }, false},
        {"replaced since it was restored", true, [](SessionFileTest& t) { t.replaceWith(t.othersSession); }, true},
        {"written again in place since it was restored", true,
         [](SessionFileTest& t) { t.rewriteInPlace(t.othersSession); }, true},
        {"written where there was none at the start", false,
         [](SessionFileTest& t) { t.replaceWith(t.othersSession); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(session);
        for (const QString& kept : keptCopies()) QFile::remove(dir.filePath(kept));
        if (c.sessionAtStart) {
            auto before = ProjectModel::demo();
            ASSERT_TRUE(History::of(*before).saveSession(session));
        }
        ProjectModel project;
        History& history = window(project);
        EXPECT_EQ(history.restoreSession(session), c.sessionAtStart);
        history.startHousekeeping();
        project.layers().front()->setName(QStringLiteral("This window"));
        history.housekeeping(false);
        c.meanwhile(*this);
        const QByteArray there = contents(session);

        ASSERT_TRUE(history.saveSession());
        EXPECT_EQ(readSessionFile(session).value->project.layers[0].name, "This window");
        if (!c.keptAside) {
            EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(", ").toStdString();
            EXPECT_TRUE(history.sessionNote().isEmpty()) << history.sessionNote().toStdString();
            continue;
        }
        ASSERT_EQ(keptCopies().size(), 1);
        const QString kept = dir.filePath(keptCopies().front());
        EXPECT_EQ(contents(kept), there) << "kept byte for byte";
        EXPECT_EQ(history.sessionNote(),
                  QStringLiteral("Another session file had taken the place of the one this window read or wrote; it "
                                 "was kept as \u201C") +
                      kept + QStringLiteral("\u201D, and this window\u2019s work was saved in its place."));
        EXPECT_TRUE(history.sessionError().empty());
    }
}

// What this window wrote last is its own: written over again and again; another
// window's write after it is kept aside, and then the window's writes go on.
TEST_F(SessionFileTest, TheFileThisWindowWroteLastIsWrittenOverAndAnotherWindowsIsKept) {
    ProjectModel project;
    History& history = window(project);
    history.restoreSession(session);
    history.startHousekeeping();
    for (int i = 0; i < 3; ++i) {
        project.layers().front()->setR0(10 + i);
        history.housekeeping(false);
        ASSERT_TRUE(history.saveSession());
    }
    EXPECT_TRUE(keptCopies().isEmpty());

    replaceWith(othersSession);
    project.layers().front()->setR0(20);
    history.housekeeping(false);
    int told = 0;
    QObject::connect(&history, &History::sessionProblemChanged, [&] { ++told; });
    ASSERT_TRUE(history.saveSession());
    ASSERT_EQ(keptCopies().size(), 1);
    EXPECT_EQ(contents(dir.filePath(keptCopies().front())), othersSession);
    EXPECT_EQ(told, 1);
    project.layers().front()->setR0(21);
    history.housekeeping(false);
    ASSERT_TRUE(history.saveSession());
    EXPECT_EQ(keptCopies().size(), 1);
    EXPECT_EQ(readSessionFile(session).value->project.layers[0].base.at("R0"), 21);
}

// A session read whole whose project has no layers holds nothing to keep: it is written
// over like the file the window restored.
TEST_F(SessionFileTest, ASessionWithoutLayersIsWrittenOver) {
    auto empty = ProjectModel::demo();
    SessionData record{snapshotProject(*empty), std::nullopt, false, 0};
    record.project.layers.clear();
    QFile f(session);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(encodeSession(record).text));
    f.close();
    ProjectModel project;
    History& history = window(project);
    EXPECT_EQ(history.restoreSessionFile(session).found, History::SessionFound::empty);
    ASSERT_TRUE(history.saveSession());
    EXPECT_TRUE(keptCopies().isEmpty());
    EXPECT_TRUE(readSessionFile(session).ok());
}

// A write that put the window's session in place but could not sync its folder (a folder
// the user may write but not list; an I/O error on the folder's sync) still made the
// file this window's own: the next autosaves write over it, never keep it aside as
// another window's, and the window shows no problem.
TEST_F(SessionFileTest, ASessionWhoseFolderCannotBeSyncedIsStillThisWindows) {
    for (const auto& [operation, error] : {std::pair{"folder-open", EACCES}, std::pair{"folder-sync", EIO}}) {
        SCOPED_TRACE(operation);
        QFile::remove(session);
        FileFaultTable faults(dir.filePath(QStringLiteral("faults")));
        faults.useHere();
        ProjectModel project;
        History& history = window(project);
        history.restoreSession(session);
        history.startHousekeeping();
        faults.fail(operation, error, dir.path());
        for (int i = 0; i < 3; ++i) {
            project.layers().front()->setR0(30 + i);
            history.housekeeping(false);
            ASSERT_TRUE(history.saveSession());
            EXPECT_TRUE(history.sessionError().empty()) << history.sessionError();
        }
        EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(", ").toStdString();
        EXPECT_TRUE(history.sessionNote().isEmpty()) << history.sessionNote().toStdString();
        EXPECT_EQ(readSessionFile(session).value->project.layers[0].base.at("R0"), 32);
    }
}
