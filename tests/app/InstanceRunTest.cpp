// One window per session file, started for real on a private X server: two runtime
// folders, a read-only one or one too deep for a socket still give one window, and the
// later start hands its file over; a stale lock stops nobody, whatever socket its record
// names; a lock file removed, replaced or made unreadable under the running window gives
// no second window, and the running window takes the lock again; where no lock can be
// taken, the window leaves the session file alone and says so, and once it takes the lock
// later it keeps aside the session another window wrote meanwhile; one path too long
// spoils no hand-over; and many starts against a stopped window wait for it and all hand
// their files over once it runs again. Each test runs in a home of its own.
#include "ChildHome.h"
#include "FileFaultTable.h"
#include "NoLocksRun.h"
#include "WindowedChild.h"
#include "XServer.h"

#include "document/Document.h"
#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

using orvane::test::kWindowWaitMs;

namespace {

// Sets a folder's immutable flag while it lives: nothing can be made in it, by root
// either (a read-only folder that the runtime folder's checks still accept).
class Immutable {
public:
    explicit Immutable(const QString& folder) : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY)) {
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0) {
            const int set = flags_ | FS_IMMUTABLE_FL;
            on_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &set) == 0;
        }
    }
    ~Immutable() {
        if (on_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool on() const { return on_; }

private:
    int fd_;
    int flags_ = 0;
    bool on_ = false;
};

class OneWindowPerSession : public WindowedTest {
protected:
    void SetUp() override {
        WindowedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        auto project = orvane::ProjectModel::demo();
        project->layers()[0]->setName("Spiral layer");
        QString writeError;
        ASSERT_TRUE(orvane::writeProject(*project, dir.filePath("Spiral.orvane"), &writeError)) << writeError.toStdString();
    }

    // A runtime folder of the user's own (0700) at `path`.
    static QString runtimeAt(const QString& path) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    std::unique_ptr<WindowedChild> start(const QString& runtime, const QStringList& args = {}) {
        return WindowedTest::start(args, runtime);
    }

    // The program's window once it shows `title`, or 0.
    std::uint32_t windowTitled(const WindowedChild& p, const QString& title, int ms = kWindowWaitMs) {
        std::uint32_t w = 0;
        static_cast<void>(QTest::qWaitFor([&] { return p.running() && (w = x->viewableWindowOf(p.pid())) != 0 && x->title(w) == shownTitle(title); }, ms));
        return w && x->title(w) == shownTitle(title) ? w : 0;
    }

    QString lockFile() const { return home.sessionFile() + ".lock"; }
    // Somebody holds the lock of the file at the lock's place.
    bool lockHeld() const {
        const int fd = ::open(QFile::encodeName(lockFile()).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A first window in `first`, then a second start in `second` given Spiral: the second
    // leaves and the first opens the file.
    void expectOneWindowAndAHandOver(const QString& first, const QString& second) {
        auto a = start(first);
        const std::uint32_t window = windowTitled(*a, "Untitled");
        ASSERT_NE(window, 0u) << a->errors().toStdString();
        auto b = start(second, {"Spiral.orvane"});
        EXPECT_TRUE(b->exitedCleanly()) << "a second window on one session file: " << b->errors().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle("Spiral"); }, kWindowWaitMs)) << x->title(window).toStdString();
        x->requestClose(window);
        EXPECT_TRUE(a->exitedCleanly()) << a->errors().toStdString();
    }

};

} // namespace

TEST_F(OneWindowPerSession, TwoRuntimeFoldersWithOneHomeGiveOneWindow) {
    expectOneWindowAndAHandOver(home.runtime, runtimeAt(dir.filePath("other-login")));
}

TEST_F(OneWindowPerSession, AReadOnlyRuntimeFolderStillGivesOneWindow) {
    const Immutable readOnly(home.runtime);
    if (!readOnly.on()) GTEST_SKIP() << "this file system or user cannot make a folder read-only for the test";
    expectOneWindowAndAHandOver(home.runtime, home.runtime);
}

TEST_F(OneWindowPerSession, ARuntimeFolderTooDeepForASocketStillGivesOneWindowAndAHandOver) {
    const QString base = dir.filePath("deep/");
    const QString deep = runtimeAt(base + QString(150 - base.size(), 'r'));
    ASSERT_EQ(deep.size(), 150);
    expectOneWindowAndAHandOver(deep, deep);
}

