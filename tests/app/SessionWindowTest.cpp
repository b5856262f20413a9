// The session file seen from the window, with the real program on a private X server:
// while the session cannot be written (its lock cannot be made in a read-only data folder,
// a write fails, the disk is full) the window shows a notice until a write succeeds, and
// a quit meanwhile says so on the terminal; a good session that cannot be read stays as it
// is through every start; a damaged session (one larger than any session too) is kept
// aside and the start says where; the start removes what killed writes of the session
// left, and a save what killed writes of its project left, and nothing else: never a file
// of the user's that only looks like one.
// Read and write failures are injected at the program's file layer where the test cannot
// cause them.
#include "ChildHome.h"
#include "FileFaultTable.h"
#include "WindowedChild.h"
#include "XServer.h"

#include "document/Document.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

using Program = WindowedChild;

// A full disk under a folder: a small file system mounted on it and filled up, so it takes
// the (empty) files a start makes but not a session's bytes.
class FullFolder {
public:
    explicit FullFolder(const QString& path) : path_(QFile::encodeName(path)), filler_(path + "/filler") {}
    ~FullFolder() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;
    bool fill() {
        if (::geteuid() != 0 || ::mount("tmpfs", path_.constData(), "tmpfs", 0, "size=64k") != 0) return false;
        mounted_ = true;
        QFile f(filler_);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        return true;
    }
    bool makeRoom() { return QFile::remove(filler_); }

private:
    QByteArray path_;
    QString filler_;
    bool mounted_ = false;
};

// A folder this test makes read-only and writable again: a read-only tmpfs mounted on it
// when the test runs as root (permissions do not stop root), else its permissions.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(QFile::encodeName(path)) { QDir().mkpath(path); }
    ~ReadOnlyFolder() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
        else ::chmod(path_.constData(), 0755);
    }
    bool makeReadOnly() {
        if (::geteuid() == 0) return mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", MS_RDONLY, "size=4m") == 0;
        return ::chmod(path_.constData(), 0555) == 0;
    }
    bool makeWritable() {
        if (mounted_) return ::mount("tmpfs", path_.constData(), "tmpfs", MS_REMOUNT, "size=4m") == 0;
        return ::chmod(path_.constData(), 0755) == 0;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};

// The pixels of the session notice's background in a grab of the window.
int noticePixels(const QImage& shot) {
    const QRgb amber = qRgb(122, 74, 18);
    int n = 0;
    for (int y = 0; y < std::min(shot.height(), 200); ++y)
        for (int x = 0; x < shot.width(); ++x) n += (shot.pixel(x, y) & 0xffffff) == (amber & 0xffffff);
    return n;
}

class SessionWindow : public WindowedTest {
protected:
    void SetUp() override {
        WindowedTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        home.fileFaults = faults.path();
        sessionFolder = QFileInfo(home.sessionFile()).absolutePath();
        ASSERT_TRUE(QDir().mkpath(sessionFolder));
    }
    bool showsSessionAlert(const Program& p, int ms = kWindowWaitMs) {
        return QTest::qWaitFor([&] {
            for (const std::uint32_t w : x->viewableWindowsOf(p.pid()))
                if (x->title(w) == shownTitle("Session")) return true;
            return false;
        }, ms);
    }
    // Opening a project writes the session, which the folder refuses: the window shows the
    // notice. Once `relieve` has made the folder take it again, the program's next try
    // writes the session and the notice goes.
    // `says`, when given, is what the program says on the terminal at its start.
    void expectTheNoticeUntilTheSessionIsWritten(const std::function<bool()>& relieve, const char* says = nullptr) {
        {
            auto project = ProjectModel::demo();
            QString error;
            ASSERT_TRUE(writeProject(*project, dir.filePath("Spiral.orvane"), &error)) << error.toStdString();
        }
        auto program = start({"Spiral.orvane"});
        const std::uint32_t window = windowOf(*program);
        ASSERT_NE(window, 0u) << program->errors().toStdString();
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor([&] { return noticePixels(shot = x->grab(window)) > 5000; }, kWindowWaitMs))
            << "no notice: " << noticePixels(shot) << " pixels";
        EXPECT_FALSE(QFile::exists(home.sessionFile()));

