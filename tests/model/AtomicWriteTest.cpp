// Atomic writes: what a save does to the process never shows in the files other threads
// make at the same time; a write says which of its three outcomes happened; only a
// regular file is ever replaced, even one put in the target's place the moment before the
// rename; a temporary file is locked where the disk has locks, and a write goes on where
// it has none.

#include "ExfatDisk.h"
#include "FileFaultTable.h"
#include "FileWithFaults.h"
#include "NotAFile.h"
#include "model/AtomicWrite.h"
#include "model/WriteLeftovers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

// A file written from pieces holds them one after another, small and large ones mixed,
// however many there are.
TEST(AtomicWrite, PiecesAreWrittenOneAfterAnother) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> owned;
    for (int i = 0; i < 20'000; ++i) owned.push_back(std::to_string(i) + ",");
    owned.insert(owned.begin() + 7, std::string(300'000, 'a'));
    owned.insert(owned.begin() + 500, std::string(70'000, 'b'));
    owned.insert(owned.begin() + 501, std::string(1'000'000, 'c'));
    owned.push_back(std::string(100'000, 'd'));
    owned.push_back("");
    std::vector<std::string_view> pieces(owned.begin(), owned.end());
    std::string whole;
    for (const std::string& p : owned) whole += p;
    const QString file = dir.filePath(QStringLiteral("pieces"));
    std::string error;
    ASSERT_EQ(replaceFileAtomically(file, pieces, &error), WriteOutcome::done) << error;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().toStdString() == whole);
    ASSERT_EQ(replaceFileAtomically(file, std::span<const std::string_view>(), &error), WriteOutcome::done) << error;
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST(AtomicWrite, FilesMadeWhileSavingCarryTheUsersMask) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const mode_t before = ::umask(027);
    // Three threads make new files as fast as they can (as an export and a sound load do)
    // while the main thread saves new files: each file gets 0666 less the mask, 0640.
    std::atomic<bool> stop{false};
    std::atomic<int> made{0}, wrongMode{0};
    std::vector<std::thread> makers;
    for (int t = 0; t < 3; ++t) {
        makers.emplace_back([&, t] {
            const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("made-%1").arg(t)));
            while (!stop.load(std::memory_order_relaxed)) {
                ::unlink(name.constData());
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0) continue;
                struct stat st {};
                if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0640) wrongMode.fetch_add(1);
                made.fetch_add(1);
                ::close(fd);
            }
        });
    }
    int wrongSaves = 0;
    for (int i = 0; i < 300; ++i) {
        const QString saved = dir.filePath(QStringLiteral("saved-%1").arg(i));
        std::string error;
        ASSERT_EQ(replaceFileAtomically(saved, "bytes", &error), WriteOutcome::done) << error;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &st), 0);
        if ((st.st_mode & 0777) != 0640) ++wrongSaves;
    }
    stop = true;
    for (auto& m : makers) m.join();
    const mode_t after = ::umask(before);
    EXPECT_EQ(after, 027u) << "the mask is as it was set";
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(wrongMode.load(), 0) << "of " << made.load() << " files made beside the saves";
    EXPECT_EQ(wrongSaves, 0);
}

// FileWithFaults: the file "a.orvane" holding "old" in a folder of its own.

// A folder that cannot be opened (one the user may write but not list) or synced once the
// rename is done: the new file is in place and the write says so, for the caller to treat
// the file as its own; nothing is left beside it.
TEST(AtomicWrite, AFolderThatCannotBeSyncedLeavesTheNewFileInPlaceAndSaysSo) {
    struct Case {
        const char* operation;
        int error;
        const char* reason;
    };
    for (const Case& c : {Case{"folder-open", EACCES, "Permission denied"}, Case{"folder-sync", EIO, "Input/output error"}}) {
        SCOPED_TRACE(c.operation);
        FileWithFaults f;
        const QString& folder = f.folder;
        const QString& file = f.file;
        std::string error;
        f.faults.fail(c.operation, c.error, folder);
        EXPECT_EQ(replaceFileAtomically(file, "new", &error), WriteOutcome::notDurable);
        EXPECT_EQ(error, std::string("a.orvane saved, but the folder could not be synced: ") + c.reason);
        EXPECT_EQ(fileBytes(file), "new");
        EXPECT_EQ(folderEntries(folder), QStringList{QStringLiteral("a.orvane")});

        // A movie's partial file put in place the same way.
        const QString partial = folder + QStringLiteral("/.b.mov.orvane-partial-AbC123");
        {
            QFile f(partial);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("movie");
        }
        EXPECT_EQ(commitReplacement(partial, folder + QStringLiteral("/b.mov"), QStringLiteral("b.mov"), &error),
                  WriteOutcome::notDurable);
        EXPECT_EQ(error, std::string("b.mov saved, but the folder could not be synced: ") + c.reason);
        EXPECT_EQ(fileBytes(folder + QStringLiteral("/b.mov")), "movie");
        EXPECT_EQ(folderEntries(folder), (QStringList{QStringLiteral("a.orvane"), QStringLiteral("b.mov")}));

        f.faults.clear();
        EXPECT_EQ(replaceFileAtomically(file, "newer", &error), WriteOutcome::done) << error;
        EXPECT_EQ(fileBytes(file), "newer");
    }
}