// The lock a killed program left is free, whatever its record says: a start takes it
// without asking the socket the record names, even one where another program now listens
// and never answers.
TEST_F(OneWindowPerSession, AStaleLockWhoseRecordNamesAnotherProgramsSocketDoesNotBlock) {
    auto killed = start(home.runtime);
    ASSERT_NE(windowTitled(*killed, "Untitled"), 0u) << killed->errors().toStdString();
    ::kill(static_cast<pid_t>(killed->pid()), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !killed->running(); }, kWindowWaitMs));

    QLocalServer foreign;
    ASSERT_TRUE(foreign.listen(dir.filePath("foreign.sock")));
    QFile lock(lockFile());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    QByteArray record = lock.readAll();
    const qsizetype at = record.indexOf("\nlistening ");
    ASSERT_GT(at, 0) << record.toStdString();
    record.truncate(at + 1);
    record += "listening " + QFile::encodeName(foreign.fullServerName()) + '\n';
    lock.resize(0);
    lock.seek(0);
    lock.write(record);
    lock.close();

    auto next = start(home.runtime, {"Spiral.orvane"});
    const std::uint32_t window = windowTitled(*next, "Spiral");
    ASSERT_NE(window, 0u) << "the stale lock stopped the start: " << next->errors().toStdString();
    EXPECT_FALSE(foreign.hasPendingConnections()) << "the start asked the socket of a stale record";
    x->requestClose(window);
    EXPECT_TRUE(next->exitedCleanly()) << next->errors().toStdString();
}

// The running window's lock file removed, replaced by another file, or made unreadable
// (injected: root reads any file): a later start still reaches the running window instead
// of showing a second one, and the running window holds the lock again at its next
// session write, so the start after that finds it by the lock as usual.
TEST_F(OneWindowPerSession, ALockFileRemovedReplacedOrUnreadableNeverGivesASecondWindow) {
    FileFaultTable faults(dir.filePath("faults"));
    home.fileFaults = faults.path();
    struct Case {
        const char* what;
        std::function<void()> breakLock;
    };
    const Case cases[] = {
        {"removed", [&] { ASSERT_TRUE(QFile::remove(lockFile())); }},
        {"replaced",
         [&] {
             QFile other(dir.filePath("other.lock"));
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write("orvane-instance 1\n");
             other.close();
             ASSERT_EQ(::rename(QFile::encodeName(other.fileName()).constData(), QFile::encodeName(lockFile()).constData()),
                       0);
         }},
        {"unreadable", [&] { faults.fail("read", EACCES, lockFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        faults.clear();
        QFile::remove(home.sessionFile());
        auto first = start(home.runtime);
        const std::uint32_t window = windowTitled(*first, "Untitled");
        ASSERT_NE(window, 0u) << first->errors().toStdString();
        c.breakLock();

        auto second = start(home.runtime, {"Spiral.orvane"});
        EXPECT_TRUE(second->exitedCleanly()) << "a second window: " << second->errors().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle("Spiral"); }, kWindowWaitMs)) << x->title(window).toStdString();
        // Opening the file wrote the session, under the lock taken again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return lockHeld(); }, kWindowWaitMs)) << "nobody holds the lock at its place";
        faults.clear();
        auto third = start(home.runtime);
        EXPECT_TRUE(third->exitedCleanly()) << "a second window: " << third->errors().toStdString();

        x->requestClose(window);
        EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
        EXPECT_TRUE(orvane::readSessionFile(home.sessionFile()).ok());
    }
}

