// Where the file panels start: the folder last used for the kind of file, else the open
// project's folder, else the user's XDG folder for the kind; never the working
// directory. Checked on the rule and through the File menu flows with scripted panels.
#include "DocTestUtil.h"

#include "document/FilePanels.h"
#include "document/History.h"
#include "document/PanelFolders.h"
#include "document/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::testing;

namespace {

// The test main points HOME at a private folder; these make and remove the user folders
// in it.
QString homeFolder(const char* name) { return QDir::home().filePath(QString::fromLatin1(name)); }

struct UserFolders {
    UserFolders(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            QDir().mkpath(homeFolder(n));
            made.push_back(homeFolder(n));
        }
    }
    ~UserFolders() {
        for (const QString& f : made) QDir(f).removeRecursively();
    }
    std::vector<QString> made;
};

// Runs with the working directory elsewhere, and back again.
struct WorkingDirectory {
    explicit WorkingDirectory(const QString& to) : before(QDir::currentPath()) { QDir::setCurrent(to); }
    ~WorkingDirectory() { QDir::setCurrent(before); }
    QString before;
};

} // namespace

TEST(PanelFolders, EachKindStartsInItsOwnUserFolderElseDocumentsElseHome) {
    const FileKind kinds[] = {FileKind::project, FileKind::picture, FileKind::movie, FileKind::svg, FileKind::sound};
    {
        const UserFolders all{"Pictures", "Videos", "Music", "Documents"};
        const QString expected[] = {homeFolder("Documents"), homeFolder("Pictures"), homeFolder("Videos"),
                                    homeFolder("Documents"), homeFolder("Music")};
        for (std::size_t i = 0; i < std::size(kinds); ++i) {
            SCOPED_TRACE(fileKindKey(kinds[i]).toStdString());
            EXPECT_EQ(userFolder(kinds[i]), expected[i]);
            EXPECT_EQ(startFolder(kinds[i], QString(), std::nullopt), expected[i]);
        }
    }
    {
        const UserFolders documentsOnly{"Documents"};
        for (const FileKind k : kinds) EXPECT_EQ(userFolder(k), homeFolder("Documents"));
    }
    // No user folders at all, and the program started from somewhere else: home.
    QTemporaryDir elsewhere;
    QDir().mkpath(elsewhere.filePath(QStringLiteral("Pictures")));
    const WorkingDirectory cwd(elsewhere.path());
    for (const FileKind k : kinds) {
        EXPECT_EQ(userFolder(k), QDir::homePath());
        EXPECT_NE(startFolder(k, QStringLiteral("Pictures"), QStringLiteral("x.orvane")), QDir::currentPath());
    }
}

TEST(PanelFolders, LastUsedThenTheProjectsFolderThenTheUsersOnlyWhereTheyExist) {
    const UserFolders pictures{"Pictures"};
    QTemporaryDir used, projects;
    const QString gone = used.filePath(QStringLiteral("gone"));
    const QString projectFile = projects.filePath(QStringLiteral("Spiral.orvane"));
    struct Case {
        const char* what;
        QString lastUsed;
        std::optional<QString> projectFile;
        QString expected;
    };
    const Case cases[] = {
        {"last used", used.path(), projectFile, used.path()},
        {"last used, no project file", used.path(), std::nullopt, used.path()},
        {"last used has gone: the project's folder", gone, projectFile, projects.path()},
        {"a relative last folder is not read against the working directory", QStringLiteral("."), projectFile,
         projects.path()},
        {"nothing used: the project's folder", QString(), projectFile, projects.path()},
        {"the project's folder has gone: Pictures", QString(), gone + QStringLiteral("/a.orvane"),
         homeFolder("Pictures")},
        {"untitled: Pictures", QString(), std::nullopt, homeFolder("Pictures")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(startFolder(FileKind::picture, c.lastUsed, c.projectFile), c.expected);
    }
}

TEST(PanelFolders, SaveAsAndOpenStartWhereTheLastProjectWasChosenThenInItsFolder) {
    const UserFolders documents{"Documents"};
    QTemporaryDir a, b;
    FakeSoundLoader sound;
    auto project = ProjectModel::demo();
    ScriptedFilePanels panels;

    // A fresh start: Documents for projects, and nothing remembered yet.
    panels.savePaths = {a.filePath(QStringLiteral("One.orvane"))};
    ASSERT_TRUE(ProjectFiles::saveAs(*project, panels));
    EXPECT_EQ(panels.folders.back(), homeFolder("Documents"));
    EXPECT_EQ(panels.proposedNames.back(), QStringLiteral("Untitled.orvane"));

    // After a save, the open panel starts where the project went.
    ProjectFiles::open(*project, panels); // cancelled
    EXPECT_EQ(panels.folders.back(), a.path());

    // After opening a file elsewhere, Save As starts there, and so does a panel for a
    // kind nothing was chosen for yet.
    auto other = fullProject(sound.loader());
    ASSERT_TRUE(writeProject(*other, b.filePath(QStringLiteral("Two.orvane"))));
    History::of(*project).setSoundLoader(sound.loader());
    panels.openPaths = {b.filePath(QStringLiteral("Two.orvane"))};
    ProjectFiles::open(*project, panels);
    ASSERT_EQ(project->fileURL(), b.filePath(QStringLiteral("Two.orvane")));
    ProjectFiles::saveAs(*project, panels); // cancelled
    EXPECT_EQ(panels.folders.back(), b.path());
    EXPECT_EQ(panels.proposedNames.back(), QStringLiteral("Two.orvane"));
    EXPECT_EQ(panels.startFolder(FileKind::movie, *project), b.path());
    // A cancelled panel remembers nothing.
    EXPECT_EQ(panels.folderMemory().lastFolder(FileKind::project), b.path());
    EXPECT_EQ(panels.folderMemory().lastFolder(FileKind::movie), QString());
}
