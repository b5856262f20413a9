// The session file at the program's start: a damaged one (bytes that are not a session,
// or more of them than a session has) is moved whole under a name that says so instead
// of being replaced by the next write, and every such copy stays; one that cannot be read
// is not damaged and stays, and what killed writes of the session or of a
// project left beside them is removed (a project's by a sweep off the saving thread), but
// only names with the program's mark, never a user's file of a temporary name's old
// shape, and never a write still in progress.
#include "DocTestUtil.h"
#include "ExfatDisk.h"
#include "FileFaultTable.h"

#include "document/FilePanels.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/SessionCopies.h"
#include "document/SessionStart.h"
#include "model/ShownText.h"
#include "model/SystemError.h"
#include "model/WriteLeftovers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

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

// On an exFAT disk (a stick formatted for every computer, through FUSE), which has
// neither a rename that refuses to replace nor hard links, a damaged session is put aside
// all the same, and the window's own session is written and kept in its place.
TEST_F(SessionStartTest, ADamagedSessionOnAnExfatDiskIsPutAsideAndTheWindowsSessionKept) {
    ExfatDisk disk(dir.path());
    if (QString why; !disk.mount(&why)) GTEST_SKIP() << "no exFAT disk here: " << why.toStdString();
    const QString there = disk.path() + QStringLiteral("/session.json");
    const QByteArray damaged = cutShortSession();
    write(there, damaged);
    ProjectModel fresh;
    History& history = History::of(fresh);
    history.setSoundLoader(sound.loader());
    const SessionStart start = restoreSessionAtStart(history, there);
    ASSERT_TRUE(start.keptAs) << start.message(there).toStdString();
    EXPECT_TRUE(QFileInfo(*start.keptAs).fileName().startsWith(QStringLiteral("session.damaged-1-")));
    EXPECT_EQ(contents(*start.keptAs), damaged);
    EXPECT_FALSE(start.message(there).contains(QStringLiteral("not kept"))) << start.message(there).toStdString();

    // The window's session goes in the file's place at its next write, and is the one
    // the next start restores.
    history.setSessionPath(there);
    history.setSessionEnabled();
    fresh.layers()[0]->setName(QStringLiteral("Kept on the stick"));
    ASSERT_TRUE(history.saveSession()) << history.sessionError();
    EXPECT_TRUE(history.sessionError().empty()) << history.sessionError();
    ProjectModel next;
    ASSERT_TRUE(History::of(next).restoreSession(there));
    EXPECT_EQ(next.layers()[0]->name(), QStringLiteral("Kept on the stick"));
    EXPECT_EQ(contents(*start.keptAs), damaged);
}

// Every damaged session moved aside is kept, numbered in the order they were made: four
// damaged starts within one second keep four copies, numbered on past copies dated in the
// future (the clock was set back since). A file of the user's that only has a copy's name
// is not the program's to remove either, and nothing else beside it is touched.
TEST_F(SessionStartTest, EveryDamagedSessionIsKeptInTheOrderTheyWereMade) {
    const QStringList future{"session.damaged-7-2099-01-01-000000.json", "session.damaged-8-2099-01-02-000000.json",
                             "session.damaged-9-2099-01-03-000000.json"};
    for (const QString& name : future) write(path(name), "from before the clock was set back");
    const QStringList others{"session.damaged-1-2020-01-01-000000.json", // the user's, under a copy's name
                             "session.damaged-2020-01-01-000000.json", "session.damaged-notes.txt",
                             "session.damaged-0-2020-01-01-000000.json"};
    for (const QString& name : others) write(path(name), "not one of them");
    ASSERT_TRUE(QFile::link(path("session.damaged-notes.txt"), path("session.damaged-4-2020-01-01-000000.json")));

    QStringList kept;
    for (int start = 1; start <= 4; ++start) {
        const QByteArray damaged = "{\"project\": " + QByteArray::number(start);
        write(session, damaged);
        ProjectModel fresh;
        const SessionStart s = restoreSessionAtStart(History::of(fresh), session);
        ASSERT_TRUE(s.keptAs) << start;
        EXPECT_EQ(contents(*s.keptAs), damaged);
        kept << QFileInfo(*s.keptAs).fileName();
    }
    // Numbered on from the highest copy there (and 10 is newer than 9).
    for (int start = 1; start <= 4; ++start)
        EXPECT_TRUE(kept[start - 1].startsWith(QStringLiteral("session.damaged-%1-").arg(9 + start)))
            << kept[start - 1].toStdString();
    QStringList expected = future + others + kept + QStringList{"session.damaged-4-2020-01-01-000000.json"};
    expected.sort();
    EXPECT_EQ(entries(), expected);
    for (int start = 1; start <= 4; ++start)
        EXPECT_EQ(contents(path(kept[start - 1])), "{\"project\": " + QByteArray::number(start));
    for (const QString& name : others) EXPECT_EQ(contents(path(name)), "not one of them") << name.toStdString();
}