// A window that had to start without the lock (it could not be opened) takes it later,
// once another window that became the instance meanwhile has written its session and
// quit: it keeps that window's session aside as a kept copy before it writes its own, and
// says where it went.
TEST_F(OneWindowPerSession, AWindowThatTakesTheLockLateKeepsAsideTheSessionAnotherWindowWrote) {
    FileFaultTable lateFaults(dir.filePath("late-faults"));
    home.fileFaults = lateFaults.path();
    lateFaults.fail("read", EACCES, lockFile());
    auto late = start(home.runtime);
    const std::uint32_t lateWindow = windowTitled(*late, "Untitled");
    ASSERT_NE(lateWindow, 0u) << late->errors().toStdString();
    // The line may reach the pipe after the window shows.
    QString lateErrors;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        lateErrors += late->errors();
        return lateErrors.contains("This window does not write the session file");
    }, kWindowWaitMs)) << lateErrors.toStdString();

    // Meanwhile another start, which can open the lock, becomes the instance, opens a
    // project (which writes the session) and quits.
    const FileFaultTable noFaults(dir.filePath("no-faults"));
    home.fileFaults = noFaults.path();
    auto other = start(home.runtime, {"Spiral.orvane"});
    const std::uint32_t otherWindow = windowTitled(*other, "Spiral");
    ASSERT_NE(otherWindow, 0u) << "the other start did not run a window: " << other->errors().toStdString();
    x->requestClose(otherWindow);
    ASSERT_TRUE(other->exitedCleanly()) << other->errors().toStdString();
    const QByteArray othersSession = contents(home.sessionFile());
    ASSERT_FALSE(othersSession.isEmpty());
    EXPECT_EQ(x->title(lateWindow), shownTitle("Untitled"));
    lateFaults.clear();

    // The late window tries the lock again with its pending write, takes it, and keeps the
    // other window's session before it writes its own.
    const QString folder = QFileInfo(home.sessionFile()).absolutePath();
    QStringList kept;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        kept = QDir(folder).entryList({"session.kept-*.json"}, QDir::Files);
        return !kept.isEmpty();
    }, kWindowWaitMs)) << "the late window wrote over the other window's session";
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contents(folder + "/" + kept.front()), othersSession);
    late->terminate();
    EXPECT_TRUE(late->exitedCleanly()) << late->errors().toStdString();
    const auto session = orvane::readSessionFile(home.sessionFile());
    ASSERT_TRUE(session.ok());
    EXPECT_FALSE(session.value->filePath) << "the late window's untitled project";
    EXPECT_EQ(contents(folder + "/" + kept.front()), othersSession);
}

TEST_F(OneWindowPerSession, WhereNoLockCanBeTakenTheWindowLeavesTheSessionFileAloneAndSaysSo) {
    // Something in the lock's place that cannot be opened as a file.
    ASSERT_TRUE(QDir().mkpath(home.sessionFile() + ".lock"));
    auto program = start(home.runtime, {"Spiral.orvane"});
    const std::uint32_t window = windowTitled(*program, "Spiral");
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
    EXPECT_FALSE(QFile::exists(home.sessionFile()));
    EXPECT_TRUE(program->errors().contains("This window does not write the session file"));
}

TEST_F(OneWindowPerSession, OnePathTooLongSpoilsNoHandOver) {
    auto first = start(home.runtime);
    const std::uint32_t window = windowTitled(*first, "Untitled");
    ASSERT_NE(window, 0u) << first->errors().toStdString();

    // Longer than any path the instance takes, given first, before a good one.
    auto second = start(home.runtime, {QString(70 * 1024, 'x') + ".orvane", "Spiral.orvane"});
    EXPECT_TRUE(second->exitedCleanly()) << second->errors().toStdString();
    // Its refusal comes up over the window; once it is closed, the good file opens.
    std::uint32_t alert = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const std::uint32_t w : x->viewableWindowsOf(first->pid()))
            if (w != window) alert = w;
        return alert != 0;
    }, kWindowWaitMs));
    EXPECT_EQ(x->title(window), shownTitle("Untitled"));
    if (alert) x->requestClose(alert);
    EXPECT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle("Spiral"); }, kWindowWaitMs)) << x->title(window).toStdString();
    x->requestClose(window);
    EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
}

