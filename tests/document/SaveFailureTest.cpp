// Saves that the system refuses: the old file stays whole, nothing is left behind, and
// the message gives the system's reason.
#include "DocTestUtil.h"
#include "FileFaultTable.h"

#include "document/FileIO.h"
#include "document/History.h"
#include "document/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

class SaveFailure : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectModel::demo();
        History::of(*project).setSoundLoader(sound.loader());
        ASSERT_TRUE(dir.isValid());
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Saves to `file`, which holds "previous content", and expects the failure `reason`.
    void expectRefusedSave(const QString& file, const QString& reason) {
        project->setFileURL(file);
        project->setDirty(true);
        EXPECT_FALSE(ProjectFiles::save(*project, panels));
        ASSERT_TRUE(project->exportError());
        EXPECT_EQ(*project->exportError(), QStringLiteral("Could not save: ") + reason);
        EXPECT_EQ(contents(file), "previous content");
        EXPECT_EQ(entries(QFileInfo(file).absolutePath()), QStringList{QFileInfo(file).fileName()})
            << "no temporary file is left behind";
        EXPECT_TRUE(project->dirty());
    }

    // "keep.orvane" holding "previous content" in a folder of its own, and `faults` met by
    // this process from now on.
    QString fileWithFaults() {
        faults.useHere();
        const QString folder = dir.filePath(QStringLiteral("work"));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/keep.orvane");
        EXPECT_EQ(writeFileAtomically(file, "previous content", nullptr), WriteOutcome::done);
        return file;
    }

    FakeSoundLoader sound;
    std::unique_ptr<ProjectModel> project;
    ScriptedFilePanels panels;
    QTemporaryDir dir;
    QTemporaryDir faultsDir; // apart, so that `dir` holds only what the saves leave
    FileFaultTable faults{faultsDir.filePath(QStringLiteral("faults"))};
};

// The process may not write files larger than a few bytes: every write of a project
// fails inside the system call, as on a full disk, with the system's own reason.
TEST_F(SaveFailure, AnInjectedWriteFailureGivesTheSystemsReason) {
    const QString file = dir.filePath(QStringLiteral("keep.orvane"));
    ASSERT_EQ(writeFileAtomically(file, "previous content", nullptr), WriteOutcome::done);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    expectRefusedSave(file, QStringLiteral("keep.orvane: File too large"));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, oldHandler);

    // With room again the same save goes through.
    EXPECT_TRUE(ProjectFiles::save(*project, panels));
    EXPECT_FALSE(project->dirty());
    EXPECT_EQ(contents(file), QByteArray::fromStdString(bytesOf(*project)));
}

