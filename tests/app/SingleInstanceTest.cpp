// The instance lock and the instance's socket: one holder per lock file, whoever else
// holds the file open; a later start reaches the instance wherever it listens, hears at
// once when it cannot, waits while the instance's queue is full (which holds the starts
// of 200 files opened at once), and runs without the lock where none can be taken; the
// socket goes where its path fits, into a folder of the user's own.
#include "app/InstancePlaces.h"
#include "app/HandOverMessage.h"
#include "app/SingleInstance.h"

#include "FileFaultTable.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane;

namespace {

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override {
        folder = QString::fromStdString(orvaneTestRoot().string()) + "/lock-" +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir().mkpath(folder));
        lock = folder + "/session.json.lock";
    }

    // A second start on the same lock, on a thread of its own (the instance answers on
    // this thread's event loop), giving its wait up after `patience` calls of `waiting`.
    std::future<SingleInstance::Start> startLater(HandedFiles files, QString* reason = nullptr, int patience = 1000) {
        return std::async(std::launch::async, [this, files, reason, patience] {
            SingleInstance later;
            int calls = 0;
            const auto started = later.start(files, [&](const QString&) { return ++calls < patience; }, lock);
            if (reason) *reason = later.reason();
            return started;
        });
    }

    static bool ready(std::future<SingleInstance::Start>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    QString folder, lock;
};

} // namespace

TEST_F(InstanceLock, ALaterStartReachesTheInstanceWhereverItListens) {
    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
    // A place no later start could work out for itself: it reads it from the lock file.
    const QString place = privateFolderIn(QDir::tempPath()) + "/elsewhere.sock";
    HandedFiles received;
    ASSERT_TRUE(instance.listen([&](const HandedFiles& files) { received = files; }, {"/no/such/folder/x.sock", place}));
    EXPECT_EQ(instance.socketPath(), place);

    auto later = startLater({"/a.orvane", "/b.orvane"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 10000));
    EXPECT_EQ(later.get(), SingleInstance::Start::handedOver);
    EXPECT_EQ(received, HandedFiles({"/a.orvane", "/b.orvane"}));
}

TEST_F(InstanceLock, ALaterStartHearsAtOnceThatTheInstanceCannotBeReached) {
    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
    EXPECT_FALSE(instance.listen({}, {"/no/such/folder/x.sock"}));
    EXPECT_FALSE(instance.reason().isEmpty());

    QString reason;
    auto later = startLater({"/a.orvane"}, &reason, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 10000));
    EXPECT_EQ(later.get(), SingleInstance::Start::unreachable);
    EXPECT_TRUE(reason.contains("/no/such/folder/x.sock")) << reason.toStdString();
}

TEST_F(InstanceLock, ASocketThatNeverAnswersIsToldNotWaitedForForever) {
    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
    ASSERT_TRUE(instance.listen({}));
    // Removed under the running instance (a cleaned temporary folder, a runtime folder
    // gone with its login).
    ASSERT_TRUE(QFile::remove(instance.socketPath()));

    QString reason;
    auto later = startLater({"/a.orvane"}, &reason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 15000));
    EXPECT_EQ(later.get(), SingleInstance::Start::unreachable);
    EXPECT_TRUE(reason.contains(instance.socketPath())) << reason.toStdString();
}

TEST_F(InstanceLock, AnInstanceOnAnotherComputerSharingTheHomeCannotBeReached) {
    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
    // Its socket is on that computer, in none of the places this one looks at.
    ASSERT_TRUE(instance.listen({}, {privateFolderIn(QDir::tempPath()) + "/on-another-computer.sock"}));
    // The record as another computer's instance writes it: its own boot, a path that
    // means something there only.
    QFile file(lock);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray record = file.readAll();
    const qsizetype boot = record.indexOf("\nboot ") + 6;
    ASSERT_GT(boot, 6) << record.toStdString();
    record.replace(boot, record.indexOf('\n', boot) - boot, "another-computer");
    file.resize(0);
    file.write(record);
    file.close();

    QString reason;
    auto later = startLater({"/a.orvane"}, &reason, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 10000));
    EXPECT_EQ(later.get(), SingleInstance::Start::unreachable);
    EXPECT_TRUE(reason.contains("another computer")) << reason.toStdString();
}