// A desktop opening many project files at once starts the program once per file while
// the window is stopped (a debugger, a frozen desktop, SIGSTOP): the starts wait for it,
// saying so in one note for all of them, and once it runs again every one hands its file
// over and leaves; none takes the full queue for a window that cannot be reached.
TEST_F(OneWindowPerSession, ManyStartsAgainstAStoppedWindowHandEveryFileOverOnceItRunsAgain) {
#if defined(__SANITIZE_ADDRESS__)
    const int starts = 60; // more than a queue of 50 holds, and within memory under the sanitizer
#else
    const int starts = 200;
#endif
    auto first = start(home.runtime);
    const std::uint32_t window = windowTitled(*first, "Untitled");
    ASSERT_NE(window, 0u) << first->errors().toStdString();
    QStringList names;
    for (int i = 0; i < starts; ++i) {
        names << QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(QFile::copy(dir.filePath("Spiral.orvane"), dir.filePath(names.back() + ".orvane")));
    }

    first->signal(SIGSTOP);
    std::vector<std::unique_ptr<WindowedChild>> later;
    std::vector<QString> said(static_cast<std::size_t>(starts));
    for (const QString& name : names) later.push_back(start(home.runtime, {name + ".orvane"}));
    const auto hear = [&] {
        for (std::size_t i = 0; i < later.size(); ++i) said[i] += later[i]->errors();
    };
    // Every start waits for the stopped window and says so.
    const QString waiting = QStringLiteral("waiting for it to take the files");
    const bool allWaiting = QTest::qWaitFor([&] {
        hear();
        return std::all_of(said.begin(), said.end(), [&](const QString& s) { return s.contains(waiting); });
    }, 2 * kWindowWaitMs); // many starts at once
    // Every start has come to where it would show its note: one note shows, whatever
    // the number of starts.
    std::vector<qint64> pids;
    for (const auto& p : later) pids.push_back(p->pid());
    const bool aNote = allWaiting && QTest::qWaitFor([&] { return !x->viewableWindowsOf(pids).empty(); }, kWindowWaitMs);
    const std::size_t notes = x->viewableWindowsOf(pids).size();
    first->signal(SIGCONT);
    ASSERT_TRUE(allWaiting) << "a start did not wait for the stopped window";
    EXPECT_TRUE(aNote) << "no start says in a note that it waits";
    EXPECT_EQ(notes, 1u) << "notes shown at once";

    EXPECT_TRUE(QTest::qWaitFor([&] {
        hear();
        return std::none_of(later.begin(), later.end(), [](const auto& p) { return p->running(); });
    }, 2 * kWindowWaitMs)) << "a start is still there after the window ran again";
    hear();
    for (std::size_t i = 0; i < later.size(); ++i) {
        SCOPED_TRACE(names[static_cast<qsizetype>(i)].toStdString());
        EXPECT_FALSE(said[i].contains("cannot take files")) << said[i].toStdString();
        EXPECT_TRUE(later[i]->exitedCleanly(0)) << said[i].toStdString();
    }
    // The window opened them in turn and runs on, showing one of them.
    const auto showsOne = [&] {
        return std::any_of(names.begin(), names.end(), [&](const QString& n) { return x->title(window) == shownTitle(n); });
    };
    EXPECT_TRUE(QTest::qWaitFor(showsOne, kWindowWaitMs)) << x->title(window).toStdString();
    EXPECT_TRUE(first->running());
    x->requestClose(window);
    EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
}

// A session on a disk without locks (every lock the program asks for refused, as NFS
// without its lock service refuses them): the window runs, keeps the session, says once
// that it keeps it without the lock, and a later start hands its file over to it through
// its socket, so there is one window all the same.
TEST_F(OneWindowPerSession, OnADiskWithoutLocksTheWindowKeepsTheSessionAndTakesLaterStarts) {
    refuseEveryLock(settings);
    auto a = start(QString());
    const std::uint32_t window = windowTitled(*a, "Untitled");
    ASSERT_NE(window, 0u) << a->errors().toStdString();
    auto b = start(QString(), {"Spiral.orvane"});
    EXPECT_TRUE(b->exitedCleanly()) << "a second window on one session file: " << b->errors().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle("Spiral"); }, 20000))
        << x->title(window).toStdString();
    x->requestClose(window);
    EXPECT_TRUE(a->exitedCleanly()) << a->errors().toStdString();
    const QString said = a->errors();
    EXPECT_EQ(said.count(QStringLiteral("writes the session file without its lock")), 1) << said.toStdString();
    const auto session = orvane::readSessionFile(home.sessionFile());
    ASSERT_TRUE(session.ok()) << session.error;
    EXPECT_EQ(session.value->filePath, std::optional<QString>(dir.filePath("Spiral.orvane")));
}
