// The window's movie export and its sound: while the export waits for its sound the progress
// card says "Reading the sound…" and its Cancel ends the export at once; a sound file that
// changed just before the export is read again first, and the movie carries what the window
// then holds, sample for sample.
#include "editor/CanvasColumn.h"
#include "editor/ExportCommands.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"

#include "EditorTestUtil.h"
#include "HeldSoundRead.h"
#include "SameSound.h"
#include "TestApp.h"
#include "WaitBounds.h"
#include "document/FilePanels.h"
#include "document/Snapshot.h"
#include "document/SoundFileWatch.h"
#include "document/SoundLoading.h"
#include "sound/SampleAudio.h"
#include "sound/SoundWorkers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace orvane;
using namespace orvane::testing;
using orvane::test::kWorkWait;
using orvane::test::kWorkWaitMs;

namespace {

constexpr int kRate = 8000;

bool writeSine(const QString& path, double seconds, double freq) {
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / kRate));
    return writeFloatWav(path, s, 1, kRate);
}

struct ExportSound : ::testing::Test {
    static void SetUpTestSuite() { silenceMediaLogs(); }
    std::unique_ptr<ProjectModel> project = projectWithLayers(2);
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir dir;

    void SetUp() override {
        Prefs::shared().setMemoryOnly(true);
        project->setCanvas(64, 64);
        project->setDuration(1);
        project->setFPS(10);
        // As the window's project: sounds load in the background and follow their files.
        SoundLoading::of(*project).setInBackground(true);
        SoundFileWatch::follow(*project);
        window = std::make_unique<MainWindow>(*project, panels, BottomPanelFactory{}, SidePanels{});
        window->show();
        settle();
    }
    void TearDown() override {
        setMovieSoundReader({});
        window.reset();
        EXPECT_TRUE(stopEveryWorker(kWorkWait));
    }
    // The project opened naming `sound`, once it has tried to load it.
    void openNaming(const QString& sound) {
        ProjectData d = snapshotProject(*project);
        d.audioPath = sound;
        d.audioOffset = 0;
        applyProject(*project, d);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !SoundLoading::of(*project).isBusy(); }, kWorkWaitMs));
    }
    bool waitForExportEnd() {
        const bool ended =
            QTest::qWaitFor([this] { return !project->isExporting() && !MovieExport::running(); }, kWorkWaitMs);
        settle();
        return ended;
    }
    CanvasColumn* column() const { return window->content()->canvasColumn(); }
};

} // namespace

TEST_F(ExportSound, TheCardSaysTheSoundIsReadAndItsCancelEndsTheExportAtOnce) {
    const QString sound = dir.filePath(QStringLiteral("long mix.wav"));
    ASSERT_TRUE(writeSine(sound, 2, 220));
    openNaming(sound);
    ASSERT_TRUE(project->audio());
    HeldSoundRead held;
    setMovieSoundReader(held.reader());
    const QString movie = dir.filePath(QStringLiteral("never.mov"));
    panels.moviePaths.push_back(movie);
    exportVideo(*project, panels);
    // The frames are drawn; the sound is still being read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return project->exportStage() == ExportStage::readingSound; }, kWorkWaitMs));
    settle();
    EXPECT_TRUE(column()->progressCard()->isVisible());
    EXPECT_EQ(column()->progressLabel()->text(), QStringLiteral("Reading the sound\u2026"));
    EXPECT_EQ(column()->progressBar()->maximum(), 0) << "the bar shows it is busy";
    // The window answers: its Cancel is heard while the read goes on.
    QTest::mouseClick(column()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitForExportEnd()) << "Cancel waited for the sound";
    EXPECT_FALSE(column()->progressCard()->isVisible());
    EXPECT_FALSE(project->exportError()) << project->exportError()->toStdString();
    EXPECT_FALSE(QFile::exists(movie));
    // The read was told to stop by the export (nothing else tells it before the test does).
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.wasStopped(); }, kWorkWaitMs));
    EXPECT_TRUE(stopEveryWorker(kWorkWait));
}

TEST_F(ExportSound, AnExportRightAfterTheSoundFileChangedCarriesTheSoundTheWindowThenHolds) {
    for (const bool cameBack : {false, true}) {
        SCOPED_TRACE(cameBack ? "a sound file that was gone came back" : "a mix renamed over the sound file");
        const QString sound = dir.filePath(cameBack ? QStringLiteral("back.wav") : QStringLiteral("mix.wav"));
        if (!cameBack) {
            ASSERT_TRUE(writeSine(sound, 2, 220));
        }
        openNaming(sound);
        ASSERT_EQ(project->unplayableSound().has_value(), cameBack);
        const std::shared_ptr<AudioTrack> old = project->audio();
        // The mix rendered and renamed onto the file's name; the export is chosen before the
        // window has heard of it.
        const QString fresh = dir.filePath(QStringLiteral("render.tmp"));
        ASSERT_TRUE(writeSine(fresh, 3, 660));
        ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(sound).constData()), 0);
        const QString movie = dir.filePath(cameBack ? QStringLiteral("back.mov") : QStringLiteral("new mix.mov"));
        panels.moviePaths.push_back(movie);
        exportVideo(*project, panels);
        // It waits for the sound read again, and says so.
        EXPECT_TRUE(project->isExporting());
        EXPECT_EQ(project->exportStage(), ExportStage::readingSound);
        ASSERT_TRUE(waitForExportEnd());
        EXPECT_FALSE(project->exportError()) << project->exportError()->toStdString();
        // The window holds the new sound, and the movie carries it, sample for sample.
        ASSERT_TRUE(project->audio());
        EXPECT_FALSE(project->unplayableSound());
        EXPECT_NE(project->audio(), old);
        EXPECT_EQ(project->audio()->duration, 3.0);
        EXPECT_TRUE(carriesSoundOf(movie, sound, kRate)); // the movie's one second
    }
}