// A copy's number is counted on whatever its length, past every machine integer, and by
// its value: 100 comes after 99.
TEST_F(SessionStartTest, ACopysNumberOfAnyLengthCountsOn) {
    const struct Case {
        QStringList there; // numbers of copies already beside the session
        QString next;
    } cases[] = {
        {{"99", "100"}, "101"},
        {{"9223372036854775807"}, "9223372036854775808"},
        {{"18446744073709551615", "7"}, "18446744073709551616"},
        {{QString(40, '9'), "12"}, "1" + QString(40, '0')},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next.toStdString());
        const QString here = path(QString::number(++folder));
        ASSERT_TRUE(QDir().mkpath(here));
        for (const QString& n : c.there)
            write(here + "/session.damaged-" + n + "-2020-01-01-000000.json", "an older copy");
        const QString file = here + "/session.json";
        write(file, "{");
        ProjectModel fresh;
        const SessionStart s = restoreSessionAtStart(History::of(fresh), file);
        ASSERT_TRUE(s.keptAs) << s.keepError.toStdString();
        EXPECT_TRUE(QFileInfo(*s.keptAs).fileName().startsWith("session.damaged-" + c.next + "-"))
            << s.keptAs->toStdString();
        EXPECT_EQ(QDir(here).entryList(QDir::Files).size(), c.there.size() + 1);
    }
}

// The form of a copy's name, taken apart: the number's digits, or none.
TEST_F(SessionStartTest, TheNumberOfACopysName) {
    const QString file = path("session.json");
    const struct Case {
        const char* name;
        const char* kind;
        QString number;
    } cases[] = {
        {"session.damaged-12-2026-01-02-030405.json", "damaged", "12"},
        {"session.kept-3-2026-01-02-030405.json", "kept", "3"},
        {"session.damaged-123456789012345678901234567890-2026-01-02-030405.json", "damaged",
         "123456789012345678901234567890"},
        {"session.kept-3-2026-01-02-030405.json", "damaged", {}},
        {"session.damaged-012-2026-01-02-030405.json", "damaged", {}},
        {"session.damaged-0-2026-01-02-030405.json", "damaged", {}},
        {"session.damaged--2026-01-02-030405.json", "damaged", {}},
        {"session.damaged-2026-01-02-030405.json", "damaged", {}},
        {"session.damaged-1x-2026-01-02-030405.json", "damaged", {}},
        {"session.damaged-1-2026-1-02-030405.json", "damaged", {}},
        {"session.damaged-1-2026-01-02-03040.json", "damaged", {}},
        {"session.damaged-1-2026-01-02_030405.json", "damaged", {}},
        {"session.damaged-1-2026-01-02-030405.json.bak", "damaged", {}},
        {"Session.damaged-1-2026-01-02-030405.json", "damaged", {}},
        {"other.damaged-1-2026-01-02-030405.json", "damaged", {}},
        {"session.damaged-١-2026-01-02-030405.json", "damaged", {}}, // an Arabic-Indic one
    };
    for (const Case& c : cases)
        EXPECT_EQ(copyNumber(QString::fromUtf8(c.name), file, QString::fromLatin1(c.kind)), c.number) << c.name;
}

