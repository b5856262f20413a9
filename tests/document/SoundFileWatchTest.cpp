// The window's project follows its sound file: a file replaced on the disk (renamed over,
// or rewritten in place) is read again and its track takes the old one's place at the same
// offset; a file that goes leaves the sound unplayable, saying why; one that comes back
// (into its folder, or with its folder) is read again. None of it is an undo step or an
// edit, and a change in the folder that is not the sound's reads nothing.
#include "DocTestUtil.h"

#include "document/History.h"
#include "document/SoundFileWatch.h"
#include "document/SoundLoading.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Long enough for a watch event, the quiet time and a load of a short file.
constexpr int kFollows = 15000;

class SoundFileWatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }
    void SetUp() override {
        SoundLoading::of(*project).setInBackground(true);
        new QObject(&SoundLoading::of(*project)); // as the window's busy cursor is
        SoundFileWatch::follow(*project);
        ASSERT_TRUE(SoundFileWatch::find(*project));
        QObject::connect(project.get(), &ProjectModel::changed, [this](ProjectModel::Field f) {
            if (f == ProjectModel::Field::audio) ++audioChanges;
        });
    }

    // A sine of `seconds` at 8 kHz, mono, written at `path` (as a mix rendered there would be).
    static bool writeSound(const QString& path, double seconds, double freq) {
        std::vector<float> s(static_cast<std::size_t>(seconds * 8000));
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<float>(0.5 * std::sin(2 * 3.141592653589793 * freq * static_cast<double>(i) / 8000));
        return writeFloatWav(path, s, 1, 8000);
    }
    // The project opened naming `sound` at 1.5 s, loaded, with its history starting there.
    void openNaming(const QString& sound) {
        ProjectData d = snapshotProject(*project);
        d.audioPath = sound;
        d.audioOffset = 1.5;
        applyProject(*project, d);
        ASSERT_TRUE(settle());
        history.startHousekeeping();
        history.houseTimer()->stop();
        history.resetHistory();
    }
    bool settle() {
        return QTest::qWaitFor([this] { return !SoundLoading::of(*project).isBusy(); }, kFollows);
    }
    // The project names its sound as it did, at its offset, with no step and no edit.
    void expectNoStepNoEdit(const QString& sound) {
        EXPECT_EQ(snapshotProject(*project).audioPath, sound);
        EXPECT_EQ(project->audioOffset(), 1.5);
        history.housekeeping(false);
        EXPECT_FALSE(project->canUndo()) << "reading the file again made a step";
        EXPECT_FALSE(project->dirty());
        EXPECT_EQ(*history.committed(), bytesOf(*project));
    }
    bool trackLasts(double seconds) {
        return QTest::qWaitFor([&] { return project->audio() && project->audio()->duration == seconds; }, kFollows);
    }

    QTemporaryDir dir;
    std::unique_ptr<ProjectModel> project = std::make_unique<ProjectModel>();
    History& history = History::of(*project);
    int audioChanges = 0;
};

} // namespace

TEST_F(SoundFileWatchTest, ASoundReplacedOnTheDiskIsWhatTheProjectHoldsAndPlays) {
    const struct Case {
        const char* name;
        std::function<bool(const QString& sound, const QString& folder)> replace;
    } cases[] = {
        {"written anew and renamed over it",
         [](const QString& sound, const QString& folder) {
             const QString fresh = folder + QStringLiteral("/render.tmp");
             return writeSound(fresh, 3, 660) && std::rename(QFile::encodeName(fresh).constData(),
                                                             QFile::encodeName(sound).constData()) == 0;
         }},
        {"rewritten in place",
         [](const QString& sound, const QString& folder) {
             const QString fresh = folder + QStringLiteral("/render.tmp");
             if (!writeSound(fresh, 3, 660)) return false;
             QFile from(fresh), to(sound);
             if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadWrite | QIODevice::Truncate)) return false;
             const QByteArray bytes = from.readAll();
             return to.write(bytes) == bytes.size();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sound = dir.filePath(QStringLiteral("mix %1.wav").arg(c.name[0]));
        ASSERT_TRUE(writeSound(sound, 2, 220));
        openNaming(sound);
        ASSERT_TRUE(project->audio());
        const std::shared_ptr<AudioTrack> before = project->audio();
        EXPECT_EQ(before->duration, 2.0);
        project->setDuration(10);
        project->setTime(2); // half a second into the sound, which starts at 1.5 s
        project->play();
        ASSERT_TRUE(before->player);
        EXPECT_TRUE(before->player->isPlaying());

        ASSERT_TRUE(c.replace(sound, dir.path()));
        // Waveform, spectrum and player are the new file's; it plays on from the playhead.
        ASSERT_TRUE(trackLasts(3)) << "the project still holds the old sound";
        ASSERT_TRUE(settle());
        const std::shared_ptr<AudioTrack> after = project->audio();
        EXPECT_NE(after->peaks, before->peaks);
        EXPECT_FALSE(*after->spectrum == *before->spectrum);
        EXPECT_EQ(after->version, currentFileVersion(sound));
        ASSERT_TRUE(after->player);
        EXPECT_TRUE(after->player->isPlaying());
        project->pause();
        expectNoStepNoEdit(sound);
    }
}