// Only a regular file is ever replaced: a named pipe, a device node or a socket where the
// file should go is refused with what it is, and stays what it was. Nothing is opened,
// so a pipe that nobody reads holds nothing up.
TEST(AtomicWrite, WhatIsNotARegularFileIsNeverReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < NotAFile::count; ++i) {
        const NotAFile node = NotAFile::all(i);
        SCOPED_TRACE(node.what);
        const QString path = dir.filePath(QStringLiteral("out-%1.png").arg(i));
        std::string why;
        if (!node.make(path, why)) {
            ADD_FAILURE() << why;
            continue;
        }
        std::string error;
        const std::string name = QStringLiteral("out-%1.png").arg(i).toStdString();
        EXPECT_EQ(replaceFileAtomically(path, "picture", &error), WriteOutcome::notReplaced);
        EXPECT_EQ(error, name + " is " + node.what + ", not a file");
        EXPECT_TRUE(node.stillThere(path));
        // Reached through a link, the same, under the name that was written to.
        const QString link = dir.filePath(QStringLiteral("link-%1.png").arg(i));
        ASSERT_TRUE(QFile::link(path, link));
        EXPECT_EQ(replaceFileAtomically(link, "picture", &error), WriteOutcome::notReplaced);
        EXPECT_EQ(error, QStringLiteral("link-%1.png is ").arg(i).toStdString() + node.what + ", not a file");
        EXPECT_TRUE(node.stillThere(path));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // A movie asks before it starts.
        QString target;
        EXPECT_FALSE(fileToReplace(path, target, &error));
        EXPECT_EQ(error, name + " is " + node.what + ", not a file");
    }
    const QStringList left = folderEntries(dir.path());
    EXPECT_EQ(left.filter(QStringLiteral("orvane-partial")), QStringList()) << left.join(' ').toStdString();
}

