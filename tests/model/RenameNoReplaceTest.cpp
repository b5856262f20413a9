// A rename that must never replace another file: a name that is taken stays as it is,
// also on a file system that cannot rename without replacing, where the program must not
// look first and rename then (a file made in between would be lost).

#include "FileFaultTable.h"
#include "model/RenameNoReplace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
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

class RenameNoReplace : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        faults.useHere();
        from = dir.filePath(QStringLiteral("session.json"));
        to = dir.filePath(QStringLiteral("session.kept-1.json"));
        // Without the system's promise: the way a file system that cannot give it goes.
        if (GetParam()) faults.fail("noreplace", EINVAL, from);
    }

    QTemporaryDir dir;
    FileFaultTable faults{dir.filePath(QStringLiteral("faults"))};
    QString from, to;
};

} // namespace

TEST_P(RenameNoReplace, MovesToAFreeNameAndNeverOverATakenOne) {
    write(from, "mine");
    ASSERT_TRUE(orvane::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to)));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(contents(to), "mine");

    write(from, "again");
    errno = 0;
    EXPECT_FALSE(orvane::renameNoReplace(QFile::encodeName(from), QFile::encodeName(to)));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(contents(from), "again");
    EXPECT_EQ(contents(to), "mine");
}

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

INSTANTIATE_TEST_SUITE_P(WithAndWithoutThePromise, RenameNoReplace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "LinkThenUnlink" : "Renameat2"; });
