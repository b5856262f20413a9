// Saves that the system refuses: the old file stays whole, nothing is left behind, and
// the message gives the system's reason.
#include "DocTestUtil.h"

#include "document/FileIO.h"
#include "document/History.h"
#include "document/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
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

    FakeSoundLoader sound;
    std::unique_ptr<ProjectModel> project;
    ScriptedFilePanels panels;
    QTemporaryDir dir;
};

// The process may not write files larger than a few bytes: every write of a project
// fails inside the system call, as on a full disk, with the system's own reason.
TEST_F(SaveFailure, AnInjectedWriteFailureGivesTheSystemsReason) {
    const QString file = dir.filePath(QStringLiteral("keep.orvane"));
    ASSERT_TRUE(writeFileAtomically(file, "previous content", nullptr));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = old;
    tight.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    expectRefusedSave(file, QStringLiteral("File too large"));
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
    ASSERT_TRUE(writeFileAtomically(file, "previous content", nullptr));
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
    EXPECT_EQ(*project->exportError(), QStringLiteral("Could not save: No space left on device"));
    EXPECT_EQ(contents(file), "previous content");
    EXPECT_EQ(entries(mountPoint), (QStringList{QStringLiteral("filler"), QStringLiteral("keep.orvane")}));
}

TEST(AtomicWrite, KeepsThePermissionsOfTheFileItReplaces) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.orvane"));
    ASSERT_TRUE(writeFileAtomically(file, "one", nullptr));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomically(file, "two", &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A folder in the way is refused by name, and stays a folder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("folder")), "x", &error));
    EXPECT_EQ(error, "it is a folder");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

} // namespace
