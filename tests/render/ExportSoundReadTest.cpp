// A movie's sound is the sound the project holds when the export starts: read from the
// very version of the file its track was loaded from, on a thread of its own while the
// frames are drawn. A file changed since (renamed over or rewritten in place) or gone
// gives a silent movie that says why; the read never holds the event loop, and Cancel
// while the export waits for it ends the export at once, leaving nothing.

#include "HeldSoundRead.h"
#include "LongSound.h"
#include "SameSound.h"
#include "WaitBounds.h"
#include "model/ProjectModel.h"
#include "model/WriteLeftovers.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"
#include "sound/Audio.h"
#include "sound/MovieSound.h"
#include "sound/MovieSoundRead.h"
#include "sound/SampleAudio.h"
#include "sound/SoundWorkers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <numbers>
#include <thread>

using namespace orvane;
using orvane::test::kWorkWait;
using orvane::test::kWorkWaitMs;

namespace {

constexpr int kRate = 8000;

std::vector<float> sine(double seconds, double freq) {
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / kRate));
    return s;
}

class ExportSoundRead : public ::testing::Test {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }
    void SetUp() override {
        project = ProjectModel::demo();
        project->setCanvas(64, 64);
        project->setDuration(1);
        project->setFPS(10);
    }
    void TearDown() override {
        setMovieSoundReader({});
        EXPECT_TRUE(stopEveryWorker(kWorkWait));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A sound file loaded into the project as the window loads it.
    QString loadSound(const QString& name, double freq) {
        const QString file = path(name);
        EXPECT_TRUE(writeFloatWav(file, sine(2, freq), 1, kRate));
        auto loaded = loadAudioTrack(file, kWaveformBuckets, PlayerOutput::none);
        EXPECT_TRUE(loaded.ok()) << loaded.error.toStdString();
        project->setAudio(std::shared_ptr<AudioTrack>(std::move(loaded.value)));
        return file;
    }
    QTemporaryDir dir;
    std::unique_ptr<ProjectModel> project;
};

// Replaces the file at `file` by a new one renamed over it.
bool renameOver(const QString& file, const QString& fresh) {
    return std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(file).constData()) == 0;
}

} // namespace

TEST_F(ExportSoundRead, TheMovieCarriesTheVersionOfTheFileTheTrackHolds) {
    // Unchanged: the movie has the sound, sample for sample.
    const QString same = loadSound(QStringLiteral("same.wav"), 220);
    Exporter::shared().exportVideoAndWait(*project, path(QStringLiteral("same.mov")));
    ASSERT_FALSE(project->exportError()) << project->exportError()->toStdString();
    EXPECT_TRUE(carriesSoundOf(path(QStringLiteral("same.mov")), same, kRate));

    const struct Case {
        const char* name;
        std::function<bool(const QString& file, const QString& fresh)> change;
        const char* why;
    } cases[] = {
        {"renamed over", renameOver, "it has changed since it was loaded"},
        {"rewritten in place",
         [](const QString& file, const QString& fresh) {
             QFile from(fresh), to(file);
             if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadWrite | QIODevice::Truncate)) return false;
             const QByteArray bytes = from.readAll();
             return to.write(bytes) == bytes.size();
         },
         "it has changed since it was loaded"},
        {"deleted", [](const QString& file, const QString&) { return QFile::remove(file); }, "the file does not exist"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("mix%1.wav").arg(++n);
        const QString file = loadSound(name, 220);
        const QString fresh = path(QStringLiteral("fresh.wav"));
        ASSERT_TRUE(writeFloatWav(fresh, sine(2, 660), 1, kRate));
        ASSERT_TRUE(c.change(file, fresh));
        const QString movie = path(QStringLiteral("changed%1.mov").arg(n));
        Exporter::shared().exportVideoAndWait(*project, movie);
        // Never the sound the project does not hold: the movie is silent and says why.
        EXPECT_EQ(project->exportError().value_or(QString()),
                  QStringLiteral("The movie was saved without sound: Cannot load the sound file \u201C%1\u201D: %2.")
                      .arg(name, QString::fromUtf8(c.why)));
        const MovieInfo info = probeMovie(movie);
        ASSERT_TRUE(info.ok()) << info.error.toStdString();
        EXPECT_EQ(info.count(TrackKind::audio), 0);
        EXPECT_EQ(info.first(TrackKind::video)->frameCount, 10);
    }
}