// Only bytes read and found not to be a session are damaged. A good session that cannot
// be read (here: "Permission denied", as chmod 000 gives) stays where it is, byte for
// byte, however many starts meet it; the window says why and does not write over it.
// Once it can be read again it is the window's next write that puts it aside, as a kept
// copy that no damaged start ever removes.
TEST_F(SessionStartTest, AnUnreadableSessionIsNotDamagedAndIsNeverWrittenOver) {
    ASSERT_TRUE(History::of(*project).saveSession(session));
    const QByteArray good = contents(session);
    FileFaultTable faults(path("faults"));
    faults.useHere();
    faults.fail("read", EACCES, session);

    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        ProjectModel fresh;
        History& history = History::of(fresh);
        history.setSessionPath(session);
        history.setSessionEnabled();
        const SessionStart s = restoreSessionAtStart(history, session);
        EXPECT_FALSE(s.restored);
        EXPECT_FALSE(s.damage);
        EXPECT_TRUE(s.message(session).isEmpty());
        EXPECT_EQ(history.sessionError(), "its file there cannot be read and is left as it is: Permission denied");
        EXPECT_EQ(history.sessionFolder(), dir.path());
        history.startHousekeeping();
        fresh.layers().front()->setR0(40 + start);
        history.housekeeping(false);
        EXPECT_FALSE(history.saveSession());
        EXPECT_TRUE(history.needsAutosave()) << "tried again";
        EXPECT_EQ(contents(session), good);
        EXPECT_EQ(entries(), (QStringList{"faults", "session.json"}));
    }

    ProjectModel fresh;
    History& history = History::of(fresh);
    history.setSessionPath(session);
    history.setSessionEnabled();
    restoreSessionAtStart(history, session);
    fresh.layers().front()->setR0(77);
    faults.clear(); // readable again
    EXPECT_TRUE(history.saveSession());
    EXPECT_TRUE(history.sessionError().empty());
    const QStringList kept = QDir(dir.path()).entryList({"session.kept-*.json"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1) << entries().join(", ").toStdString();
    EXPECT_EQ(contents(path(kept.front())), good);
    EXPECT_TRUE(history.sessionNote().contains(QStringLiteral("\u201C") + path(kept.front()) + QStringLiteral("\u201D")))
        << history.sessionNote().toStdString();
    EXPECT_EQ(readSessionFile(session).value->project.layers[0].base.at("R0"), 77);

    // Damaged starts after it keep their own copies and leave the kept copy alone.
    for (int start = 1; start <= 4; ++start) {
        write(session, "{");
        ProjectModel again;
        restoreSessionAtStart(History::of(again), session);
    }
    EXPECT_EQ(contents(path(kept.front())), good);
    EXPECT_EQ(QDir(dir.path()).entryList({"session.damaged-*.json"}, QDir::Files).size(), 4);
}

// Bytes that can be read but are more than any session holds (a lowered bound stands for
// the 256 MB one here) are no session: the file is moved aside whole, never read into
// memory whole, and the window keeps its session again at once. Over the bound but not
// readable at all, it is not damaged: it stays as it is, and is not written over.
TEST_F(SessionStartTest, ASessionFileLargerThanASessionIsKeptAsideWholeAndTheSessionIsKeptAgain) {
    const struct Limit {
        Limit() { setProjectTextLimit(std::size_t{1} << 20); }
        ~Limit() { setProjectTextLimit(0); }
    } limit;
    const QByteArray large((1 << 20) + 1, 'x');
    FileFaultTable faults(path("faults"));
    faults.useHere();
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "it can be read" : "it cannot be read");
        write(session, large);
        if (!readable) faults.fail("read", EIO, session);
        ProjectModel fresh;
        History& history = History::of(fresh);
        history.setSessionPath(session);
        history.setSessionEnabled();
        const SessionStart s = restoreSessionAtStart(history, session);
        EXPECT_FALSE(s.restored);
        history.startHousekeeping();
        fresh.layers().front()->setR0(42);
        history.housekeeping(false);
        if (readable) {
            ASSERT_TRUE(s.damage);
            EXPECT_EQ(*s.damage, "the file is too large (2 MB; the limit is 1 MB)");
            ASSERT_TRUE(s.keptAs) << s.keepError.toStdString();
            EXPECT_TRUE(QFileInfo(*s.keptAs).fileName().startsWith("session.damaged-1-")) << s.keptAs->toStdString();
            EXPECT_EQ(contents(*s.keptAs), large);
            EXPECT_TRUE(s.message(session).endsWith(QStringLiteral(" Its file was kept as \u201C") + *s.keptAs +
                                                    QStringLiteral("\u201D.")))
                << s.message(session).toStdString();
            EXPECT_TRUE(history.sessionError().empty()) << history.sessionError();
            EXPECT_TRUE(history.saveSession());
            EXPECT_EQ(readSessionFile(session).value->project.layers[0].base.at("R0"), 42);
            EXPECT_EQ(contents(*s.keptAs), large);
            ASSERT_TRUE(QFile::remove(*s.keptAs));
        } else {
            EXPECT_FALSE(s.damage);
            EXPECT_EQ(history.sessionError(),
                      "its file there cannot be read and is left as it is: " + systemErrorText(EIO).toStdString());
            EXPECT_FALSE(history.saveSession());
            EXPECT_EQ(contents(session), large);
            EXPECT_EQ(entries(), (QStringList{"faults", "session.json"}));
        }
    }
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