        ASSERT_TRUE(relieve());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(home.sessionFile()); }, kWindowWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return noticePixels(shot = x->grab(window)) == 0; }, kWindowWaitMs))
            << "the notice stayed: " << noticePixels(shot) << " pixels";
        EXPECT_TRUE(readSessionFile(home.sessionFile()).ok());
        program->terminate();
        EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
        const QString errors = program->errors();
        if (says) EXPECT_TRUE(errors.contains(QString::fromUtf8(says))) << errors.toStdString();
        else EXPECT_FALSE(errors.contains("This window does not write the session file")) << errors.toStdString();
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Last written an hour ago, before the program started.
    static void setWrittenAnHourAgo(const QString& file) {
        const timespec hourAgo{::time(nullptr) - 3600, 0};
        const timespec times[2] = {hourAgo, hourAgo};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }

    QString sessionFolder;
    FileFaultTable faults{dir.filePath("faults")};
};

} // namespace

// A read-only data folder: the session's lock cannot be made there, so the window runs
// without it, leaves the session file alone and says so, until the folder takes the lock
// and then the session.
TEST_F(SessionWindow, AReadOnlyDataFolderShowsTheNoticeUntilTheLockAndTheSessionCanBeWritten) {
    ReadOnlyFolder folder(sessionFolder);
    if (!folder.makeReadOnly()) GTEST_SKIP() << "cannot make a folder read-only here";
    expectTheNoticeUntilTheSessionIsWritten([&] { return folder.makeWritable(); },
                                            "This window does not write the session file, because the session "
                                            "file's lock cannot be opened");
}

// A failed write of the session itself (the window holds the lock): here an input/output
// error injected at the program's file layer, so it runs without root too.
TEST_F(SessionWindow, ASessionWriteThatFailsShowsTheNoticeUntilOneSucceeds) {
    faults.fail("write", EIO, home.sessionFile());
    expectTheNoticeUntilTheSessionIsWritten([&] {
        faults.clear();
        return true;
    });
}

// A full disk: the folder takes the (empty) files a start makes but not the session's
// bytes; once room is made the next try writes it and the notice goes.
TEST_F(SessionWindow, AFullDiskShowsTheNoticeUntilRoomIsMade) {
    FullFolder full(sessionFolder);
    if (!full.fill()) GTEST_SKIP() << "cannot mount a small file system here (it needs root)";
    expectTheNoticeUntilTheSessionIsWritten([&] { return full.makeRoom(); });
}

// Quitting while the session still cannot be written says so on standard error, the one
// place left to say it.
TEST_F(SessionWindow, QuittingWhileTheSessionCannotBeWrittenSaysSoOnTheTerminal) {
    faults.fail("write", ENOSPC, home.sessionFile());
    auto program = start();
    ASSERT_NE(windowOf(*program), 0u) << program->errors().toStdString();
    program->terminate();
    EXPECT_TRUE(program->exitedCleanly());
    const QString errors = program->errors();
    EXPECT_TRUE(errors.contains(QStringLiteral("The session could not be written in \u201C") + sessionFolder +
                                QStringLiteral("\u201D (session.json: No space left on device)")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("the work of this window is not kept.")) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(home.sessionFile()));
}

