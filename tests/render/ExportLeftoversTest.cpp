// What a movie export leaves when it fails or is killed: a failed export (a full disk,
// simulated by a file size limit) leaves the destination as it was and nothing beside
// it; a killed export's temporary and partial movies are removed by the next start,
// while those of a running export stay (claimed and locked until they go), and by the
// next export to the same destination; files of the user's never go, whatever their
// names look like.

#include "FileFaultTable.h"
#include "FolderWatch.h"
#include "model/ProjectModel.h"
#include "model/WriteLeftovers.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"
#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvane;

namespace {

// A partial movie beside its destination: the destination's name with the program's mark.
const QString kPartials = QStringLiteral(".*.mov.orvane-partial-*");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList filesIn(const QString& dir, const QString& pattern) {
    return QDir(dir).entryList({pattern}, QDir::Files | QDir::Hidden);
}

// A project whose movie takes a while: 64 × 64, 10 frames a second, `seconds` long,
// with a sound of 2 s at `wav` when given.
std::unique_ptr<ProjectModel> project(double seconds, const QString& wav = {}) {
    auto p = ProjectModel::demo();
    p->setCanvas(64, 64);
    p->setFPS(10);
    p->setDuration(seconds);
    if (!wav.isEmpty()) {
        std::vector<float> samples(2 * 44100, 0.25f);
        EXPECT_TRUE(writeFloatWav(wav, samples, 1, 44100));
        auto track = std::make_shared<AudioTrack>();
        track->path = wav;
        track->duration = 2;
        track->sampleRate = 44100;
        p->setAudio(track);
    }
    return p;
}

// The process's file size limit lowered for as long as this lives; writing past it
// fails as writing to a full disk does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*signal_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace

TEST(MovieExportFailure, AFullDiskLeavesTheDestinationAsItWas) {
    silenceMediaLogs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "silent");
        auto p = project(5, sound ? dir.filePath(QStringLiteral("tone.wav")) : QString());
        p->setCanvas(320, 240);
        p->setFPS(30);
        const QString out = dir.filePath(QStringLiteral("movie.mov"));
        writeFile(out, "the movie of yesterday");
        {
            const FileSizeLimit limit(24 * 1024); // the header fits, the frames do not
            ASSERT_TRUE(limit.ok());
            Exporter::shared().exportVideoAndWait(*p, out);
        }
        EXPECT_FALSE(p->isExporting());
        ASSERT_TRUE(p->exportError().has_value());
        // The message names the movie the user chose, and the system's reason.
        EXPECT_TRUE(p->exportError()->startsWith(QStringLiteral("Export failed: Cannot ")) &&
                    p->exportError()->contains(QStringLiteral("the movie \u201Cmovie.mov\u201D: File too large")))
            << p->exportError()->toStdString();
        EXPECT_EQ(readAll(out), QByteArray("the movie of yesterday"));
        EXPECT_EQ(filesIn(dir.path(), kPartials), QStringList());
        EXPECT_EQ(filesIn(Exporter::temporaryFolder(), QStringLiteral("orvane-*")), QStringList());
    }

    // Without the limit the same export replaces the old file with the whole movie.
    auto p = project(1);
    const QString out = dir.filePath(QStringLiteral("movie.mov"));
    Exporter::shared().exportVideoAndWait(*p, out);
    ASSERT_FALSE(p->exportError().has_value()) << p->exportError()->toStdString();
    const MovieInfo m = probeMovie(out);
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    EXPECT_NEAR(m.duration, 1.0, 1e-9);
    EXPECT_EQ(filesIn(dir.path(), kPartials), QStringList());
}