// A real full disk: a tiny tmpfs, when this process may mount one.
TEST_F(SaveFailure, AFullDiskGivesNoSpaceLeftOnDevice) {
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray local = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", local.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{local};
    const QString file = mountPoint + QStringLiteral("/keep.orvane");
    ASSERT_EQ(writeFileAtomically(file, "previous content", nullptr), WriteOutcome::done);
    // Fill what is left.
    {
        QFile filler(mountPoint + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    project->setFileURL(file);
    project->setDirty(true);
    EXPECT_FALSE(ProjectFiles::save(*project, panels));
    ASSERT_TRUE(project->exportError());
    EXPECT_EQ(*project->exportError(), QStringLiteral("Could not save: keep.orvane: No space left on device"));
    EXPECT_EQ(contents(file), "previous content");
    EXPECT_EQ(entries(mountPoint), (QStringList{QStringLiteral("filler"), QStringLiteral("keep.orvane")}));
}

// A project (or the session) whose path is a symbolic link is saved through the link:
// the file it leads to is replaced atomically, its temporary file beside it, and the
// link stays a link. A link that leads nowhere or in a circle is refused by name.
TEST_F(SaveFailure, SavesWriteThroughSymbolicLinks) {
    const QString realFolder = dir.filePath(QStringLiteral("real"));
    const QString linkFolder = dir.filePath(QStringLiteral("links"));
    ASSERT_TRUE(QDir().mkpath(realFolder));
    ASSERT_TRUE(QDir().mkpath(linkFolder));
    const QString target = realFolder + QStringLiteral("/a.orvane");
    ASSERT_EQ(writeFileAtomically(target, "previous content", nullptr), WriteOutcome::done);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // A relative link to an absolute one: the chain is followed to its end.
    const QString direct = linkFolder + QStringLiteral("/direct.orvane");
    const QString chained = linkFolder + QStringLiteral("/chained.orvane");
    ASSERT_TRUE(QFile::link(target, direct));
    ASSERT_EQ(::symlink("direct.orvane", QFile::encodeName(chained).constData()), 0);

    project->setFileURL(chained);
    project->setDirty(true);
    ASSERT_TRUE(ProjectFiles::save(*project, panels)) << project->exportError().value_or(QString()).toStdString();
    EXPECT_TRUE(QFileInfo(chained).isSymLink());
    EXPECT_TRUE(QFileInfo(direct).isSymLink());
    EXPECT_EQ(contents(target), QByteArray::fromStdString(bytesOf(*project)));
    EXPECT_EQ(project->fileURL(), chained) << "the project keeps the name it was saved under";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(realFolder), QStringList{QStringLiteral("a.orvane")}) << "no temporary file is left behind";

    // The session file through a link, the same way.
    const QString sessionTarget = realFolder + QStringLiteral("/session.json");
    const QString sessionLink = linkFolder + QStringLiteral("/session.json");
    ASSERT_EQ(writeFileAtomically(sessionTarget, "previous content", nullptr), WriteOutcome::done);
    ASSERT_TRUE(QFile::link(sessionTarget, sessionLink));
    ASSERT_TRUE(History::of(*project).saveSession(sessionLink));
    EXPECT_TRUE(QFileInfo(sessionLink).isSymLink());
    EXPECT_TRUE(readSessionFile(sessionTarget).ok());

    // A link to a file that is not there, and two links that lead to each other.
    const QString dangling = linkFolder + QStringLiteral("/dangling.orvane");
    ASSERT_TRUE(QFile::link(realFolder + QStringLiteral("/gone/x.orvane"), dangling));
    project->setFileURL(dangling);
    EXPECT_FALSE(ProjectFiles::save(*project, panels));
    ASSERT_TRUE(project->exportError());
    EXPECT_EQ(*project->exportError(),
              QStringLiteral("Could not save: dangling.orvane is a link that leads to no file (it points to ") + realFolder +
                  QStringLiteral("/gone/x.orvane)"));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(realFolder + QStringLiteral("/gone")));

    const QString loopA = linkFolder + QStringLiteral("/loopA.orvane");
    ASSERT_EQ(::symlink("loopB.orvane", QFile::encodeName(loopA).constData()), 0);
    ASSERT_EQ(::symlink("loopA.orvane", QFile::encodeName(linkFolder + QStringLiteral("/loopB.orvane")).constData()), 0);
    project->setFileURL(loopA);
    EXPECT_FALSE(ProjectFiles::save(*project, panels));
    EXPECT_EQ(*project->exportError(),
              QStringLiteral("Could not save: loopA.orvane is a link that cannot be followed: Too many levels of symbolic links"));
    EXPECT_TRUE(QFileInfo(loopA).isSymLink());
    EXPECT_EQ(entries(realFolder), (QStringList{QStringLiteral("a.orvane"), QStringLiteral("session.json")}));
}

// The project's file replaced, but its folder could not be synced after the rename: the
// project is saved (clean, its file remembered, the undo history kept), and the alert says
// what is true: saved, but not yet safe from a power cut.
TEST_F(SaveFailure, ASaveWhoseFolderCannotBeSyncedIsSavedAndSaysSo) {
    const QString file = fileWithFaults();
    const QString folder = QFileInfo(file).absolutePath();
    faults.fail("folder-sync", EIO, folder);
    project->setFileURL(file);
    project->setDirty(true);
    EXPECT_TRUE(ProjectFiles::save(*project, panels));
    EXPECT_FALSE(project->dirty());
    EXPECT_EQ(project->fileURL(), file);
    EXPECT_EQ(contents(file), QByteArray::fromStdString(bytesOf(*project)));
    ASSERT_TRUE(project->exportError());
    EXPECT_EQ(*project->exportError(), QStringLiteral("keep.orvane saved, but the folder could not be synced: Input/output error"));
    EXPECT_EQ(project->exportErrorSubject(), ErrorSubject::saving);
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("keep.orvane")});
}

