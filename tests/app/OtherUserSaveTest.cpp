// Save as an ordinary user meets it, with the real program run as another user than root
// (whom permissions do not stop) on a private X server: Ctrl+S over the user's own
// read-only project, and over another user's project in a folder the user may write, puts
// up the Save alert and leaves the file as it was, its bytes, owner and permissions; a
// rename in the folder would have replaced it. What the alert says is checked beside the
// window (tests/document/SaveFailureTest).
#include "ChildHome.h"
#include "WindowedChild.h"
#include "XServer.h"

#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kUser = 65534; // "nobody": an ordinary user, not the one who runs the tests

// A folder under /tmp the other user can reach (the tests' own temporary folders are the
// running user's alone), removed with all it holds when this goes.
class ReachableFolder {
public:
    ReachableFolder() {
        QByteArray pattern = "/tmp/orvane-user-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr && ::chmod(pattern.constData(), 0755) == 0) path_ = QFile::decodeName(pattern);
    }
    ~ReachableFolder() {
        if (!path_.isEmpty()) QDir(path_).removeRecursively();
    }
    ReachableFolder(const ReachableFolder&) = delete;
    ReachableFolder& operator=(const ReachableFolder&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Gives `root` and all it holds to `user`.
void giveTo(const QString& root, uid_t user) {
    ::lchown(QFile::encodeName(root).constData(), user, user);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) ::lchown(QFile::encodeName(it.next()).constData(), user, user);
}

struct Look {
    QByteArray bytes;
    struct stat st {};
};

Look lookAt(const QString& file) {
    Look l;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) l.bytes = f.readAll();
    ::stat(QFile::encodeName(file).constData(), &l.st);
    return l;
}

class OtherUserSave : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
        if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        ASSERT_FALSE(root.path().isEmpty());
        home = std::make_unique<ChildHome>(root.path() + "/child");
        ASSERT_TRUE(QDir().mkpath(work));
        giveTo(root.path(), kUser);
        // The program must be one the user may run from where it was built.
        QProcess probe;
        WindowedChild::runAs(probe, kUser);
        probe.start(QStringLiteral(ORVANE_EXE), {QStringLiteral("--version")});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "the program cannot be run as another user here (its build folder is not theirs to reach)";
        QString error;
        ASSERT_TRUE(xvfb.start(&error)) << error.toStdString();
        x = std::make_unique<XClient>(xvfb.display());
        ASSERT_TRUE(x->connected());
    }

    // A project file "NAME.orvane" in the work folder, owned by `owner` with `mode`.
    QString project(const QString& name, uid_t owner, mode_t mode) {
        const QString file = work + "/" + name + ".orvane";
        orvane::ProjectModel p;
        p.layers()[0]->setName(name);
        EXPECT_TRUE(orvane::writeProject(p, file));
        EXPECT_EQ(::chown(QFile::encodeName(file).constData(), owner, owner), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
        return file;
    }

    // A window of the program titled `title`, or 0.
    std::uint32_t windowTitled(const WindowedChild& p, const QString& title, int ms = 30000) {
        std::uint32_t found = 0;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (const std::uint32_t w : x->viewableWindowsOf(p.pid()))
                    if (x->title(w) == shownTitle(title)) found = w;
                return p.running() && found != 0;
            },
            ms));
        return found;
    }

    ReachableFolder root;
    std::unique_ptr<ChildHome> home;
    const QString work = root.path() + "/work";
    Xvfb xvfb;
    std::unique_ptr<XClient> x;
};

} // namespace

TEST_F(OtherUserSave, SaveLeavesAFileTheUserMayNotWriteAsItWasAndSaysSo) {
    struct Case {
        const char* what;
        QString name;
        uid_t owner;
        mode_t mode;
    };
    const Case cases[] = {
        {"the user's own read-only project", "Mine", kUser, 0444},
        {"another user's project in the user's folder", "Theirs", 0, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = project(c.name, c.owner, c.mode);
        const Look before = lookAt(file);
        WindowedChild program(*home, xvfb.display(), work, {file}, {}, {}, QStringLiteral(ORVANE_EXE), {}, kUser);
        const std::uint32_t window = windowTitled(program, c.name);
        ASSERT_NE(window, 0u) << program.errors().toStdString();
        ASSERT_TRUE(x->canFakeInput());
        x->focus(window);
        x->key('s', false, true);
        EXPECT_NE(windowTitled(program, QStringLiteral("Save")), 0u) << "no Save alert";
        const Look after = lookAt(file);
        EXPECT_EQ(after.bytes, before.bytes);
        EXPECT_EQ(after.st.st_ino, before.st.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st.st_uid, c.owner);
        EXPECT_EQ(after.st.st_mode & 07777, c.mode);
        EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden).filter(c.name), QStringList{c.name + ".orvane"})
            << "nothing is left beside it";
        program.terminate();
        EXPECT_TRUE(program.exitedCleanly()) << program.errors().toStdString();
    }
}