// Not a test of its own: the export that a test below starts in a child process and
// kills. ORVANE_EXPORT_UNTIL_KILLED names the destination, ORVANE_EXPORT_TMPDIR the
// temporary folder, ORVANE_EXPORT_SOUND=1 adds a sound.
TEST(MovieExportChild, ExportsUntilKilled) {
    const QString out = qEnvironmentVariable("ORVANE_EXPORT_UNTIL_KILLED");
    if (out.isEmpty()) GTEST_SKIP() << "only run as the child of KilledExportsLeaveNothingAfterTheNextStart";
    qputenv("TMPDIR", qgetenv("ORVANE_EXPORT_TMPDIR"));
    silenceMediaLogs();
    const bool sound = qEnvironmentVariable("ORVANE_EXPORT_SOUND") == QLatin1String("1");
    auto p = project(3600, sound ? QFileInfo(out).absolutePath() + QStringLiteral("/tone.wav") : QString());
    Exporter::shared().exportVideoAndWait(*p, out);
    FAIL() << "the export of an hour ended before it was killed";
}

namespace {

class ExportChild {
public:
    ExportChild(const QString& out, const QString& tmp, bool sound) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVANE_EXPORT_UNTIL_KILLED", out);
        env.insert("ORVANE_EXPORT_TMPDIR", tmp);
        env.insert("ORVANE_EXPORT_SOUND", sound ? "1" : "0");
        process_.setProcessEnvironment(env);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MovieExportChild.ExportsUntilKilled"});
        process_.waitForStarted(5000);
    }
    ~ExportChild() { kill(); }
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill(); // SIGKILL: nothing of the export's own clean-up runs
        process_.waitForFinished(5000);
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }

private:
    QProcess process_;
};

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

// Files of `pattern` in `dir` that have bytes.
bool written(const QString& dir, const QString& pattern) {
    for (const QFileInfo& f : QDir(dir).entryInfoList({pattern}, QDir::Files | QDir::Hidden))
        if (f.size() > 0) return true;
    return false;
}

} // namespace

TEST(MovieExportLeftovers, KilledExportsLeaveNothingAfterTheNextStart) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString tmp = root.filePath(QStringLiteral("tmp"));
    const QString silentDir = root.filePath(QStringLiteral("silent"));
    const QString soundDir = root.filePath(QStringLiteral("sound"));
    const QString runningDir = root.filePath(QStringLiteral("running"));
    for (const QString& d : {tmp, silentDir, soundDir, runningDir}) ASSERT_TRUE(QDir().mkpath(d));
    // This process's temporary folder is the children's while the test runs.
    const QByteArray ownTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", tmp.toLocal8Bit());
    const QString movies = Exporter::temporaryFolder();
    ASSERT_FALSE(movies.isEmpty());

    ExportChild silent(silentDir + QStringLiteral("/a.mov"), tmp, false);
    ExportChild withSound(soundDir + QStringLiteral("/b.mov"), tmp, true);
    ExportChild running(runningDir + QStringLiteral("/c.mov"), tmp, false);
    ASSERT_TRUE(waitFor([&] { return written(silentDir, kPartials) && written(runningDir, kPartials); }, 30000));
    ASSERT_TRUE(waitFor([&] { return written(movies, QStringLiteral("orvane-*.mov")); }, 30000));
    silent.kill();
    withSound.kill();
    ASSERT_TRUE(running.running());
    // Files that are not an export's own stay whatever happens.
    writeFile(movies + QStringLiteral("/notes.txt"), "mine");
    const QStringList usersOwn{".a.mov.AbC123", ".a.mov.backup", ".orvane-export-mine.mov"};
    for (const QString& name : usersOwn) writeFile(silentDir + QLatin1Char('/') + name, "mine");
    writeFile(silentDir + QStringLiteral("/a.mov"), "the old a");

    Exporter::removeStaleTemporaries();
    EXPECT_EQ(filesIn(silentDir, QStringLiteral("*")), usersOwn + QStringList{"a.mov"});
    EXPECT_EQ(readAll(silentDir + QStringLiteral("/a.mov")), QByteArray("the old a"));
    EXPECT_EQ(filesIn(soundDir, kPartials), QStringList());
    EXPECT_EQ(filesIn(movies, QStringLiteral("orvane-*.mov")), QStringList());
    // The running export's partial movie and claim are left alone.
    EXPECT_EQ(filesIn(runningDir, kPartials).size(), 1);
    EXPECT_EQ(filesIn(movies, QStringLiteral("orvane-*.claim")).size(), 1);
    EXPECT_TRUE(QFile::exists(movies + QStringLiteral("/notes.txt")));

    // Once it is killed too, the next start removes its files as well.
    running.kill();
    Exporter::removeStaleTemporaries();
    EXPECT_EQ(filesIn(runningDir, kPartials), QStringList());
    EXPECT_EQ(filesIn(movies, QStringLiteral("orvane-*")), QStringList());
    qputenv("TMPDIR", ownTmp);
}

