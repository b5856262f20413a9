// One window per session file, started for real on a private X server: two runtime
// folders, a read-only one or one too deep for a socket still give one window, and the
// later start hands its file over; a stale lock whose number a foreign process now
// carries stops nobody; where no lock can be taken, the window leaves the session file
// alone and says so; one path too long spoils no hand-over; and many starts against a
// stopped window wait for it and all hand their files over once it runs again. Each test
// runs in a home of its own.
#include "ChildHome.h"
#include "WindowedChild.h"
#include "XServer.h"

#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
    std::uint32_t windowTitled(const WindowedChild& p, const QString& title, int ms = 10000) {
        std::uint32_t w = 0;
        waitUntil([&] { return p.running() && (w = x->viewableWindowOf(p.pid())) != 0 && x->title(w) == title; }, ms);
        return w && x->title(w) == title ? w : 0;
    }

    // A first window in `first`, then a second start in `second` given Spiral: the second
    // leaves and the first opens the file.
    void expectOneWindowAndAHandOver(const QString& first, const QString& second) {
        auto a = start(first);
        const std::uint32_t window = windowTitled(*a, "Untitled");
        ASSERT_NE(window, 0u) << a->errors().toStdString();
        auto b = start(second, {"Spiral.orvane"});
        EXPECT_TRUE(b->exitedCleanly(10000)) << "a second window on one session file: " << b->errors().toStdString();
        EXPECT_TRUE(waitUntil([&] { return x->title(window) == "Spiral"; }, 5000)) << x->title(window).toStdString();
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

TEST_F(OneWindowPerSession, AStaleLockWhoseNumberAForeignProcessNamedOrvaneCarriesDoesNotBlock) {
    auto killed = start(home.runtime);
    ASSERT_NE(windowTitled(*killed, "Untitled"), 0u) << killed->errors().toStdString();
    const QByteArray killedPid = QByteArray::number(killed->pid());
    ::kill(static_cast<pid_t>(killed->pid()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !killed->running(); }, 5000));

    // Another program, of another maker, that happens to be called orvane and now carries
    // the killed one's number in every lock the killed one left.
    const QString foreign = dir.filePath("bin/orvane");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    ASSERT_TRUE(QFile::copy("/bin/sleep", foreign));
    WindowedChild other(home, xvfb.display(), dir.path(), {"600"}, {}, home.runtime, foreign);
    ASSERT_TRUE(other.running());
    for (const QString& folder : {home.runtime, home.data}) {
        QDirIterator it(folder, {"*.lock"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile lock(it.next());
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            QByteArray record = lock.readAll();
            if (!record.startsWith(killedPid + '\n')) continue;
            record.replace(0, killedPid.size(), QByteArray::number(other.pid()));
            lock.resize(0);
            lock.seek(0);
            lock.write(record);
        }
    }

    auto next = start(home.runtime, {"Spiral.orvane"});
    const std::uint32_t window = windowTitled(*next, "Spiral");
    ASSERT_NE(window, 0u) << "the stale lock stopped the start: " << next->errors().toStdString();
    x->requestClose(window);
    EXPECT_TRUE(next->exitedCleanly()) << next->errors().toStdString();
    EXPECT_TRUE(other.running());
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
    EXPECT_TRUE(second->exitedCleanly(10000)) << second->errors().toStdString();
    // Its refusal comes up over the window; once it is closed, the good file opens.
    std::uint32_t alert = 0;
    EXPECT_TRUE(waitUntil([&] {
        for (const std::uint32_t w : x->viewableWindowsOf(first->pid()))
            if (w != window) alert = w;
        return alert != 0;
    }, 5000));
    EXPECT_EQ(x->title(window), "Untitled");
    if (alert) x->requestClose(alert);
    EXPECT_TRUE(waitUntil([&] { return x->title(window) == "Spiral"; }, 5000)) << x->title(window).toStdString();
    x->requestClose(window);
    EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
}

// A desktop opening many project files at once starts the program once per file while
// the window is stopped (a debugger, a frozen desktop, SIGSTOP): the starts wait for it,
// saying so in their note, and once it runs again every one hands its file over and
// leaves; none takes the full queue for a window that cannot be reached.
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
    }, 120000);
    first->signal(SIGCONT);
    ASSERT_TRUE(allWaiting) << "a start did not wait for the stopped window";

    EXPECT_TRUE(QTest::qWaitFor([&] {
        hear();
        return std::none_of(later.begin(), later.end(), [](const auto& p) { return p->running(); });
    }, 120000)) << "a start is still there after the window ran again";
    hear();
    for (std::size_t i = 0; i < later.size(); ++i) {
        SCOPED_TRACE(names[static_cast<qsizetype>(i)].toStdString());
        EXPECT_FALSE(said[i].contains("cannot take files")) << said[i].toStdString();
        EXPECT_TRUE(later[i]->exitedCleanly(0)) << said[i].toStdString();
    }
    // The window opened them in turn and runs on, showing one of them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return names.contains(x->title(window)); }, 60000)) << x->title(window).toStdString();
    EXPECT_TRUE(first->running());
    x->requestClose(window);
    EXPECT_TRUE(first->exitedCleanly(30000)) << first->errors().toStdString();
}