// A temporary file whose lock another holds was taken by a sweep as it was made: the
// write does not go on with it, nor with the next ones a sweep takes, and the old file
// stays. Where the disk has no locks at all (NFS without its lock service, FUSE file
// systems that answer EOPNOTSUPP or EINVAL), the lock protects nothing, and the write goes
// on without it.
TEST(AtomicWrite, ATemporaryFileIsWrittenUnlockedOnlyWhereTheDiskHasNoLocks) {
    struct Case {
        int error;
        WriteOutcome outcome;
        const char* said;
        QByteArray after;
    };
    const Case cases[] = {
        {EWOULDBLOCK, WriteOutcome::notReplaced, "a.orvane: Resource temporarily unavailable", "old"},
        {ENOLCK, WriteOutcome::done, "", "new"},
        {EOPNOTSUPP, WriteOutcome::done, "", "new"},
        {EINVAL, WriteOutcome::done, "", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FileWithFaults f;
        f.faults.fail("lock", c.error, f.file);
        std::string error;
        EXPECT_EQ(replaceFileAtomically(f.file, "new", &error), c.outcome);
        EXPECT_EQ(error, c.said);
        EXPECT_EQ(fileBytes(f.file), c.after);
        EXPECT_EQ(folderEntries(f.folder), QStringList{QStringLiteral("a.orvane")});
    }
}

// Every lock refused, as on a mount without locks: writes, movies' partial files and
// claims all go on.
TEST(AtomicWrite, EveryWriteGoesOnWhenNoLockCanBeHadAnywhere) {
    for (const int refusal : {ENOLCK, EOPNOTSUPP, EINVAL}) {
        SCOPED_TRACE(refusal);
        FileWithFaults f;
        f.faults.fail("nolocks", refusal, QStringLiteral("/"));
        std::string error;
        EXPECT_EQ(replaceFileAtomically(f.file, "new", &error), WriteOutcome::done) << error;
        EXPECT_EQ(fileBytes(f.file), "new");
        WriteTemporary partial;
        ASSERT_TRUE(partial.make(f.folder + QStringLiteral("/movie.mov"))) << partial.error();
        ::close(partial.takeDescriptor());
        EXPECT_EQ(commitReplacement(QFile::decodeName(partial.path()), f.folder + QStringLiteral("/movie.mov"),
                                    QStringLiteral("movie.mov"), &error),
                  WriteOutcome::done)
            << error;
        LeftoverClaim claim;
        EXPECT_TRUE(claim.make(f.folder, LeftoverClaim::newId(), {})) << claim.error();
        claim.release();
        EXPECT_EQ(folderEntries(f.folder), (QStringList{QStringLiteral("a.orvane"), QStringLiteral("movie.mov")}));
    }
}

namespace {

// Runs `write` on a thread of its own while the write of `file` is held just before it
// takes the file's place: `meanwhile` runs once the write's temporary file is finished
// (it has the permissions of `file`, which the write gives it last), then the hold ends.
void holdBeforeTheRename(FileWithFaults& f, const std::function<void()>& write, const std::function<void()>& meanwhile) {
    ASSERT_EQ(::chmod(QFile::encodeName(f.file).constData(), 0640), 0);
    f.faults.fail("hold-replace", 120, f.file);
    std::thread writing(write);
    const auto finished = [&] {
        for (const QString& name : folderEntries(f.folder)) {
            struct stat st {};
            if (isWriteLeftoverName(name, QStringLiteral("a.orvane")) &&
                ::stat(QFile::encodeName(f.folder + QLatin1Char('/') + name).constData(), &st) == 0 &&
                (st.st_mode & 0777) == 0640)
                return true;
        }
        return false;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!finished() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished()) << "the write reached its rename";
    meanwhile();
    f.faults.lift("hold-replace");
    writing.join();
}

} // namespace

// What is put in the target's place in the very moment before the rename, after the last
// look at it, is not replaced either: a named pipe made then stays a named pipe (the
// write puts its file in place only where what it takes out may be replaced), and a file
// the user may not write that took the place then stays as it is. A regular file the user
// may write that took the place is replaced, as any is.
TEST(AtomicWrite, WhatTakesTheTargetsPlaceJustBeforeTheRenameIsLookedAtToo) {
    struct Case {
        const char* what;
        std::function<void(FileWithFaults&)> swapIn;
        WriteOutcome outcome;
        std::string said;
        std::function<bool(const QString&)> stayed;
    };
    const auto isPipe = [](const QString& file) {
        struct stat st {};
        return ::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    };
    const auto replaceWith = [](FileWithFaults& f, const QByteArray& bytes) {
        const QString other = f.dir.filePath(QStringLiteral("other"));
        QFile o(other);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(bytes);
        o.close();
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(f.file).constData()), 0);
    };
    const Case cases[] = {
        {"a named pipe",
         [](FileWithFaults& f) {
             ASSERT_EQ(::unlink(QFile::encodeName(f.file).constData()), 0);
             ASSERT_EQ(::mkfifo(QFile::encodeName(f.file).constData(), 0600), 0);
         },
         WriteOutcome::notReplaced, "a.orvane is a named pipe, not a file", isPipe},
        {"a file the user may not write",
         [&](FileWithFaults& f) {
             replaceWith(f, "theirs");
             f.faults.fail("access", EACCES, f.file);
         },
         WriteOutcome::notReplaced, "a.orvane is read-only", [](const QString& file) { return fileBytes(file) == "theirs"; }},
        {"a file the user may write",
         [&](FileWithFaults& f) { replaceWith(f, "another"); },
         WriteOutcome::done, "", [](const QString& file) { return fileBytes(file) == "new"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileWithFaults f;
        WriteOutcome outcome{};
        std::string error;
        holdBeforeTheRename(
            f, [&] { outcome = replaceFileAtomically(f.file, "new", &error); }, [&] { c.swapIn(f); });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(error, c.said);
        EXPECT_TRUE(c.stayed(f.file));
        EXPECT_EQ(folderEntries(f.folder), QStringList{QStringLiteral("a.orvane")}) << "nothing left beside it";
    }
}

// On an exFAT disk, whose system cannot swap two names, a file is written and replaced
// all the same, by one rename.
TEST(AtomicWrite, WritesAndReplacesAFileOnAnExfatDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ExfatDisk disk(dir.path());
    if (QString why; !disk.mount(&why)) GTEST_SKIP() << "no exFAT disk here: " << why.toStdString();
    const QString file = disk.path() + QStringLiteral("/frame.png");
    std::string error;
    ASSERT_EQ(replaceFileAtomically(file, "one", &error), WriteOutcome::done) << error;
    ASSERT_EQ(replaceFileAtomically(file, "two", &error), WriteOutcome::done) << error;
    EXPECT_EQ(fileBytes(file), "two");
    EXPECT_EQ(folderEntries(disk.path()), QStringList{QStringLiteral("frame.png")});
}