// The temporary file of a save that a sweep of leftovers keeps taking as it is made is
// not written on: the save fails with the reason, and the old file stays. On a disk
// without locks the lock protects nothing, and the save goes on without it.
TEST_F(SaveFailure, ATemporaryFileThatIsTakenEndsTheSaveButADiskWithoutLocksDoesNot) {
    const QString file = fileWithFaults();
    faults.fail("lock", EWOULDBLOCK, file);
    expectRefusedSave(file, QStringLiteral("keep.orvane: Resource temporarily unavailable"));
    faults.clear();
    faults.fail("nolocks", ENOLCK, QStringLiteral("/"));
    EXPECT_TRUE(ProjectFiles::save(*project, panels));
    EXPECT_FALSE(project->dirty());
    EXPECT_EQ(contents(file), QByteArray::fromStdString(bytesOf(*project)));
    EXPECT_EQ(entries(QFileInfo(file).absolutePath()), QStringList{QStringLiteral("keep.orvane")});
}

// Save never replaces a file the user may not write (the system's answer injected: the
// tests run as root, whom permissions do not stop; a run as another user is in
// tests/app/OtherUserSaveTest): a rename in its folder would give the file to the user
// with the user's permissions. The save is refused with why, the file stays as it was,
// the project keeps its changes, and Save As saves them under another name.
TEST_F(SaveFailure, ASaveOverAFileTheUserMayNotWriteKeepsItAndSaveAsStillSaves) {
    struct Case {
        const char* what;
        uid_t owner;
        QString said;
    };
    const Case cases[] = {
        {"the user's own", 0, QStringLiteral("keep.orvane is read-only")},
        {"another user's", 65534, QStringLiteral("keep.orvane belongs to another user and cannot be written")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = fileWithFaults();
        const QByteArray local = QFile::encodeName(file);
        ASSERT_EQ(::chown(local.constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(local.constData(), 0444), 0);
        faults.fail("access", EACCES, file);
        expectRefusedSave(file, c.said);
        struct stat st {};
        ASSERT_EQ(::stat(local.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, 0444u);

        const QString copy = QFileInfo(file).absolutePath() + QStringLiteral("/copy.orvane");
        panels.savePaths.push_back(copy);
        EXPECT_TRUE(ProjectFiles::saveAs(*project, panels));
        EXPECT_EQ(project->fileURL(), copy);
        EXPECT_FALSE(project->dirty());
        EXPECT_EQ(contents(file), "previous content");
        faults.clear();
        ASSERT_TRUE(QFile::remove(copy));
        ASSERT_EQ(::chown(local.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(local.constData(), 0644), 0);
    }
}

// The Save alert names its file, and says whether the file or its folder stood in the
// way: a folder the user may not make files in is not told as the file's permission.
TEST_F(SaveFailure, TheAlertSaysWhetherTheFileOrItsFolderStoodInTheWay) {
    struct Case {
        const char* operation;
        int error;
        QString said; // %1: the folder
    };
    const Case cases[] = {
        {"write", EACCES, QStringLiteral("keep.orvane: the folder %1 cannot be written (Permission denied)")},
        {"write", EROFS, QStringLiteral("keep.orvane: the folder %1 cannot be written (Read-only file system)")},
        {"write", ENOSPC, QStringLiteral("keep.orvane: No space left on device")},
        {"access", EACCES, QStringLiteral("keep.orvane is read-only")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const QString file = fileWithFaults();
        faults.fail(c.operation, c.error, file);
        expectRefusedSave(file, c.said.arg(QFileInfo(file).absolutePath()));
        faults.clear();
    }
}

TEST(AtomicWrite, KeepsThePermissionsOfTheFileItReplaces) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.orvane"));
    ASSERT_EQ(writeFileAtomically(file, "one", nullptr), WriteOutcome::done);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    std::string error;
    ASSERT_EQ(writeFileAtomically(file, "two", &error), WriteOutcome::done) << error;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A folder in the way is refused by name, and stays a folder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
    EXPECT_EQ(writeFileAtomically(dir.filePath(QStringLiteral("folder")), "x", &error), WriteOutcome::notReplaced);
    EXPECT_EQ(error, "folder is a folder");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

} // namespace