// What killed exports to a destination left beside it (a partial movie whose claim was
// lost with the private folder) goes once the next export to it ends; the user's files
// beside it stay, whatever their names look like.
TEST(MovieExportLeftovers, AnExportRemovesWhatKilledExportsToItsDestinationLeft) {
    silenceMediaLogs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString leftover = dir.filePath(QStringLiteral(".a.mov.orvane-partial-AbC123"));
    const QStringList usersOwn{".a.mov.AbC123", ".a.mov.backup", ".b.mov.orvane-partial-AbC123"};
    QStringList files{leftover};
    for (const QString& name : usersOwn) files << dir.filePath(name);
    // Last written an hour ago, before this process started.
    const timespec hourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    for (const QString& file : files) {
        writeFile(file, file == leftover ? "partial" : "mine");
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }
    auto p = project(0.5);
    Exporter::shared().exportVideoAndWait(*p, dir.filePath(QStringLiteral("a.mov")));
    ASSERT_FALSE(p->exportError().has_value()) << p->exportError()->toStdString();
    waitForLeftoverSweeps();
    EXPECT_FALSE(QFile::exists(leftover));
    for (const QString& name : usersOwn) EXPECT_EQ(readAll(dir.filePath(name)), QByteArray("mine")) << name.toStdString();
    EXPECT_TRUE(probeMovie(dir.filePath(QStringLiteral("a.mov"))).ok());
}

