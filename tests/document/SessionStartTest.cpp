// The session file at the program's start: a damaged one is kept under a name that says
// so (a few at most) instead of being replaced by the next write, and what killed writes
// of the session or of a project left beside them is removed (a project's by a sweep off
// the saving thread), but only names with the program's mark, never a user's file of a
// temporary name's old shape, and never a write still in progress.
#include "DocTestUtil.h"

#include "document/FilePanels.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/SessionStart.h"
#include "model/ShownText.h"
#include "model/WriteLeftovers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

constexpr std::int64_t kSecond = 1000000000;

class SessionStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        project = ProjectModel::demo();
        History::of(*project).setSoundLoader(sound.loader());
        session = dir.filePath(QStringLiteral("session.json"));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Sets a file's last-written time, in nanoseconds since the epoch.
    static void setWritten(const QString& file, std::int64_t ns) {
        const timespec times[2] = {{ns / kSecond, ns % kSecond}, {ns / kSecond, ns % kSecond}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    QStringList entries() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A session of this project, cut after half its bytes, as a crash of a plain write leaves it.
    QByteArray cutShortSession() {
        EXPECT_TRUE(History::of(*project).saveSession(session));
        const QByteArray whole = contents(session);
        return whole.left(whole.size() / 2);
    }

    QTemporaryDir dir;
    FakeSoundLoader sound;
    std::unique_ptr<ProjectModel> project;
    QString session;
};

} // namespace

TEST_F(SessionStartTest, ADamagedSessionIsKeptUnderANameThatSaysSoAndTheNextWriteSparesIt) {
    const QByteArray damaged = cutShortSession();
    write(session, damaged);
    ProjectModel fresh;
    History& history = History::of(fresh);
    const SessionStart start = restoreSessionAtStart(history, session);
    EXPECT_FALSE(start.restored);
    ASSERT_TRUE(start.damage);
    ASSERT_TRUE(start.keptAs);
    const QString kept = QFileInfo(*start.keptAs).fileName();
    EXPECT_TRUE(kept.startsWith("session.damaged-") && kept.endsWith(".json")) << kept.toStdString();
    EXPECT_EQ(QFileInfo(*start.keptAs).absolutePath(), QFileInfo(session).absolutePath());
    EXPECT_EQ(contents(*start.keptAs), damaged) << "the bytes are kept exactly";
    EXPECT_FALSE(QFile::exists(session));
    const QString message = start.message(session);
    EXPECT_TRUE(message.startsWith(QStringLiteral("The last session could not be restored (") +
                                   boundedText(QString::fromStdString(readSessionFile(*start.keptAs).error))))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral(" Its file was kept as \u201C") + *start.keptAs + QStringLiteral("\u201D.")))
        << message.toStdString();

    // The next session write makes a new file and leaves the kept one alone.
    ASSERT_TRUE(history.saveSession(session));
    EXPECT_TRUE(readSessionFile(session).ok());
    EXPECT_EQ(contents(*start.keptAs), damaged);
}

TEST_F(SessionStartTest, OnlyTheNewestFewDamagedSessionsAreKept) {
    const QStringList older{"session.damaged-2020-01-01-000000.json", "session.damaged-2020-01-02-000000.json",
                            "session.damaged-2020-01-03-000000.json", "session.damaged-2020-01-04-000000.json"};
    for (const QString& name : older) write(path(name), "old");
    write(path("session.damaged-notes.txt"), "not one of them");
    write(session, "{\"project\":");
    ProjectModel fresh;
    const SessionStart start = restoreSessionAtStart(History::of(fresh), session);
    ASSERT_TRUE(start.keptAs);
    EXPECT_EQ(entries(), (QStringList{older[2], older[3], QFileInfo(*start.keptAs).fileName(), "session.damaged-notes.txt"}));
    EXPECT_EQ(kKeptDamagedSessions, 3);
}

TEST_F(SessionStartTest, AMissingOrMerelyRefusedSessionIsNotDamaged) {
    ProjectModel fresh;
    const SessionStart missing = restoreSessionAtStart(History::of(fresh), session);
    EXPECT_FALSE(missing.restored);
    EXPECT_FALSE(missing.damage);
    EXPECT_TRUE(missing.message(session).isEmpty());

    // A well-formed session without layers is ignored, as always, and stays where it is.
    SessionData empty{snapshotProject(*project), std::nullopt, false, 0};
    empty.project.layers.clear();
    write(session, QByteArray::fromStdString(encodeSession(empty).text));
    const SessionStart refused = restoreSessionAtStart(History::of(fresh), session);
    EXPECT_FALSE(refused.restored);
    EXPECT_FALSE(refused.damage);
    EXPECT_EQ(entries(), QStringList{"session.json"});

    // A good one is restored.
    ASSERT_TRUE(History::of(*project).saveSession(session));
    EXPECT_TRUE(restoreSessionAtStart(History::of(fresh), session).restored);
}

