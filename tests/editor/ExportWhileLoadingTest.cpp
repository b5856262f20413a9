// A movie export chosen while the project's own sound still loads in the background (just
// opened, undone or restored): it shows as running, waits for that sound and has it; a
// cancel while it waits writes nothing.
#include "editor/ExportCommands.h"

#include "EditorTestUtil.h"
#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/Snapshot.h"
#include "document/SoundLoading.h"
#include "render/MovieProbe.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cmath>

using namespace orvane;
using namespace orvane::testing;

namespace {

QString tempPath(const QString& name) { return QString::fromStdString((orvaneTestRoot() / name.toStdString()).string()); }

struct ExportWhileLoading : ::testing::Test {
    static void SetUpTestSuite() { silenceMediaLogs(); }
    std::unique_ptr<ProjectModel> project = projectWithLayers(2);
    ScriptedFilePanels panels;

    void SetUp() override {
        project->setCanvas(64, 64);
        project->setDuration(0.5);
        project->setFPS(10);
        SoundLoading::of(*project).setInBackground(true);
    }
    // The project's record, applied with a sound of `seconds` (48 kHz stereo) that then
    // loads in the background.
    void openWithSound(const QString& name, double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * 48000);
        std::vector<float> s(frames * 2);
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(0.3 * std::sin(0.02 * static_cast<double>(i)));
        const QString path = tempPath(name);
        ASSERT_TRUE(writeFloatWav(path, s, 2, 48000));
        ProjectData d = snapshotProject(*project);
        d.audioPath = path;
        d.audioOffset = 0;
        applyProject(*project, d);
        ASSERT_TRUE(SoundLoading::of(*project).isBusy());
    }
    void waitForExportEnd() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !project->isExporting() && !MovieExport::running(); }, 30000));
        settle();
    }
};

} // namespace

TEST_F(ExportWhileLoading, TheExportWaitsForTheProjectsSoundAndHasIt) {
    openWithSound(QStringLiteral("opened.wav"), 4);
    panels.moviePaths.push_back(tempPath(QStringLiteral("with sound.mov")));
    exportVideo(*project, panels);
    EXPECT_TRUE(project->isExporting()); // the progress card shows at once
    ASSERT_TRUE(MovieExport::running());
    waitForExportEnd();
    EXPECT_FALSE(project->exportError()) << project->exportError().value_or("").toStdString();
    const MovieInfo info = probeMovie(tempPath(QStringLiteral("with sound.mov")));
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.count(TrackKind::audio), 1);
    EXPECT_EQ(info.first(TrackKind::video)->frameCount, 5);
    ASSERT_TRUE(project->audio()); // the live project got it too, from the same load
}

TEST_F(ExportWhileLoading, ACancelWhileItWaitsWritesNothing) {
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting);
        openWithSound(quitting ? QStringLiteral("long2.wav") : QStringLiteral("long.wav"), 60);
        const QString movie = tempPath(QStringLiteral("never.mov"));
        panels.moviePaths.push_back(movie);
        exportVideo(*project, panels);
        ASSERT_TRUE(MovieExport::running());
        if (quitting) {
            MovieExport::running()->cancelAndWait();
        } else {
            project->setCancelExport(true);
            waitForExportEnd();
        }
        settle();
        EXPECT_FALSE(MovieExport::running());
        EXPECT_FALSE(project->isExporting());
        EXPECT_FALSE(QFile::exists(movie));
    }
}
