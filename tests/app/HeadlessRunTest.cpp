// Runs the real executable the way a user or a script would.
#include "FileBytes.h"
#include "FileFaultTable.h"
#include "HeldLease.h"
#include "NoLocksRun.h"
#include "NotAFile.h"
#include "model/ScreenLook.h"
#include "model/ShownText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>

#include <sched.h>

namespace {

struct Result {
    int status = -1;
    QString out;
    QByteArray err;
};

// processors: how many processors the program may run on (0: as many as this test may).
Result runOrvane(const QStringList& args, const QString& dir, int processors = 0,
                 const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    if (processors > 0) {
        cpu_set_t allowed, chosen;
        CPU_ZERO(&chosen);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < processors; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &chosen), ++n;
        p.setChildProcessModifier([chosen] { sched_setaffinity(0, sizeof chosen, &chosen); });
    }
    p.start(QStringLiteral(ORVANE_EXE), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), p.readAllStandardError()};
}

// The program run in `dir` with `flag` and a value the shell makes with printf from
// `printed`: bytes no text argument can carry, such as 0x80 ("\\200").
Result runWithBytes(const QString& dir, const QString& flag, const QString& printed) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" %1 \"$(printf '%2')\"").arg(flag, printed), QStringLiteral(ORVANE_EXE)});
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), p.readAllStandardError()};
}

class Headless : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_F(Headless, FrameWritesThePngAndSaysSo) {
    const Result r = runOrvane({"--frame", "demo.png", "--time", "4.5"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "wrote demo.png (1080x1080)\n");
    EXPECT_TRUE(r.err.isEmpty());
    const QImage img(dir.filePath("demo.png"));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(1080, 1080));
    // Something is drawn on the black background.
    long lit = 0;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4) lit += qGray(img.pixel(x, y)) > 40;
    EXPECT_GT(lit, 100);
}

TEST_F(Headless, SameFlagsGiveTheSameBytes) {
    const QStringList common{"--time", "7", "--look", "phosphor", "--canvas", "640x360"};
    ASSERT_EQ(runOrvane(QStringList{"--frame", "a.png"} + common, dir.path()).status, 0);
    const Result b = runOrvane(QStringList{"--frame", "b.png"} + common, dir.path());
    EXPECT_EQ(b.out, "wrote b.png (640x360)\n");
    QFile fa(dir.filePath("a.png")), fb(dir.filePath("b.png"));
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), fb.readAll());
}

// The program splits a frame's work among as many threads as it has processors: every
// look's frame has the same bytes on one, two, three or eight of them.
TEST_F(Headless, EveryLookGivesTheSameBytesOnAnyNumberOfProcessors) {
    for (const orvane::LookPreset& preset : orvane::ScreenLook::presets()) {
        const QString look = QString::fromUtf8(preset.name.data(), static_cast<qsizetype>(preset.name.size())).toLower();
        SCOPED_TRACE(look.toStdString());
        QByteArray one;
        for (int processors : {1, 2, 3, 8}) {
            const QString name = QStringLiteral("%1.png").arg(processors);
            const Result r = runOrvane({"--frame", name, "--time", "7", "--look", look, "--canvas", "1001x777"}, dir.path(), processors);
            ASSERT_EQ(r.status, 0) << r.out.toStdString();
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            if (processors == 1) {
                one = bytes;
            } else {
                EXPECT_EQ(bytes, one) << processors << " processors";
            }
        }
    }
}

TEST_F(Headless, UnwritableFolderFailsCleanly) {
    const Result r = runOrvane({"--frame", "missing/folder/x.png"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("error: ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("\n"));
    EXPECT_EQ(r.out.count('\n'), 1);
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/folder/x.png")));
}

TEST_F(Headless, TheErrorLineQuotesALongPathCutShort) {
    QString path = QStringLiteral("missing/");
    for (int i = 0; i < 40; ++i) path += QStringLiteral("a-folder-with-a-rather-long-name-%1/").arg(i);
    path += QStringLiteral("x.png");
    const Result r = runOrvane({"--frame", path}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("error: ")) << r.out.left(200).toStdString();
    EXPECT_EQ(r.out.count('\n'), 1);
    EXPECT_LE(r.out.size(), QStringLiteral("error: \n").size() + orvane::kMessageTextMax) << r.out.size();
    EXPECT_TRUE(r.out.contains(QChar(0x2026)));
}

TEST_F(Headless, BenchPrintsOneLinePerLook) {
    const Result r = runOrvane({"--bench", "--selftest", dir.path()}, dir.path());
    EXPECT_EQ(r.status, 0);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith("Clean        ")) << lines[0].toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.endsWith(" ms a frame")) << line.toStdString();
}

// A frame writes only where it says: a named pipe, a device node or a socket given as
// its file is refused with what it is and stays what it was (a pipe that nobody reads
// holds nothing up).
TEST_F(Headless, AFrameOntoWhatIsNotAFileLeavesItAsItWas) {
    for (int i = 0; i < NotAFile::count; ++i) {
        const NotAFile node = NotAFile::all(i);
        SCOPED_TRACE(node.what);
        const QString name = QStringLiteral("out-%1.png").arg(i);
        std::string why;
        ASSERT_TRUE(node.make(dir.filePath(name), why)) << why;
        const Result r = runOrvane({"--frame", name}, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, QStringLiteral("error: cannot write \"%1\": %1 is %2, not a file\n").arg(name, QString::fromUtf8(node.what)));
        EXPECT_TRUE(node.stillThere(dir.filePath(name)));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              NotAFile::count);
}

// A name whose bytes are not UTF-8 cannot be kept as it was typed: it is refused, as the
// window refuses such a project's name, and no other file is written in its place (not
// the name with a replacement character, which is there already). The line names what was
// typed, each byte shown.
TEST_F(Headless, AFrameNamedWithBytesThatAreNotUtf8IsRefused) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dir")));
    const QString lookalike = writeFileBytes(dir.filePath(QStringLiteral("dir/\uFFFD.png")), "mine");
    const Result r = runWithBytes(dir.path(), QStringLiteral("--frame"), QStringLiteral("dir/\\200.png"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error: cannot write \"dir/\\x80.png\": its name is not UTF-8 text, which Orvane cannot keep\n");
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("dir"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("\uFFFD.png")});
    QFile f(lookalike);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
}