TEST_F(ExportSoundRead, TheSoundIsReadOffTheLoopAndTheCardSaysWhileTheExportWaitsForIt) {
    const QString file = loadSound(QStringLiteral("slow.wav"), 330);
    HeldSoundRead held;
    setMovieSoundReader(held.reader());
    const QString movie = path(QStringLiteral("slow.mov"));
    bool done = false;
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(1);
    Exporter::shared().exportVideo(*project, movie, [&] { done = true; });
    // The frames are written; the export waits for its sound, saying so, while the loop turns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->exportStage() == ExportStage::readingSound; }, kWorkWaitMs));
    EXPECT_TRUE(held.hasEntered());
    EXPECT_NE(held.thread(), std::this_thread::get_id());
    EXPECT_EQ(project->exportProgress(), 1.0);
    const int before = turns;
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns > before + 20; }, kWorkWaitMs)) << "the loop stood still";
    EXPECT_TRUE(project->isExporting());
    EXPECT_FALSE(done);
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWorkWaitMs));
    EXPECT_FALSE(project->exportError()) << project->exportError()->toStdString();
    EXPECT_EQ(project->exportStage(), ExportStage::rendering);
    EXPECT_TRUE(carriesSoundOf(movie, file, kRate));
}

TEST_F(ExportSoundRead, CancelWhileTheSoundIsReadEndsTheExportAndLeavesNothing) {
    loadSound(QStringLiteral("held.wav"), 330);
    HeldSoundRead held;
    setMovieSoundReader(held.reader());
    const QString movie = path(QStringLiteral("never.mov"));
    bool done = false;
    Exporter::shared().exportVideo(*project, movie, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->exportStage() == ExportStage::readingSound; }, kWorkWaitMs));
    project->setCancelExport(true);
    // Ended without the read's result, which never comes once the read is given up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWorkWaitMs)) << "Cancel waited for the sound";
    EXPECT_FALSE(project->isExporting());
    EXPECT_FALSE(project->exportError());
    EXPECT_FALSE(QFile::exists(movie));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*") + kLeftoverMark + "*"}, QDir::Files | QDir::Hidden).size(), 0);
    // The read was told to stop by the export (nothing else tells it before the test does).
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.wasStopped(); }, kWorkWaitMs));
    EXPECT_TRUE(stopEveryWorker(kWorkWait));
}

TEST_F(ExportSoundRead, ALongSoundIsGivenUpPartWayWhenTheExportIsCancelled) {
    // Ten minutes of 192 kHz, 8-channel float sound over a hole the file system keeps
    // sparse: 3.7 GB that take many seconds to read.
    const QString file = path(QStringLiteral("long take.wav"));
    const std::uint64_t dataBytes = std::uint64_t{600} * 192000 * 8 * 4;
    ASSERT_TRUE(writeSparseWav(file, 192000, 8, 600));
    auto track = std::make_shared<AudioTrack>();
    track->path = file;
    track->duration = 600;
    track->version = currentFileVersion(file);
    project->setAudio(track);
    project->setDuration(0.1);
    project->setCanvas(16, 16);
    const auto bytesRead = bytesReadByProcess;
    const qint64 before = bytesRead();
    ASSERT_GE(before, 0);
    bool done = false;
    Exporter::shared().exportVideo(*project, path(QStringLiteral("long.mov")), [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->exportStage() == ExportStage::readingSound || done; }, kWorkWaitMs));
    ASSERT_FALSE(done) << project->exportError().value_or(QString()).toStdString();
    project->setCancelExport(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kWorkWaitMs)) << "Cancel waited for the sound";
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("long.mov"))));
    // The export gave the read up: it ends of itself (however long a busy machine takes to
    // let it), before the end of the file. A read that went on would end only there.
    EXPECT_TRUE(QTest::qWaitFor([] { return !anyWorkerRunning(); }, kWorkWaitMs)) << "the read went on";
    EXPECT_LT(bytesRead() - before, static_cast<qint64>(dataBytes));
}
