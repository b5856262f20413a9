// A project's sound loading in the background: a recorded sound keeps its place in the
// project while it loads, the latest request wins, a result nobody wants any more is
// never installed, and a sound that turns out not to load leaves no step and no edit.
#include "DocTestUtil.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/SoundLoading.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

using namespace orvane;
using namespace orvane::testing;

namespace {

class SoundLoadingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }
    void SetUp() override {
        sounds().setInBackground(true);
        QObject::connect(project.get(), &ProjectModel::changed, [this](ProjectModel::Field f) {
            if (f == ProjectModel::Field::audio && project->audio()) installed << project->audio()->path;
        });
    }

    SoundLoading& sounds() { return SoundLoading::of(*project); }
    // A sound of `seconds` at 8 kHz, mono.
    QString wav(const QString& name, double seconds) {
        const QString path = dir.filePath(name);
        std::vector<float> s(static_cast<std::size_t>(seconds * 8000));
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
        EXPECT_TRUE(writeFloatWav(path, s, 1, 8000));
        return path;
    }
    // The project's record with another sound.
    ProjectData recordWith(const std::optional<QString>& path, double offset = 0) {
        ProjectData d = snapshotProject(*project);
        d.audioPath = path;
        d.audioOffset = path ? std::optional<double>(offset) : std::nullopt;
        return d;
    }
    // Spins the event loop until no sound loads (at most 20 s).
    bool settle() {
        return QTest::qWaitFor([this] { return !sounds().isBusy(); }, 20000);
    }
    SoundInstaller counting() {
        return [this](ProjectModel& p, std::shared_ptr<AudioTrack> t) {
            ++installs;
            p.setAudio(std::move(t));
            p.setAudioOffset(0);
        };
    }

    QTemporaryDir dir;
    std::unique_ptr<ProjectModel> project = ProjectModel::demo();
    QStringList installed; // every sound the project was given, in order
    int installs = 0;
};

} // namespace

TEST_F(SoundLoadingTest, ARecordedSoundKeepsItsPlaceWhileItLoads) {
    const QString a = wav("a.wav", 3);
    applyProject(*project, recordWith(a, 0.5));
    EXPECT_TRUE(sounds().isBusy());
    EXPECT_FALSE(project->audio()); // never before the event loop turns
    const ProjectData meanwhile = snapshotProject(*project);
    EXPECT_EQ(meanwhile.audioPath, a);
    EXPECT_EQ(meanwhile.audioOffset, 0.5);
    const std::string bytes = bytesOf(*project);

    ASSERT_TRUE(settle());
    ASSERT_TRUE(project->audio());
    EXPECT_EQ(project->audio()->path, a);
    EXPECT_DOUBLE_EQ(project->audio()->duration, 3.0);
    EXPECT_EQ(project->audioOffset(), 0.5);
    EXPECT_EQ(bytesOf(*project), bytes) << "the arrival changes nothing a file or an undo step holds";
}

TEST_F(SoundLoadingTest, TheHistoryCommitsWhatARecordedSoundHoldsAtEveryTurn) {
    // The history's live encoding writes again only what notified; a recorded sound changes
    // what the project's record holds without a model field changing (the project has no
    // track until it arrives), and every such change must still reach the committed text.
    const QString a = wav("a.wav", 2), b = wav("b.wav", 1);
    const QString gone = dir.filePath(QStringLiteral("gone.wav"));
    auto fresh = std::make_unique<ProjectModel>();
    ProjectModel& p = *fresh;
    SoundLoading::of(p).setInBackground(true);
    History& history = History::of(p);
    history.startHousekeeping();
    history.houseTimer()->stop();
    const auto record = [&](const std::optional<QString>& path, double offset) {
        ProjectData d = snapshotProject(p);
        d.audioPath = path;
        d.audioOffset = path ? std::optional<double>(offset) : std::nullopt;
        return d;
    };
    const auto committedIsTheProject = [&](const char* when) {
        history.housekeeping(false);
        ASSERT_TRUE(history.committed());
        EXPECT_TRUE(*history.committed() == bytesOf(p)) << when;
    };
    // Nothing but the sound differs from the fresh project's record: no field notifies.
    applyProject(p, record(a, 0));
    EXPECT_EQ(snapshotProject(p).audioPath, a);
    committedIsTheProject("a recorded sound on its way");
    applyProject(p, record(a, 0.75));
    committedIsTheProject("the same sound at another offset");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !SoundLoading::of(p).isBusy(); }, 20000));
    committedIsTheProject("the sound arrived");
    applyProject(p, record(b, 0.75));
    committedIsTheProject("another sound on its way");
    applyProject(p, record(gone, 0.75));
    committedIsTheProject("a sound that will not load, on its way");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !SoundLoading::of(p).isBusy(); }, 20000));
    EXPECT_EQ(snapshotProject(p).audioPath, gone) << "the project goes on naming it";
    committedIsTheProject("the sound did not load");
    applyProject(p, record(a, 0.25));
    SoundLoading::of(p).stop();
    EXPECT_FALSE(snapshotProject(p).audioPath);
    committedIsTheProject("the load given up");
}

