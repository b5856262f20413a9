// Runs the built executable's self test the way a user would.
#include "GermanLocale.h"
#include "NoLocksRun.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

namespace {

struct Result {
    int status = -1;
    QStringList lines;
    QByteArray err;
};

Result runSelfTest(const QString& folder, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANE_EXE), {QStringLiteral("--selftest"), folder});
    p.waitForFinished(300000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    Result r{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, out.split('\n'), p.readAllStandardError()};
    // Every line ends in a newline: the split leaves one empty piece at the end.
    EXPECT_TRUE(out.endsWith('\n'));
    if (!r.lines.isEmpty() && r.lines.back().isEmpty()) r.lines.removeLast();
    return r;
}

// "PASS" or "FAIL", two spaces, a name, two spaces, a detail that may be empty.
const QRegularExpression kCheckLine(QStringLiteral("^(PASS|FAIL)  (.+?)  (.*)$"));

QString failures(const QStringList& lines) {
    return lines.filter(QRegularExpression(QStringLiteral("^FAIL"))).join('\n');
}

std::filesystem::path sessionFile() {
    return orvaneTestRoot() / "home" / ".local" / "share" / "Orvane" / "session.json";
}

class SelfTestRun : public ::testing::Test {
protected:
    QTemporaryDir tmp;
};

} // namespace

TEST_F(SelfTestRun, AllNinetyEightChecksPassAndTheFolderHoldsItsFiles) {
    const QString folder = tmp.filePath(QStringLiteral("work/nested"));
    const Result r = runSelfTest(folder);

    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    ASSERT_EQ(r.lines.size(), 99) << r.lines.join('\n').toStdString();
    std::set<QString> names;
    for (int i = 0; i < 98; ++i) {
        const auto m = kCheckLine.match(r.lines[i]);
        ASSERT_TRUE(m.hasMatch()) << r.lines[i].toStdString();
        EXPECT_TRUE(names.insert(m.captured(2)).second) << "twice: " << m.captured(2).toStdString();
    }
    EXPECT_TRUE(r.lines.front().startsWith(QStringLiteral("PASS  keyframe linear  ")));
    EXPECT_TRUE(r.lines[97].startsWith(QStringLiteral("PASS  H.264 too big says so  ")));
    // The keyboard group follows the timing check, in its order, with its one detail.
    const auto timing = r.lines.indexOf(QRegularExpression(QStringLiteral("PASS  playback on whole frames  .*")));
    ASSERT_EQ(timing, 56);
    const QStringList keyboard{
        QStringLiteral("PASS  space plays when nothing is being typed  "),
        QStringLiteral("PASS  space in a number field commits and plays  "),
        QStringLiteral("PASS  space types in a name  "),
        QStringLiteral("PASS  space after typing a number commits it and plays  typed true fps 12 playing true"),
        QStringLiteral("PASS  space again pauses  "),
        QStringLiteral("PASS  space while typing a name doesn't play  "),
        QStringLiteral("PASS  clicking outside a field ends typing  "),
        QStringLiteral("PASS  then space plays  "),
    };
    EXPECT_EQ(r.lines.mid(timing + 1, 8), keyboard);
    EXPECT_TRUE(r.lines[timing + 9].startsWith(QStringLiteral("PASS  audio loads  ")));
    EXPECT_EQ(r.lines.back(), QStringLiteral("ALL PASS")) << failures(r.lines).toStdString();
    EXPECT_EQ(r.status, 0);

    const QDir dir(folder);
    for (const char* name : {"test.svg", "roundtrip.orvane", "session.json", "fps.orvane", "tone.wav", "lines.svg",
                             "silent.mov", "stepped.mov", "sound.mov", "sound-late.mov", "sound-early.mov",
                             "wide-hevc.mov"})
        EXPECT_TRUE(dir.exists(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(dir.exists(QStringLiteral("too-big.mov")));
    // The user's session file (HOME points into the test's own folder) is never written.
    EXPECT_FALSE(std::filesystem::exists(sessionFile()));
}

// A work folder that cannot be made would fail every check that writes, one by one: the
// run says it once instead, naming the folder, and runs no check.
TEST_F(SelfTestRun, AFolderThatCannotBeMadeFailsOnceBeforeAnyCheck) {
    // The work folder would have to live inside a regular file.
    const QString blocker = tmp.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const Result r = runSelfTest(blocker + QStringLiteral("/work"));

    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    ASSERT_EQ(r.lines.size(), 1) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines[0], QStringLiteral("error: cannot use the folder \"") + blocker + QStringLiteral("/work\": Not a directory"));
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFileInfo(blocker).isDir());
}

TEST_F(SelfTestRun, DetailsAreTheSameUnderAGermanLocale) {
    const QString locales = orvane::test::germanLocaleFolder(tmp.filePath(QStringLiteral("locales")));
    if (locales.isEmpty()) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 here";

    const Result plain = runSelfTest(tmp.filePath(QStringLiteral("c")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    orvane::test::useGermanLocale(env, locales);
    const Result german = runSelfTest(tmp.filePath(QStringLiteral("de")), env);

    EXPECT_TRUE(german.err.isEmpty()) << german.err.toStdString();
    ASSERT_EQ(german.lines.size(), plain.lines.size());
    for (int i = 0; i < plain.lines.size(); ++i) {
        // Real-time playback may stop on a different whole frame; its name still matches.
        if (plain.lines[i].contains(QStringLiteral("  playback on whole frames  "))) {
            EXPECT_EQ(german.lines[i].section("  ", 0, 1), plain.lines[i].section("  ", 0, 1));
            continue;
        }
        EXPECT_EQ(german.lines[i], plain.lines[i]);
    }
    EXPECT_TRUE(german.lines.contains(QStringLiteral("PASS  sound stays on the timeline  9.90 / -9.90")))
        << german.lines.join('\n').toStdString();
}

// On a disk without locks (every lock the program asks for refused, as NFS without its
// lock service refuses them), every check that writes a file still writes it, and all pass.
TEST_F(SelfTestRun, EveryCheckPassesWhereNoLockCanBeHad) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    refuseEveryLock(env);
    const Result r = runSelfTest(tmp.filePath(QStringLiteral("unlocked")), env);
    EXPECT_EQ(r.status, 0) << failures(r.lines).toStdString();
    EXPECT_EQ(failures(r.lines), QString());
    EXPECT_EQ(r.lines.size(), 99) << r.lines.join('\n').toStdString();
}
