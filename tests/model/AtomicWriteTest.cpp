// Atomic writes: what a save does to the process never shows in the files other threads
// make at the same time; a write says which of its three outcomes happened; only a
// regular file is ever replaced; a temporary file is locked or not used.

#include "FileFaultTable.h"
#include "NotAFile.h"
#include "model/AtomicWrite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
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

namespace {

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The file "a.orvane" holding "old" in a folder of its own, and a table of faults that
// this process meets from now on.
struct FileWithFaults {
    FileWithFaults() {
        faults.useHere();
        EXPECT_TRUE(QDir().mkpath(folder));
        std::string error;
        EXPECT_EQ(replaceFileAtomically(file, "old", &error), WriteOutcome::done) << error;
    }
    QTemporaryDir dir;
    FileFaultTable faults{dir.filePath(QStringLiteral("faults"))};
    const QString folder = dir.filePath(QStringLiteral("work"));
    const QString file = folder + QStringLiteral("/a.orvane");
};

} // namespace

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
        EXPECT_EQ(error, std::string("saved, but the folder could not be synced: ") + c.reason);
        EXPECT_EQ(contents(file), "new");
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("a.orvane")});

        // A movie's partial file put in place the same way.
        const QString partial = folder + QStringLiteral("/.b.mov.orvane-partial-AbC123");
        {
            QFile f(partial);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("movie");
        }
        EXPECT_EQ(commitReplacement(partial, folder + QStringLiteral("/b.mov"), &error), WriteOutcome::notDurable);
        EXPECT_EQ(contents(folder + QStringLiteral("/b.mov")), "movie");
        EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("a.orvane"), QStringLiteral("b.mov")}));

        f.faults.clear();
        EXPECT_EQ(replaceFileAtomically(file, "newer", &error), WriteOutcome::done) << error;
        EXPECT_EQ(contents(file), "newer");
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
        EXPECT_EQ(replaceFileAtomically(path, "picture", &error), WriteOutcome::notReplaced);
        EXPECT_EQ(error, std::string("it is ") + node.what + ", not a file");
        EXPECT_TRUE(node.stillThere(path));
        // Reached through a link, the same.
        const QString link = dir.filePath(QStringLiteral("link-%1.png").arg(i));
        ASSERT_TRUE(QFile::link(path, link));
        EXPECT_EQ(replaceFileAtomically(link, "picture", &error), WriteOutcome::notReplaced);
        EXPECT_EQ(error, std::string("it is ") + node.what + ", not a file");
        EXPECT_TRUE(node.stillThere(path));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // A movie asks before it starts.
        QString target;
        EXPECT_FALSE(fileToReplace(path, target, &error));
        EXPECT_EQ(error, std::string("it is ") + node.what + ", not a file");
    }
    const QStringList left = entries(dir.path());
    EXPECT_EQ(left.filter(QStringLiteral("orvane-partial")), QStringList()) << left.join(' ').toStdString();
}

// A temporary file that cannot be locked could be taken by a sweep while it is written:
// the write does not go on with it. It is removed again, and the old file stays.
TEST(AtomicWrite, ATemporaryFileThatCannotBeLockedEndsTheWrite) {
    FileWithFaults f;
    f.faults.fail("lock", ENOLCK, f.file);
    std::string error;
    EXPECT_EQ(replaceFileAtomically(f.file, "new", &error), WriteOutcome::notReplaced);
    EXPECT_EQ(error, "No locks available");
    EXPECT_EQ(contents(f.file), "old");
    EXPECT_EQ(entries(f.folder), QStringList{QStringLiteral("a.orvane")});
}