TEST_F(InstanceLock, TheLockIsFreeOnceItsHolderIsGoneAndAWaitCanBeGivenUp) {
    {
        auto holder = std::make_unique<SingleInstance>();
        ASSERT_EQ(holder->start({}, {}, lock), SingleInstance::Start::instance);
        // Held and not listening yet: a later start waits, and gives up when told to.
        auto later = startLater({}, nullptr, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 10000));
        EXPECT_EQ(later.get(), SingleInstance::Start::gaveUp);
        ASSERT_TRUE(holder->listen({}));
        holder.reset();
    }
    // What the gone holder wrote into the lock file leads nowhere, and stops nobody.
    SingleInstance next;
    EXPECT_EQ(next.start({}, {}, lock), SingleInstance::Start::instance);
}

TEST_F(InstanceLock, WhereNoLockCanBeTakenTheStartRunsWithoutOneAndSaysWhy) {
    ASSERT_TRUE(QDir().mkpath(folder + "/a-folder.lock"));
    for (const QString& path : {folder + "/no/such/folder/session.json.lock", folder + "/a-folder.lock"}) {
        SCOPED_TRACE(path.toStdString());
        SingleInstance start;
        EXPECT_EQ(start.start({}, {}, path), SingleInstance::Start::unlocked);
        EXPECT_TRUE(start.reason().contains("session file's lock")) << start.reason().toStdString();
    }
}

// On a disk without locks (NFS without its lock service) the lock file opens but no lock
// can be had: the start runs as the instance without one and says why, writes the
// session, and later starts reach it through its socket all the same. Once the disk has
// locks again, the instance takes its lock at the next session write.
TEST_F(InstanceLock, OnADiskWithoutLocksTheStartIsTheInstanceWithoutOne) {
    FileFaultTable faults(folder + "/faults");
    faults.useHere();
    faults.fail("nolocks", ENOLCK, folder);
    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::withoutLocks);
    EXPECT_EQ(instance.reason(), QStringLiteral("the session file's folder has no locks (No locks available)"));
    EXPECT_TRUE(instance.keepLock()) << "the session is written";
    HandedFiles received;
    ASSERT_TRUE(instance.listen([&](const HandedFiles& files) { received = files; }));
    auto later = startLater({"/a.orvane"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 10000));
    EXPECT_EQ(later.get(), SingleInstance::Start::handedOver);
    EXPECT_EQ(received, HandedFiles({"/a.orvane"}));

    faults.clear();
    EXPECT_TRUE(instance.keepLock());
    const int probe = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the instance holds the lock now";
    ::close(probe);
}

namespace {

// A connection to the unix socket at `path` that does not wait: 0 once it is made (the
// socket stays open in `fd`), else the error number (EAGAIN: the queue of connections the
// listener has not taken yet is full).
int connectNow(const QString& path, int& fd) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray local = QFile::encodeName(path);
    std::memcpy(addr.sun_path, local.constData(), static_cast<std::size_t>(local.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return 0;
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error;
}

} // namespace

// A desktop opening 200 project files starts 200 processes at once: the instance's queue
// of connections not yet taken holds them all, even while the instance does not answer.
TEST_F(InstanceLock, TheInstancesQueueHoldsTheStartsOfTwoHundredFilesOpenedAtOnce) {
    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
    ASSERT_TRUE(instance.listen({}));
    std::vector<int> connections;
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        int fd = -1;
        if (connectNow(instance.socketPath(), fd) == 0) connections.push_back(fd);
        else ++refused;
    }
    for (const int fd : connections) ::close(fd);
    EXPECT_EQ(refused, 0) << "of 200 starts at once";
}