namespace {

// Whether another lock than the holder's may be had on the file at `path` now.
bool lockable(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// While an export with a sound runs, its partial movie beside the destination and its
// temporary movie in the private folder are both locked, and its claim names them. When
// the sound cannot be added the silent movie goes into that same partial file (no file
// made anew, unlocked, and nothing else is made beside the destination), which then takes
// the destination's place.
TEST(MovieExportLeftovers, EveryTemporaryOfARunningExportStaysClaimedAndLocked) {
    silenceMediaLogs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("movie.mov"));
    writeFile(out, "the movie of yesterday");
    auto p = project(2, dir.filePath(QStringLiteral("tone.wav")));
    QFile::remove(dir.filePath(QStringLiteral("tone.wav"))); // the sound cannot be read
    const QString movies = Exporter::temporaryFolder();

    bool looked = false;
    ino_t partialInode = 0;
    // Looked at as the first frame is handed on: the export has made its files by then.
    QObject::connect(p.get(), &ProjectModel::changed, p.get(), [&](ProjectModel::Field field) {
        if (field != ProjectModel::Field::exportProgress || looked) return;
        looked = true;
        const QStringList partials = filesIn(dir.path(), kPartials);
        const QStringList temporaries = filesIn(movies, QStringLiteral("orvane-*.mov"));
        const QStringList claims = filesIn(movies, QStringLiteral("orvane-*.claim"));
        ASSERT_EQ(partials.size(), 1);
        ASSERT_EQ(temporaries.size(), 1);
        ASSERT_EQ(claims.size(), 1);
        const QString partial = dir.filePath(partials.front());
        const QString temporary = movies + QLatin1Char('/') + temporaries.front();
        EXPECT_FALSE(lockable(partial)) << "the partial movie is locked";
        EXPECT_FALSE(lockable(temporary)) << "the temporary movie is locked";
        EXPECT_FALSE(lockable(movies + QLatin1Char('/') + claims.front())) << "the claim is held";
        const QList<QByteArray> named = readAll(movies + QLatin1Char('/') + claims.front()).split('\n');
        EXPECT_TRUE(named.contains(QFile::encodeName(partial)));
        EXPECT_TRUE(named.contains(QFile::encodeName(temporary)));
        partialInode = inodeOf(partial);
    });
    FolderWatch watch(dir.path());
    ASSERT_TRUE(watch.ok());
    Exporter::shared().exportVideoAndWait(*p, out);

    ASSERT_TRUE(looked);
    ASSERT_TRUE(p->exportError().has_value());
    EXPECT_TRUE(p->exportError()->startsWith(QStringLiteral("The movie was saved without sound: "))) << p->exportError()->toStdString();
    EXPECT_TRUE(probeMovie(out).ok());
    EXPECT_EQ(inodeOf(out), partialInode) << "the movie in place is the partial file made, claimed and locked at the start";
    const QStringList made = watch.made();
    ASSERT_EQ(made.size(), 2) << made.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(isWriteLeftoverName(made.front(), QStringLiteral("movie.mov"))) << made.front().toStdString();
    EXPECT_EQ(made.back(), QStringLiteral("movie.mov"));
    EXPECT_EQ(filesIn(movies, QStringLiteral("orvane-*")), QStringList());
}

// An export whose files cannot be claimed, or whose partial movie a sweep takes as it is
// made, would run with files that another start's sweep may take: it does not start, says
// why, and leaves the destination as it was with nothing beside it.
TEST(MovieExportLeftovers, AnExportWhoseFilesCannotBeClaimedOrLockedFailsAloud) {
    silenceMediaLogs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileFaultTable faults(dir.filePath(QStringLiteral("faults")));
    faults.useHere();
    const QString out = dir.filePath(QStringLiteral("movie.mov"));
    const QString movies = Exporter::temporaryFolder();
    struct Case {
        const char* operation;
        int error;
        QString at;
        QString message;
    };
    const Case cases[] = {
        {"claim", ENOSPC, movies,
         QStringLiteral("Export failed: The folder for temporary movies cannot be used: No space left on device.")},
        {"lock", EWOULDBLOCK, out, QStringLiteral("Export failed: movie.mov: Resource temporarily unavailable.")},
    };
    for (const Case& c : cases) {
        for (const bool sound : {false, true}) {
            SCOPED_TRACE(std::string(c.operation) + (sound ? " with sound" : " silent"));
            writeFile(out, "the movie of yesterday");
            auto p = project(0.5, sound ? dir.filePath(QStringLiteral("tone.wav")) : QString());
            faults.fail(c.operation, c.error, c.at);
            Exporter::shared().exportVideoAndWait(*p, out);
            faults.clear();
            ASSERT_TRUE(p->exportError().has_value());
            EXPECT_EQ(*p->exportError(), c.message);
            EXPECT_EQ(readAll(out), QByteArray("the movie of yesterday"));
            EXPECT_EQ(filesIn(dir.path(), kPartials), QStringList());
            EXPECT_EQ(filesIn(movies, QStringLiteral("orvane-*")), QStringList());
        }
    }
}

// Where no lock can be had at all (a mount without locks), the lock protects nothing: an
// export with and without sound runs, claims and all, and leaves nothing beside its movie.
TEST(MovieExportLeftovers, AnExportRunsWhereNoLockCanBeHad) {
    silenceMediaLogs();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileFaultTable faults(dir.filePath(QStringLiteral("faults")));
    faults.useHere();
    faults.fail("nolocks", ENOLCK, QStringLiteral("/"));
    const QString out = dir.filePath(QStringLiteral("movie.mov"));
    const QString movies = Exporter::temporaryFolder();
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound" : "silent");
        writeFile(out, "the movie of yesterday");
        auto p = project(0.5, sound ? dir.filePath(QStringLiteral("tone.wav")) : QString());
        Exporter::shared().exportVideoAndWait(*p, out);
        EXPECT_FALSE(p->exportError().has_value()) << p->exportError().value_or(QString()).toStdString();
        EXPECT_TRUE(probeMovie(out).ok());
        EXPECT_EQ(filesIn(dir.path(), kPartials), QStringList());
        EXPECT_EQ(filesIn(movies, QStringLiteral("orvane-*")), QStringList());
    }
}