// A session folder that takes the session but cannot be synced after it (one the user may
// write but not list; an I/O error on the folder's sync): the session written is the
// window's own, so quitting says nothing of lost work and keeps no copy aside.
TEST_F(SessionWindow, QuittingWhenTheSessionFolderCannotBeSyncedKeepsTheWorkQuietly) {
    {
        auto project = ProjectModel::demo();
        QString error;
        ASSERT_TRUE(writeProject(*project, dir.filePath("Spiral.orvane"), &error)) << error.toStdString();
    }
    faults.fail("folder-sync", EIO, sessionFolder);
    // Opening the project writes the session once; quitting writes it again.
    auto program = start({"Spiral.orvane"});
    ASSERT_NE(windowOf(*program), 0u) << program->errors().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(home.sessionFile()); }, kWindowWaitMs));
    program->terminate();
    EXPECT_TRUE(program->exitedCleanly());
    const QString errors = program->errors();
    EXPECT_FALSE(errors.contains(QStringLiteral("not kept"))) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(home.sessionFile()));
    EXPECT_EQ(QDir(sessionFolder).entryList({QStringLiteral("session.kept-*")}, QDir::Files), QStringList());
}

// A good session that cannot be read (as chmod 000 makes it for anyone but root; the
// fault is injected here) is not damaged: every start leaves it where it is, byte for
// byte, shows why the window does not write over it and says so again at quit; once it
// can be read, the next start restores it.
TEST_F(SessionWindow, AGoodSessionThatCannotBeReadSurvivesEveryStartByteForByte) {
    {
        auto project = ProjectModel::demo();
        project->setFileURL(dir.filePath("Spiral.orvane"));
        ASSERT_TRUE(History::of(*project).saveSession(home.sessionFile()));
    }
    const QByteArray good = contents(home.sessionFile());
    faults.fail("read", EACCES, home.sessionFile());
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        auto program = start();
        const std::uint32_t window = windowOf(*program);
        ASSERT_NE(window, 0u) << program->errors().toStdString();
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor([&] { return noticePixels(shot = x->grab(window)) > 5000; }, kWindowWaitMs))
            << "no notice: " << noticePixels(shot) << " pixels";
        EXPECT_EQ(x->title(window), shownTitle("Untitled"));
        EXPECT_FALSE(showsSessionAlert(*program, 500)) << "it is not damaged";
        program->terminate();
        EXPECT_TRUE(program->exitedCleanly());
        EXPECT_TRUE(program->errors().contains(QStringLiteral("The session could not be written in \u201C") +
                                               sessionFolder +
                                               QStringLiteral("\u201D (its file there cannot be read and is left as "
                                                              "it is: Permission denied)")))
            << program->errors().toStdString();
        EXPECT_EQ(contents(home.sessionFile()), good);
        EXPECT_EQ(QDir(sessionFolder).entryList({"session.damaged-*", "session.kept-*"}, QDir::Files), QStringList());
    }

    faults.clear();
    auto program = start();
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle("Spiral"); }, kWindowWaitMs)) << x->title(window).toStdString();
    program->terminate();
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
}