// A start that finds the instance's queue full waits, as for an instance that is slow to
// answer, and hands its files over once the instance takes its connections again; it
// never takes a full queue for an instance that cannot be reached.
TEST_F(InstanceLock, AStartWaitsWhileTheInstancesQueueIsFull) {
    const QString path = privateFolderIn(QDir::tempPath()) + "/full.sock";
    const QByteArray local = QFile::encodeName(path);
    ::unlink(local.constData());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, local.constData(), static_cast<std::size_t>(local.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> filling;
    for (;;) {
        int fd = -1;
        const int error = connectNow(path, fd);
        if (error == EAGAIN) break;
        ASSERT_EQ(error, 0);
        filling.push_back(fd);
    }

    // The instance comes back after a few slices of the wait: it takes every connection
    // then, reads the message and answers. The one waiting lets events run meanwhile, as
    // the waiting note does (which may read the answer before the start looks for it).
    int calls = 0, waitedWhileFull = 0;
    int taken = -1;
    HandOverReader reader;
    const auto result = SingleInstance::handOver({"/a.orvane"}, path, [&] {
        if (++calls <= 3) {
            ++waitedWhileFull;
            return true;
        }
        for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
            if (taken >= 0) ::close(taken);
            taken = fd; // the hand-over's connection comes last
        }
        char buffer[256];
        ssize_t n;
        while (taken >= 0 && (n = ::read(taken, buffer, sizeof buffer)) > 0) {
            if (reader.feed(QByteArrayView(buffer, n)) == HandOverReader::State::done) {
                EXPECT_EQ(::write(taken, "ok\n", 3), 3);
            }
        }
        QTest::qWait(20);
        return calls < 100;
    });
    EXPECT_EQ(result, SingleInstance::HandOver::taken);
    EXPECT_EQ(waitedWhileFull, 3);
    EXPECT_EQ(reader.files(), HandedFiles({"/a.orvane"}));
    for (const int fd : filling) ::close(fd);
    if (taken >= 0) ::close(taken);
    ::close(listener);
    ::unlink(local.constData());
}

// The lock file removed, replaced or made unreadable under a running instance: a later
// start still reaches it (where it listens follows from the session file, as the lock's
// place does) instead of running a window of its own, and the instance takes the lock
// of the file now at the lock's place again before its next session write.
TEST_F(InstanceLock, ALaterStartReachesTheInstanceWhateverBecameOfItsLockFile) {
    FileFaultTable faults(folder + "/faults");
    faults.useHere();
    struct Case {
        const char* what;
        std::function<void()> breakLock;
    };
    const Case cases[] = {
        {"removed", [&] { ASSERT_TRUE(QFile::remove(lock)); }},
        {"replaced",
         [&] {
             QFile other(lock + ".other");
             ASSERT_TRUE(other.open(QIODevice::WriteOnly));
             other.write("something else");
             other.close();
             ASSERT_EQ(::rename(QFile::encodeName(lock + ".other").constData(), QFile::encodeName(lock).constData()), 0);
         }},
        {"unreadable", [&] { faults.fail("read", EACCES, lock); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        faults.clear();
        SingleInstance instance;
        ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
        HandedFiles received;
        ASSERT_TRUE(instance.listen([&](const HandedFiles& files) { received = files; }));
        c.breakLock();

        auto later = startLater({"/a.orvane"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready(later); }, 10000));
        EXPECT_EQ(later.get(), SingleInstance::Start::handedOver) << "a second window";
        EXPECT_EQ(received, HandedFiles({"/a.orvane"}));

        // At its next session write the instance holds the lock of the file there now,
        // which tells later starts where it listens.
        faults.clear();
        ASSERT_TRUE(instance.keepLock()) << instance.reason().toStdString();
        const int probe = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "nobody holds the lock at its place";
        ::close(probe);
        QFile record(lock);
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        EXPECT_TRUE(record.readAll().contains(QFile::encodeName(instance.socketPath())));
    }
}

// Once another process holds the lock of the file at the lock's place, the instance does
// not: it stops writing the session until it can take the lock again.
TEST_F(InstanceLock, AnInstanceWhoseLockFileAnotherProcessHoldsNowKeepsNoLock) {
    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
    ASSERT_TRUE(instance.keepLock());
    ASSERT_TRUE(QFile::remove(lock));
    const int other = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(instance.keepLock());
    EXPECT_EQ(instance.reason(), "another window holds the session file's lock");
    ::close(other);
    EXPECT_TRUE(instance.keepLock());
}

// Where the instance would listen there may be a socket already. One that a program
// listens on (another window, which another runtime folder led to the same place, or no
// Orvane at all) stays, and so does anything that is not a socket: the instance listens
// at the next place. One left by a process that died is taken over.
TEST_F(InstanceLock, ASocketSomeoneListensOnStaysAndOneLeftByAProcessThatDiedIsTakenOver) {
    const QString folder = privateFolderIn(QDir::tempPath());
    ASSERT_FALSE(folder.isEmpty());
    const QString live = folder + "/live.sock", file = folder + "/file.sock", dead = folder + "/dead.sock",
                  next = folder + "/next.sock";
    for (const QString& path : {live, file, dead, next}) QFile::remove(path);
    QLocalServer other;
    ASSERT_TRUE(other.listen(live));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's");
    }
    // A socket whose listener ended without removing it.
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(dead);
        std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::listen(s, 1), 0);
        ::close(s);
    }

    SingleInstance instance;
    ASSERT_EQ(instance.start({}, {}, lock), SingleInstance::Start::instance);
    ASSERT_TRUE(instance.listen({}, {live, file, next}));
    EXPECT_EQ(instance.socketPath(), next);
    // The other program is still reached at its own socket, and the file is as it was.
    QLocalSocket client;
    client.connectToServer(live);
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.hasPendingConnections(); }, 10000)) << "the live socket was taken";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "someone's");

    SingleInstance later;
    ASSERT_EQ(later.start({}, {}, folder + "/later.lock"), SingleInstance::Start::instance);
    ASSERT_TRUE(later.listen({}, {dead}));
    EXPECT_EQ(later.socketPath(), dead);

    // With nowhere else to go, the instance says why it cannot be reached.
    SingleInstance cornered;
    ASSERT_EQ(cornered.start({}, {}, folder + "/cornered.lock"), SingleInstance::Start::instance);
    EXPECT_FALSE(cornered.listen({}, {live}));
    EXPECT_TRUE(cornered.reason().contains(live + ": another program listens there")) << cornered.reason().toStdString();
}

