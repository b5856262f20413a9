// A movie exported while the project's sound cannot be played (its file gone): the movie is
// made without sound, and the export ends saying so and why.
#include "editor/ExportCommands.h"

#include "EditorTestUtil.h"
#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/Snapshot.h"
#include "document/SoundLoading.h"
#include "render/MovieProbe.h"
#include "sound/Audio.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QFile>

using namespace orvane;
using namespace orvane::testing;

namespace {

QString tempPath(const QString& name) { return QString::fromStdString((orvaneTestRoot() / name.toStdString()).string()); }

} // namespace

TEST(ExportWithoutSound, AMovieMadeWhileTheSoundCannotBePlayedSaysSo) {
    silenceMediaLogs();
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        auto project = projectWithLayers(2);
        project->setCanvas(64, 64);
        project->setDuration(0.5);
        project->setFPS(10);
        SoundLoading::of(*project).setInBackground(background);
        ProjectData d = snapshotProject(*project);
        d.audioPath = tempPath(QStringLiteral("gone drum.flac"));
        d.audioOffset = 1.5;
        applyProject(*project, d);
        // In the background the export is chosen while the sound is still being tried.
        EXPECT_EQ(SoundLoading::of(*project).isBusy(), background);

        const QString movie = tempPath(background ? QStringLiteral("silent2.mov") : QStringLiteral("silent.mov"));
        ScriptedFilePanels panels;
        panels.moviePaths.push_back(movie);
        exportVideo(*project, panels);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !project->isExporting() && !MovieExport::running(); }, 30000));
        settle();
        EXPECT_EQ(project->exportError().value_or(QString()),
                  QStringLiteral("The movie was saved without sound: Cannot load the sound file "
                                 "\u201Cgone drum.flac\u201D: the file does not exist."));
        const MovieInfo info = probeMovie(movie);
        ASSERT_TRUE(info.ok()) << info.error.toStdString();
        EXPECT_EQ(info.count(TrackKind::audio), 0);
        EXPECT_EQ(info.first(TrackKind::video)->frameCount, 5);
        // The project still names its sound.
        EXPECT_EQ(snapshotProject(*project).audioPath, d.audioPath);
        EXPECT_EQ(snapshotProject(*project).audioOffset, 1.5);
    }
}