// On a disk without locks (every lock the program asks for refused, as NFS without its
// lock service refuses them), a frame is written all the same: the lock of its temporary
// file protects nothing there.
TEST_F(Headless, AFrameIsWrittenWhereNoLockCanBeHad) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    refuseEveryLock(env);
    const Result r = runOrvane({"--frame", "x.png", "--canvas", "640x360"}, dir.path(), 0, env);
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_EQ(r.out, "wrote x.png (640x360)\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("x.png"))).size(), QSize(640, 360));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"x.png"});
}

// A sound that a file server holds under a lease loads once the server lets go, where an
// opening that does not wait is refused meanwhile.
TEST_F(Headless, ASoundUnderALeaseLoadsOnceTheLeaseIsLetGo) {
    const QString sound = dir.filePath(QStringLiteral("beat.wav"));
    {
        QFile wav(sound);
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        // One second of a 440 Hz tone, 16-bit mono at 8 kHz.
        QByteArray data;
        for (int i = 0; i < 8000; ++i) {
            const auto v = static_cast<qint16>(8000.0 * std::sin(2 * 3.14159265358979 * 440.0 * i / 8000.0));
            data.append(static_cast<char>(v & 0xff)).append(static_cast<char>((v >> 8) & 0xff));
        }
        const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
        const auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
        wav.write("RIFF" + le32(36 + static_cast<quint32>(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                  le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(static_cast<quint32>(data.size())) + data);
    }
    const HeldLease lease(sound, {});
    if (!lease.ok()) GTEST_SKIP() << "no lease can be taken here: " << lease.why();
    const Result r = runOrvane({"--frame", "x.png", "--audio", "beat.wav"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "wrote x.png (1080x1080)\n");
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(lease.wasAsked());
}

// The self test's folder named with bytes that are not UTF-8 is refused before anything
// is made, as every output's name is: its checks would write their files into the folder
// of the name with a replacement character, a user's perhaps, which stays as it was.
TEST_F(Headless, ASelfTestFolderNamedWithBytesThatAreNotUtf8IsRefusedBeforeAnythingIsMade) {
    const QString lookalike = dir.filePath(QStringLiteral("st\uFFFDdir"));
    ASSERT_TRUE(QDir().mkpath(lookalike));
    writeFileBytes(lookalike + QStringLiteral("/roundtrip.orvane"), "mine");
    const Result r = runWithBytes(dir.path(), QStringLiteral("--selftest"), QStringLiteral("st\\200dir"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error: cannot use the folder \"st\\x80dir\": its name is not UTF-8 text, which Orvane cannot keep\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("st\uFFFDdir")});
    EXPECT_EQ(QDir(lookalike).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("roundtrip.orvane")});
    QFile f(lookalike + QStringLiteral("/roundtrip.orvane"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
}

// The frame's file put in place, but its folder could not be synced (a folder the user
// may write but not list; an I/O error on its sync): the frame is written, and a warning
// says it is not yet safe from a power cut.
TEST_F(Headless, AFrameWhoseFolderCannotBeSyncedIsWrittenAndSaysSo) {
    FileFaultTable faults(dir.filePath(QStringLiteral("faults")));
    faults.useHere(); // the run inherits the table
    faults.fail("folder-sync", EIO, dir.path());
    const Result r = runOrvane({"--frame", "x.png", "--canvas", "640x360"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "wrote x.png (640x360)\n");
    EXPECT_EQ(r.err, QByteArray("warning: x.png saved, but the folder could not be synced: Input/output error\n"));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("x.png"))).size(), QSize(640, 360));
}