TEST(InstancePlaces, TheSocketGoesWhereItsPathFitsInAFolderOfTheUsersOwn) {
    const QString root = QString::fromStdString(orvaneTestRoot().string());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString lock = root + "/home/.local/share/Orvane/session.json.lock";

    // The runtime folder while the path fits.
    const QStringList places = instanceSocketPlaces(lock);
    ASSERT_FALSE(places.isEmpty());
    EXPECT_EQ(QFileInfo(places.front()).path(), QString::fromLocal8Bit(runtime));
    // Another session file, another socket.
    EXPECT_NE(instanceSocketPlaces(root + "/other/session.json.lock").front(), places.front());

    // A runtime folder too deep for a socket: a private folder with a short path.
    const QString deep = root + "/" + QString(150 - root.size() - 1, 'r');
    ASSERT_EQ(deep.size(), 150);
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("XDG_RUNTIME_DIR", deep.toLocal8Bit().constData(), 1);
    const QStringList short_ = instanceSocketPlaces(lock);
    ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    ASSERT_FALSE(short_.isEmpty());
    for (const QString& place : short_) {
        SCOPED_TRACE(place.toStdString());
        EXPECT_LE(QFile::encodeName(place).size(), kMaxSocketPath);
        EXPECT_FALSE(place.startsWith(deep));
        if (!place.startsWith(QDir::tempPath())) continue; // nothing made outside the test's own folders
        ASSERT_TRUE(prepareSocketFolder(place));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(place).path()).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(InstancePlaces, APrivateFolderIsTakenOnlyWhenItIsTheUsersAlone) {
    const QString root = QString::fromStdString(orvaneTestRoot().string());
    const QString mine = root + "/private-mine", open = root + "/private-open", linked = root + "/private-link";
    for (const QString& base : {mine, open, linked}) ASSERT_TRUE(QDir().mkpath(base));
    const QString name = "/orvane-" + QString::number(::getuid());

    EXPECT_EQ(privateFolderIn(mine), mine + name); // made for this user
    EXPECT_EQ(privateFolderIn(mine), mine + name); // and taken again
    // One that others may enter, and a link to one, are not the user's alone.
    ASSERT_TRUE(QDir().mkpath(open + name));
    ASSERT_EQ(::chmod(QFile::encodeName(open + name).constData(), 0755), 0);
    EXPECT_EQ(privateFolderIn(open), QString());
    ASSERT_TRUE(QFile::link(mine + name, linked + name));
    EXPECT_EQ(privateFolderIn(linked), QString());
    // One that belongs to somebody else (only a test run as root can make it).
    if (::getuid() == 0) {
        const QString theirs = root + "/private-theirs";
        ASSERT_TRUE(QDir().mkpath(theirs + name));
        ASSERT_EQ(::chmod(QFile::encodeName(theirs + name).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(theirs + name).constData(), 65534, 65534), 0);
        EXPECT_EQ(privateFolderIn(theirs), QString());
    }
}
