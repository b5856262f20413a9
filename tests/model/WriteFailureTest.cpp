// What stands in a write's way, said with the file's name: a file the user may not write
// is never replaced by a rename in its folder (the rule itself, and the writer keeping
// it), and a refusal of the folder is told as the folder's, not the file's.

#include "FileWithFaults.h"
#include "model/AtomicWrite.h"
#include "model/WriteFailure.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <string>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

// "keep.orvane" holding "mine" in a folder of its own, and a table of faults this process
// meets from now on.
struct Saved : FileWithFaults {
    Saved() : FileWithFaults(QStringLiteral("keep.orvane"), "mine") {}
    struct stat look() const {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return st;
    }
};

} // namespace

// The rule: the user's own file that the user may not write is read-only; another's is
// another's; any file the user may write may be replaced, whoever owns it (a shared
// folder's, or a disk without owners of its own).
TEST(WriteFailure, AFileTheUserMayNotWriteIsRefusedForWhatStopsTheUser) {
    struct Case {
        bool mayWrite;
        uid_t owner;
        uid_t user;
        QString refusal;
    };
    const Case cases[] = {
        {false, 1000, 1000, QStringLiteral("keep.orvane is read-only")},
        {false, 65534, 1000, QStringLiteral("keep.orvane belongs to another user and cannot be written")},
        {false, 0, 1000, QStringLiteral("keep.orvane belongs to another user and cannot be written")},
        {true, 1000, 1000, QString()},
        {true, 65534, 1000, QString()},
        {true, 1000, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mayWrite << " " << c.owner << " " << c.user);
        EXPECT_EQ(replacementRefusal(QStringLiteral("keep.orvane"), c.mayWrite, c.owner, c.user), c.refusal);
    }
}

// A save over a file the user may not write (the system's answer injected: the tests run
// as root, whom permissions do not stop) is refused with the reason, and the file stays as
// it was: its bytes, its owner and its permissions. A movie asks before it starts. A
// read-only disk is no refusal of the file: its folder says so when the write makes its
// file there.
TEST(WriteFailure, AFileTheUserMayNotWriteStaysAsItWas) {
    struct Case {
        const char* what;
        uid_t owner;
        int answer;
        std::string said;
    };
    const Case cases[] = {
        {"the user's own", 0, EACCES, "keep.orvane is read-only"},
        {"another user's", 65534, EACCES, "keep.orvane belongs to another user and cannot be written"},
        {"another user's, refused otherwise", 65534, EPERM, "keep.orvane belongs to another user and cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Saved s;
        ASSERT_EQ(::chown(QFile::encodeName(s.file).constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(s.file).constData(), 0444), 0);
        const struct stat before = s.look();
        s.faults.fail("access", c.answer, s.file);
        std::string error;
        EXPECT_EQ(replaceFileAtomically(s.file, "new", &error), WriteOutcome::notReplaced);
        EXPECT_EQ(error, c.said);
        QString target;
        EXPECT_FALSE(fileToReplace(s.file, target, &error));
        EXPECT_EQ(error, c.said);
        const struct stat after = s.look();
        EXPECT_EQ(fileBytes(s.file), "mine");
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_mode & 07777, 0444u);
        EXPECT_EQ(folderEntries(s.folder), QStringList{QStringLiteral("keep.orvane")});
    }
    Saved s;
    s.faults.fail("access", EROFS, s.file);
    std::string error;
    EXPECT_EQ(replaceFileAtomically(s.file, "new", &error), WriteOutcome::done) << error;
    EXPECT_EQ(fileBytes(s.file), "new");
}

// When the file cannot be made beside its target, the folder stood in the way (no right
// to make a file in it, a read-only disk) and the words say so; a full disk is the
// disk's. Each names the file, and the old one stays.
TEST(WriteFailure, AFolderThatRefusesTheWriteIsToldAsTheFolders) {
    struct Case {
        int error;
        QString said; // after the file's name
    };
    const Case cases[] = {
        {EACCES, QStringLiteral(": the folder %1 cannot be written (Permission denied)")},
        {EPERM, QStringLiteral(": the folder %1 cannot be written (Operation not permitted)")},
        {EROFS, QStringLiteral(": the folder %1 cannot be written (Read-only file system)")},
        {ENOSPC, QStringLiteral(": No space left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Saved s;
        s.faults.fail("write", c.error, s.file);
        std::string error;
        EXPECT_EQ(replaceFileAtomically(s.file, "new", &error), WriteOutcome::notReplaced);
        EXPECT_EQ(QString::fromStdString(error), QStringLiteral("keep.orvane") + c.said.arg(s.folder));
        EXPECT_EQ(fileBytes(s.file), "mine");
        EXPECT_EQ(folderEntries(s.folder), QStringList{QStringLiteral("keep.orvane")});
    }
}

// A real read-only disk (a small tmpfs, mounted again read-only, where this process may
// mount one): whoever runs the write, the folder stands in its way, and says so.
TEST(WriteFailure, AReadOnlyDiskIsToldAsTheFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray at = QFile::encodeName(dir.path());
    if (::mount("tmpfs", at.constData(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{at};
    const QString file = dir.filePath(QStringLiteral("keep.orvane"));
    std::string error;
    ASSERT_EQ(replaceFileAtomically(file, "mine", &error), WriteOutcome::done) << error;
    ASSERT_EQ(::mount("tmpfs", at.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    EXPECT_EQ(replaceFileAtomically(file, "new", &error), WriteOutcome::notReplaced);
    EXPECT_EQ(QString::fromStdString(error),
              QStringLiteral("keep.orvane: the folder %1 cannot be written (Read-only file system)").arg(dir.path()));
    EXPECT_EQ(fileBytes(file), "mine");
}
