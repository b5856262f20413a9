// A rename that must never replace another file: a name that is taken stays as it is,
// also on a file system that cannot rename without replacing and has no hard links
// (exFAT through FUSE), where the program must not look first and rename then (a file
// made in between would be lost).

#include "ExfatDisk.h"
#include "FileFaultTable.h"
#include "model/RenameNoReplace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file at `from` moves to the free name `to`; another at `from` then stays where it is,
// and so does the one moved.
void expectAMoveAndNeverOneOverATakenName(const QString& from, const QString& to) {
    write(from, "mine");
    ASSERT_TRUE(orvane::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to))) << std::strerror(errno);
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(contents(to), "mine");

    write(from, "again");
    errno = 0;
    EXPECT_FALSE(orvane::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to)));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(contents(from), "again");
    EXPECT_EQ(contents(to), "mine");
}

class RenameNoReplace : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        faults.useHere();
        from = dir.filePath(QStringLiteral("session.json"));
        to = dir.filePath(QStringLiteral("session.kept-1.json"));
        // Without the system's promise: the way a file system that can give it neither by
        // a rename nor by a second link goes.
        if (GetParam()) faults.fail("noreplace", EINVAL, from);
    }

    QTemporaryDir dir;
    FileFaultTable faults{dir.filePath(QStringLiteral("faults"))};
    QString from, to;
};

} // namespace

TEST_P(RenameNoReplace, MovesToAFreeNameAndNeverOverATakenOne) { expectAMoveAndNeverOneOverATakenName(from, to); }

// Another program makes and removes files under the new name as fast as it can while the
// file is moved again and again: whatever the moment, a file it made is never replaced
// (it would find its own file gone from under it, though it never removed it).
TEST_P(RenameNoReplace, AFileMadeAtTheSameMomentIsNeverReplaced) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    std::atomic<bool> stop{false};
    std::atomic<int> made{0}, lost{0};
    std::thread other([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) continue;
            made.fetch_add(1, std::memory_order_relaxed);
            struct stat own {}, named {};
            ::fstat(fd, &own);
            // Its file still under its name, or replaced by the move.
            if (::lstat(target.constData(), &named) != 0 || named.st_ino != own.st_ino) {
                lost.fetch_add(1, std::memory_order_relaxed);
            } else {
                ::unlink(target.constData());
            }
            ::close(fd);
        }
    });
    int moved = 0;
    for (int i = 0; i < 20000 && lost.load() == 0; ++i) {
        const int fd = ::open(source.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        if (orvane::renameNoReplace(source, target)) {
            ++moved;
            ::unlink(target.constData()); // the moved file, which the other leaves alone
        } else {
            ASSERT_EQ(errno, EEXIST);
        }
    }
    stop = true;
    other.join();
    EXPECT_GT(made.load(), 0);
    EXPECT_EQ(lost.load(), 0) << "of " << made.load() << " files made, while " << moved << " were moved";
}

// Where the move cannot be made, the name reserved for it is given back: nothing is left
// under the new name, and the file stays where it was.
TEST_P(RenameNoReplace, AMoveThatFailsLeavesNothingUnderTheNewName) {
    errno = 0;
    EXPECT_FALSE(orvane::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to)));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(to));

    // A folder cannot take a file's name; the folder stays as it was, empty.
    write(from, "mine");
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/inside")));
    errno = 0;
    EXPECT_FALSE(orvane::renameNoReplace(QFile::encodeName(from), QFile::encodeName(folder + QStringLiteral("/inside"))));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(contents(from), "mine");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutThePromise, RenameNoReplace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ReservedNameThenRename" : "Renameat2";
                         });

// A real exFAT disk, which refuses both the rename that does not replace (EINVAL) and a
// second link (EPERM): a file is moved all the same, never over a name that is taken,
// and nothing is left under a name it could not take.
TEST(RenameNoReplaceOnExfat, MovesAFileWithoutLinksAndNeverOverATakenName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ExfatDisk disk(dir.path());
    if (QString why; !disk.mount(&why)) GTEST_SKIP() << "no exFAT disk here: " << why.toStdString();
    const QString from = disk.path() + QStringLiteral("/session.json");
    const QString to = disk.path() + QStringLiteral("/session.damaged-1.json");
    write(from, "mine");
    // What this disk refuses, so the test is where it means to be.
    ASSERT_NE(::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0);
    ASSERT_FALSE(QFileInfo::exists(to));
    ASSERT_TRUE(QFile::remove(from));

    expectAMoveAndNeverOneOverATakenName(from, to);
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}