TEST_F(SoundFileWatchTest, ASoundThatGoesSaysWhyAndComesBackWithItsFile) {
    const QString folder = dir.filePath(QStringLiteral("stems"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString sound = folder + QStringLiteral("/kick.wav");
    ASSERT_TRUE(writeSound(sound, 2, 220));
    openNaming(sound);
    ASSERT_TRUE(project->audio());

    // Deleted: the project keeps naming it and says why it is not heard.
    ASSERT_TRUE(QFile::remove(sound));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->unplayableSound().has_value(); }, kFollows));
    EXPECT_FALSE(project->audio());
    EXPECT_TRUE(project->unplayableSound()->reason.contains(QStringLiteral("does not exist")))
        << project->unplayableSound()->reason.toStdString();
    expectNoStepNoEdit(sound);

    // Back in its folder: heard and played.
    ASSERT_TRUE(writeSound(sound, 3, 440));
    ASSERT_TRUE(trackLasts(3));
    EXPECT_FALSE(project->unplayableSound());
    expectNoStepNoEdit(sound);

    // Its whole folder moved away, then back.
    const QString away = dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().rename(folder, away));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->unplayableSound().has_value(); }, kFollows));
    ASSERT_TRUE(QDir().rename(away, folder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return project->audio() != nullptr; }, kFollows));
    expectNoStepNoEdit(sound);
}

TEST_F(SoundFileWatchTest, AProjectWhoseSoundIsNotThereYetPlaysItOnceItArrives) {
    // Named in a folder that does not exist yet (a drive not mounted, a render not made).
    const QString sound = dir.filePath(QStringLiteral("later/renders/mix.wav"));
    openNaming(sound);
    ASSERT_TRUE(project->unplayableSound());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sound).absolutePath()));
    ASSERT_TRUE(writeSound(sound, 2, 330));
    ASSERT_TRUE(trackLasts(2)) << "the sound that arrived was not read";
    expectNoStepNoEdit(sound);
}

// Driven to the moment a read would start: the watch hears each change of the folder,
// then looks at the file at once, as the end of its quiet time would have it do.
TEST_F(SoundFileWatchTest, OtherFilesOfItsFolderReadNothing) {
    const QString sound = dir.filePath(QStringLiteral("mix.wav"));
    ASSERT_TRUE(writeSound(sound, 2, 220));
    openNaming(sound);
    SoundFileWatch* watch = SoundFileWatch::find(*project);
    ASSERT_TRUE(watch);
    // What the open left pending is looked at first: the file is the one the project holds.
    EXPECT_FALSE(watch->checkNow());
    ASSERT_FALSE(watch->checkPending());
    const int changes = audioChanges;
    const std::shared_ptr<AudioTrack> loaded = project->audio();
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    const std::function<bool()> changesOfTheFolder[] = {
        [&] { return writeSound(other, 1, 110); },
        [&] { return QFile::rename(other, dir.filePath(QStringLiteral("other2.wav"))); },
        [&] { return QFile::remove(dir.filePath(QStringLiteral("other2.wav"))); },
    };
    for (const auto& change : changesOfTheFolder) {
        ASSERT_TRUE(change());
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->checkPending(); }, kFollows)) << "the change was not heard";
        EXPECT_FALSE(watch->checkNow()) << "a read started";
        EXPECT_FALSE(SoundLoading::of(*project).isBusy());
        EXPECT_EQ(audioChanges, changes);
        EXPECT_EQ(project->audio(), loaded);
    }
    // The same steps do read the sound itself again once it changes.
    ASSERT_TRUE(writeSound(sound, 3, 660));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->checkPending(); }, kFollows)) << "the change was not heard";
    EXPECT_TRUE(watch->checkNow());
    ASSERT_TRUE(trackLasts(3));
}

TEST_F(SoundFileWatchTest, TheSoundRemovedWhileItIsReadAgainStaysRemoved) {
    const QString sound = dir.filePath(QStringLiteral("mix.wav"));
    ASSERT_TRUE(writeSound(sound, 2, 220));
    openNaming(sound);
    ASSERT_TRUE(writeSound(sound, 3, 660));
    SoundFileWatch* watch = SoundFileWatch::find(*project);
    ASSERT_TRUE(watch);
    ASSERT_TRUE(watch->checkNow());
    ASSERT_TRUE(SoundLoading::of(*project).isReloading());
    // "Remove Sound" while it is read.
    project->setAudio(nullptr);
    project->setAudioOffset(0);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(project->audio());
    EXPECT_FALSE(project->unplayableSound());
    EXPECT_FALSE(snapshotProject(*project).audioPath);
}