// Only the write's own temporary names go, and only those last written before the moment
// given and not locked by a write in progress.
TEST_F(SessionStartTest, LeftoversOfKilledWritesGoAndNothingElse) {
    const std::int64_t cutoff = 1700000000 * kSecond;
    write(session, "{}");
    struct Case {
        const char* name;
        std::int64_t written;
        bool removed;
    };
    const Case cases[] = {
        {".session.json.orvane-partial-AbC123", cutoff - 3600 * kSecond, true},
        {".session.json.orvane-partial-zz9900", cutoff - 1, true},
        {".session.json.orvane-partial-NeW123", cutoff + 1, false},    // written since: a write of now
        {".session.json.orvane-partial-Lock12", cutoff - 3600 * kSecond, false}, // locked below
        // The user's own files, whatever their shape: the old shape of a temporary name
        // (a dot, the name, six letters or digits) is no proof that a write made them.
        {".session.json.backup", cutoff - 3600 * kSecond, false},
        {".session.json.v1old2", cutoff - 3600 * kSecond, false},
        {".session.json.AbC123", cutoff - 3600 * kSecond, false},
        {".session.json.orvane-partial-12345", cutoff - 3600 * kSecond, false},  // five letters
        {".session.json.orvane-partial-abc-12", cutoff - 3600 * kSecond, false},
        {".session.json.orvane-partial-AbC1234", cutoff - 3600 * kSecond, false},
        {"session.json.orvane-partial-AbC123", cutoff - 3600 * kSecond, false},
        {".other.json.orvane-partial-AbC123", cutoff - 3600 * kSecond, false},
        {".session.jsonA.orvane-partial-AbC123", cutoff - 3600 * kSecond, false},
    };
    for (const Case& c : cases) {
        write(path(c.name), "partial");
        setWritten(path(c.name), c.written);
    }
    // A link with a leftover's name is not a leftover, whatever it points to.
    ASSERT_TRUE(QFile::link(path("session.json"), path(".session.json.orvane-partial-LnK123")));
    setWritten(path(".session.json.orvane-partial-LnK123"), cutoff - 3600 * kSecond);
    // A write in progress (of a second instance) holds its lock.
    const int held =
        ::open(QFile::encodeName(path(".session.json.orvane-partial-Lock12")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    EXPECT_EQ(removeWriteLeftovers(session, cutoff), 2);
    ::close(held);
    for (const Case& c : cases) EXPECT_EQ(QFile::exists(path(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo(path(".session.json.orvane-partial-LnK123")).isSymLink());
    EXPECT_EQ(contents(session), "{}");
    // Unlocked now, the last one goes too.
    EXPECT_EQ(removeWriteLeftovers(session, cutoff), 1);
    EXPECT_FALSE(QFile::exists(path(".session.json.orvane-partial-Lock12")));
}

TEST_F(SessionStartTest, StartRemovesTheSessionsLeftoversAndASaveItsProjects) {
    const std::int64_t before = processStartNanoseconds() - 60 * kSecond;
    const QStringList usersOwn{".session.json.backup", ".session.json.v1old2", ".Spiral.orvane.backup",
                               ".Spiral.orvane.v1old2", ".Spiral.orvane.Old123"};
    for (const QString& name : usersOwn) {
        write(path(name), "mine");
        setWritten(path(name), before);
    }
    write(path(".session.json.orvane-partial-Old123"), "partial");
    setWritten(path(".session.json.orvane-partial-Old123"), before);
    ProjectModel fresh;
    restoreSessionAtStart(History::of(fresh), session);
    EXPECT_FALSE(QFile::exists(path(".session.json.orvane-partial-Old123")));

    // A project's leftovers go when the project is saved again, swept away from the
    // window's thread (the save itself never lists the folder); one of a write that began
    // after this process started is left alone.
    const QString file = path("Spiral.orvane");
    write(path(".Spiral.orvane.orvane-partial-Old123"), "partial");
    setWritten(path(".Spiral.orvane.orvane-partial-Old123"), before);
    write(path(".Spiral.orvane.orvane-partial-Now123"), "partial");
    project->setFileURL(file);
    ScriptedFilePanels panels;
    holdLeftoverSweeps(true);
    ASSERT_TRUE(ProjectFiles::save(*project, panels));
    EXPECT_TRUE(QFile::exists(path(".Spiral.orvane.orvane-partial-Old123"))) << "the save swept its folder itself";
    holdLeftoverSweeps(false);
    waitForLeftoverSweeps();
    EXPECT_FALSE(QFile::exists(path(".Spiral.orvane.orvane-partial-Old123")));
    EXPECT_TRUE(QFile::exists(path(".Spiral.orvane.orvane-partial-Now123")));
    EXPECT_TRUE(QFile::exists(file));
    for (const QString& name : usersOwn) EXPECT_EQ(contents(path(name)), "mine") << name.toStdString();
}