TEST_F(SessionWindow, ADamagedSessionIsKeptAsideAndTheStartSaysSo) {
    // A session cut short, as a crash of a plain write leaves it.
    {
        auto project = ProjectModel::demo();
        ASSERT_TRUE(History::of(*project).saveSession(home.sessionFile()));
    }
    const QByteArray whole = contents(home.sessionFile());
    const QByteArray damaged = whole.left(whole.size() / 2);
    write(home.sessionFile(), damaged);

    auto program = start();
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    EXPECT_TRUE(showsSessionAlert(*program)) << "the start did not say the session could not be restored";
    EXPECT_EQ(x->title(window), shownTitle("Untitled"));
    const QStringList kept = QDir(sessionFolder).entryList({"session.damaged-*.json"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
    EXPECT_EQ(contents(sessionFolder + "/" + kept.front()), damaged);

    program->terminate();
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
    // The session written at the end is a new file; the kept one is as it was.
    EXPECT_TRUE(readSessionFile(home.sessionFile()).ok());
    EXPECT_EQ(contents(sessionFolder + "/" + kept.front()), damaged);
}

// A session file larger than any session (257 MB, its start of "x" and the rest a hole,
// so the test writes little) is damaged, not unreadable: it is kept aside whole, the start
// says so, and the window keeps its session from then on.
TEST_F(SessionWindow, ASessionFileLargerThanAnySessionIsKeptAsideAndTheSessionIsKeptAgain) {
    const qint64 size = qint64{257} << 20;
    const QByteArray head(1 << 16, 'x');
    write(home.sessionFile(), head);
    ASSERT_TRUE(QFile::resize(home.sessionFile(), size));

    auto program = start();
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    EXPECT_TRUE(showsSessionAlert(*program)) << "the start did not say the session could not be restored";
    const QStringList kept = QDir(sessionFolder).entryList({"session.damaged-*.json"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
    const QString copy = sessionFolder + "/" + kept.front();
    EXPECT_EQ(QFileInfo(copy).size(), size);
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(head.size()), head);
    }

    program->terminate();
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
    EXPECT_FALSE(program->errors().contains("not kept")) << program->errors().toStdString();
    EXPECT_TRUE(readSessionFile(home.sessionFile()).ok());
    EXPECT_EQ(QFileInfo(copy).size(), size);
}

TEST_F(SessionWindow, TheStartRemovesWhatKilledSessionWritesLeftAndNothingElse) {
    const QString leftover = sessionFolder + "/.session.json.orvane-partial-AbC123";
    const QString locked = sessionFolder + "/.session.json.orvane-partial-Lock12";
    // The user's own files: names of a shape a write's temporary file once had, too.
    const QStringList others{sessionFolder + "/.session.json.backup", sessionFolder + "/.session.json.AbC123",
                             sessionFolder + "/.session.json.keep", sessionFolder + "/notes.txt",
                             sessionFolder + "/.Spiral.orvane.orvane-partial-AbC123"};
    for (const QString& file : QStringList{leftover, locked} + others) write(file, "partial");
    for (const QString& file : QStringList{leftover, locked} + others) setWrittenAnHourAgo(file);
    // A write still in progress (another instance's) holds the lock of its file.
    const int held = ::open(QFile::encodeName(locked).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    auto program = start();
    ASSERT_NE(windowOf(*program), 0u) << program->errors().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(leftover); }, kWindowWaitMs));
    for (const QString& file : others) EXPECT_EQ(contents(file), QByteArray("partial")) << file.toStdString();
    EXPECT_TRUE(QFile::exists(locked));
    ::close(held);
    program->terminate();
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
}

// Ctrl+S writes the project again and removes what killed writes of it left beside it,
// and never a file of the user's that only looks like one.
TEST_F(SessionWindow, ASaveRemovesWhatKilledWritesOfItsFileLeftAndNothingElse) {
    {
        auto project = ProjectModel::demo();
        QString error;
        ASSERT_TRUE(writeProject(*project, dir.filePath("myproj.orvane"), &error)) << error.toStdString();
    }
    const QString leftover = dir.filePath(".myproj.orvane.orvane-partial-AbC123");
    const QStringList usersOwn{dir.filePath(".myproj.orvane.backup"), dir.filePath(".myproj.orvane.v1old2"),
                               dir.filePath(".myproj.orvane.AbC123")};
    for (const QString& file : QStringList{leftover} + usersOwn) {
        write(file, "mine");
        setWrittenAnHourAgo(file);
    }
    auto program = start({"myproj.orvane"});
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle("myproj"); }, kWindowWaitMs))
        << x->title(window).toStdString();
    ASSERT_TRUE(x->canFakeInput());
    x->focus(window);
    setWrittenAnHourAgo(dir.filePath("myproj.orvane"));
    const QDateTime started = QDateTime::currentDateTime().addSecs(-60);
    x->key('s', false, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(dir.filePath("myproj.orvane")).lastModified() > started; }, kWindowWaitMs))
        << "Ctrl+S wrote no project";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(leftover); }, kWindowWaitMs));
    for (const QString& file : usersOwn) EXPECT_EQ(contents(file), QByteArray("mine")) << file.toStdString();
    program->terminate();
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
}