TEST_F(SoundLoadingTest, ASoundArrivingWhilePlayingJoinsInAtThePlayhead) {
    const QString a = wav("a.wav", 3);
    applyProject(*project, recordWith(a, 0));
    double clock = 0;
    project->setMediaClock([&clock] { return clock; });
    project->play();
    clock = 1.0;
    project->tick();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(project->audio() && project->audio()->player);
    EXPECT_TRUE(project->isPlaying());
    EXPECT_TRUE(project->audio()->player->isPlaying());
    EXPECT_NEAR(project->audio()->player->currentTime(), project->time(), 0.05);
    project->pause();
}

TEST_F(SoundLoadingTest, TheLatestRecordWins) {
    const QString a = wav("a.wav", 2), b = wav("b.wav", 1);
    const struct Case {
        const char* name;
        bool resultAlreadyWaiting; // the first load finished, its result queued
        std::optional<QString> second;
        std::optional<QString> expected;
    } cases[] = {
        {"another sound", false, b, b},
        {"another sound, first result queued", true, b, b},
        {"no sound", false, std::nullopt, std::nullopt},
        {"no sound, first result queued", true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        applyProject(*project, recordWith(std::nullopt));
        installed.clear();
        applyProject(*project, recordWith(a));
        if (c.resultAlreadyWaiting) sounds().waitForWorkers();
        applyProject(*project, recordWith(c.second));
        ASSERT_TRUE(settle());
        EXPECT_EQ(project->audio() ? std::optional<QString>(project->audio()->path) : std::nullopt, c.expected);
        EXPECT_FALSE(installed.contains(a)) << "the first sound was never installed";
    }
    // The same sound asked for again is not loaded again; its newest offset counts.
    applyProject(*project, recordWith(std::nullopt));
    installed.clear();
    applyProject(*project, recordWith(a, 1));
    applyProject(*project, recordWith(a, 2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(installed, QStringList{a});
    EXPECT_EQ(project->audioOffset(), 2);
}

TEST_F(SoundLoadingTest, AnAddedSoundChangesNothingUntilItArrivesThenReplacesAnySound) {
    const QString a = wav("a.wav", 2), b = wav("b.wav", 1);
    applyProject(*project, recordWith(a, 0.25));
    ASSERT_TRUE(settle());

    sounds().add(b, PlayerOutput::none, counting());
    EXPECT_TRUE(sounds().isBusy());
    EXPECT_EQ(project->audio()->path, a);
    EXPECT_EQ(snapshotProject(*project).audioPath, a);
    ASSERT_TRUE(settle());
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(project->audio()->path, b);

    // Added while a recorded sound still loads: the added one replaces it, whichever
    // arrives first.
    for (const bool recordedFirst : {false, true}) {
        SCOPED_TRACE(recordedFirst);
        applyProject(*project, recordWith(std::nullopt));
        installed.clear();
        applyProject(*project, recordWith(a));
        if (recordedFirst) sounds().waitForWorkers();
        sounds().add(b, PlayerOutput::none, counting());
        ASSERT_TRUE(settle());
        EXPECT_EQ(project->audio()->path, b);
        EXPECT_EQ(snapshotProject(*project).audioPath, b);
    }
}

TEST_F(SoundLoadingTest, ARecordGivesUpASoundStillBeingAdded) {
    const QString a = wav("a.wav", 2), b = wav("b.wav", 1);
    for (const bool addedResultWaiting : {false, true}) {
        SCOPED_TRACE(addedResultWaiting);
        installs = 0;
        applyProject(*project, recordWith(std::nullopt));
        sounds().add(b, PlayerOutput::none, counting());
        if (addedResultWaiting) sounds().waitForWorkers();
        applyProject(*project, recordWith(a)); // opening another file, an undo
        ASSERT_TRUE(settle());
        EXPECT_EQ(installs, 0);
        ASSERT_TRUE(project->audio());
        EXPECT_EQ(project->audio()->path, a);
    }
}

TEST_F(SoundLoadingTest, ASoundThatDoesNotLoadLeavesNoStepAndNoEdit) {
    // A project file naming a sound that has gone.
    const QString file = dir.filePath(QStringLiteral("gone.orvane"));
    {
        FakeSoundLoader fake;
        ProjectModel other;
        applyProject(other, recordWith(dir.filePath(QStringLiteral("gone.wav")), 1.5), fake.loader());
        ASSERT_TRUE(writeProject(other, file));
    }
    History& history = History::of(*project);
    history.startHousekeeping();
    history.houseTimer()->stop();
    ASSERT_TRUE(readProject(*project, file));
    EXPECT_TRUE(sounds().isBusy());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(project->audio());
    EXPECT_EQ(snapshotProject(*project).audioPath, dir.filePath(QStringLiteral("gone.wav")));
    EXPECT_EQ(snapshotProject(*project).audioOffset, 1.5);
    history.housekeeping(false);
    EXPECT_FALSE(project->canUndo()) << "no step nobody made";
    EXPECT_FALSE(project->dirty());
    EXPECT_EQ(*history.committed(), bytesOf(*project));

    // The same through undo: a step whose sound has gone meanwhile.
    FakeSoundLoader fake;
    const QString alsoGone = dir.filePath(QStringLiteral("also gone.wav"));
    project->setAudio(fake.loader()(alsoGone).track);
    history.housekeeping(false);
    project->setAudio(nullptr);
    history.housekeeping(false);
    ASSERT_EQ(history.undoStack().size(), 2u);
    history.undo();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(project->audio());
    EXPECT_EQ(snapshotProject(*project).audioPath, alsoGone);
    history.housekeeping(false);
    EXPECT_EQ(history.undoStack().size(), 1u) << "no step of its own after the undo";
    EXPECT_TRUE(project->canRedo());
}

TEST_F(SoundLoadingTest, AnEditMadeWhileASoundFailsToLoadIsOneStepThatUndoes) {
    // The sound's path stays in the project through the failure; an edit made meanwhile is
    // the user's: it becomes one step, and undoing it gives the edit back.
    History& history = History::of(*project);
    history.startHousekeeping();
    history.houseTimer()->stop();
    applyProject(*project, recordWith(dir.filePath(QStringLiteral("gone.wav")), 1.5));
    history.resetHistory();
    const double before = project->duration();
    project->setDuration(before + 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(snapshotProject(*project).audioPath, dir.filePath(QStringLiteral("gone.wav")));
    history.housekeeping(false);
    ASSERT_EQ(history.undoStack().size(), 1u);
    EXPECT_EQ(*history.committed(), bytesOf(*project));
    history.undo();
    EXPECT_EQ(project->duration(), before);
    ASSERT_TRUE(settle());
    history.housekeeping(false);
    EXPECT_EQ(history.undoStack().size(), 0u) << "the failing sound made no step of its own";
    EXPECT_EQ(*history.committed(), bytesOf(*project));
    EXPECT_TRUE(project->canRedo());
}

TEST_F(SoundLoadingTest, StoppingGivesEveryLoadUp) {
    const QString a = wav("a.wav", 60), b = wav("b.wav", 60);
    applyProject(*project, recordWith(a));
    sounds().add(b, PlayerOutput::none, counting());
    sounds().stop();
    EXPECT_FALSE(sounds().isBusy());
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_EQ(installs, 0);
}
