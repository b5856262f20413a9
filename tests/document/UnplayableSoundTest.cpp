// A project whose sound file cannot be loaded (gone, or not sound) keeps naming it: its
// path and offset stay in the saved file, the session and every undo step, exactly as
// they were written, and once the file is back, opening the project plays it.
#include "DocTestUtil.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/SoundLoading.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QTemporaryDir>

#include <cmath>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Writes project files naming a sound that cannot be loaded and checks what the model, the saved
// text, the session and the undo stack then say about it. projectNaming makes such a file from a
// separate model with a fake loader, so no real sound is needed. Tests that may load in the
// background must call settle before they look at the result, because the failure is only known
// once the event loop has turned. textOf and lineWith cut a file down to single lines, so path and
// offset are compared as written and not as parsed.
class UnplayableSoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }

    // A project file naming `sound` at 1.5 s, with a band linked to the screen's glow,
    // written as the program writes it.
    QString projectNaming(const QString& sound) {
        // The name is fixed, so a second call in the same test overwrites the file of the first.
        const QString file = dir.filePath(QStringLiteral("song.orvane"));
        FakeSoundLoader fake;
        ProjectModel maker;
        ProjectData d = snapshotProject(maker);
        d.audioPath = sound;
        d.audioOffset = 1.5;
        AudioBand band;
        band.id = QUuid::createUuid();
        band.name = QStringLiteral("Kick");
        AudioLink link;
        link.id = QUuid::createUuid();
        // The link refers to its band by id, so the band's id has to exist before this line.
        link.band = band.id;
        link.param = "glow";
        link.amount = 0.5;
        d.bands = std::vector<AudioBand>{band};
        d.links = std::vector<AudioLink>{link};
        applyProject(maker, d, fake.loader());
        EXPECT_TRUE(writeProject(maker, file));
        return file;
    }
    static std::string textOf(const QString& path) {
        QFile f(path);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a result cannot do.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }
    // The line of the pretty-printed text that holds `key`; empty when there is none.
    static std::string lineWith(const std::string& text, const std::string& key) {
        // The quotes are part of the search, so a longer key that merely contains this one does
        // not match; the first occurrence counts.
        const auto at = text.find("\"" + key + "\"");
        if (at == std::string::npos) return {};
        // On the first line rfind finds nothing and gives npos; adding 1 wraps it to 0, the start
        // of the text.
        const auto start = text.rfind('\n', at) + 1;
        // Indent and trailing comma stay in the result, the newline does not. On a last line
        // without a newline the count becomes huge and substr stops at the end of the text.
        return text.substr(start, text.find('\n', at) - start);
    }
    // Spins the event loop until no sound loads.
    bool settle(ProjectModel& p) {
        // Returns at once when nothing loads, so cases without background loading pay nothing;
        // false means still busy after 20 s.
        return QTest::qWaitFor([&p] { return !SoundLoading::of(p).isBusy(); }, 20000);
    }

    // Each test gets a new fixture and so an empty directory, which is why a file such as
    // gone.flac is sure to be missing.
    QTemporaryDir dir;
};

} // namespace

// The two reference lines are taken from the file before any model reads it, and every later text
// (save, session, undo step, redo) is held against them.
TEST_F(UnplayableSoundTest, ItsPathAndOffsetSurviveSavingTheSessionAndUndo) {
    const QString notSound = dir.filePath(QStringLiteral("notes.flac"));
    {
        // The block ends the QFile's life, which flushes and closes it before a case tries to load
        // it.
        QFile f(notSound);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("these are words, not sound");
    }
    const struct Case {
        const char* name;
        QString sound;
        bool background;
        QString reason;
    } cases[] = {
        {"a file that is gone", dir.filePath(QStringLiteral("gone.flac")), false,
         QStringLiteral("Cannot load the sound file \u201Cgone.flac\u201D: the file does not exist.")},
        {"a file that is gone, loaded in the background", dir.filePath(QStringLiteral("gone.flac")), true,
         QStringLiteral("Cannot load the sound file \u201Cgone.flac\u201D: the file does not exist.")},
        {"a file that is not sound", notSound, false,
         QStringLiteral("Cannot load the sound file \u201Cnotes.flac\u201D: it is not a sound file.")},
        {"a file that is not sound, loaded in the background", notSound, true,
         QStringLiteral("Cannot load the sound file \u201Cnotes.flac\u201D: it is not a sound file.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = projectNaming(c.sound);
        const std::string written = textOf(file);
        const std::string pathLine = lineWith(written, "audioPath");
        const std::string offsetLine = lineWith(written, "audioOffset");
        ASSERT_FALSE(pathLine.empty());
        ASSERT_EQ(offsetLine, "  \"audioOffset\" : 1.5,");

        auto owned = std::make_unique<ProjectModel>();
        ProjectModel& p = *owned;
        // Has to come before readProject, which starts the load.
        SoundLoading::of(p).setInBackground(c.background);
        History& history = History::of(p);
        history.startHousekeeping();
        // With the timer stopped, steps are committed only where the test calls housekeeping
        // itself.
        history.houseTimer()->stop();
        ASSERT_TRUE(readProject(p, file));
        ASSERT_TRUE(settle(p));
        EXPECT_FALSE(p.audio());
        ASSERT_TRUE(p.unplayableSound());
        EXPECT_EQ(p.unplayableSound()->path, c.sound);
        EXPECT_EQ(p.unplayableSound()->reason, c.reason);
        EXPECT_EQ(p.audioOffset(), 1.5);
        EXPECT_EQ(p.bands().size(), 1u);
        EXPECT_EQ(p.links().size(), 1u);
        // Any difference the failed load had made to the record would become a step here, so the
        // two checks below mean something only after this call.
        history.housekeeping(false);
        EXPECT_FALSE(p.canUndo()) << "finding the sound unplayable is no step";
        EXPECT_FALSE(p.dirty());

        // An edit, then Save.
        p.addMarker(2);
        history.housekeeping(false);
        ASSERT_TRUE(p.canUndo());
        ASSERT_TRUE(writeProject(p, file));
        const std::string saved = textOf(file);
        EXPECT_EQ(lineWith(saved, "audioPath"), pathLine);
        EXPECT_EQ(lineWith(saved, "audioOffset"), offsetLine);
        // Guards the two comparisons above: they would also hold if the save had written nothing.
        EXPECT_NE(saved, written) << "the edit was saved";

        // The session names it, and a restored session goes on naming it.
        const QString session = dir.filePath(QStringLiteral("session.json"));
        ASSERT_TRUE(history.saveSession(session));
        ProjectModel restored;
        // The setting belongs to one project's SoundLoading, so the restored model needs it set
        // again.
        SoundLoading::of(restored).setInBackground(c.background);
        ASSERT_TRUE(History::of(restored).restoreSession(session));
        ASSERT_TRUE(settle(restored));
        ASSERT_TRUE(restored.unplayableSound());
        EXPECT_EQ(restored.unplayableSound()->reason, c.reason);
        EXPECT_EQ(lineWith(bytesOf(restored), "audioPath"), pathLine);
        EXPECT_EQ(lineWith(bytesOf(restored), "audioOffset"), offsetLine);

        // Undoing the edit, and the step it made, still name the sound.
        ASSERT_EQ(history.undoStack().size(), 1u);
        EXPECT_EQ(lineWith(history.undoStack().back().str(), "audioPath"), pathLine);
        history.undo();
        // Undo puts back a record that names the sound, so the file is tried again and the outcome
        // has to be waited for.
        ASSERT_TRUE(settle(p));
        EXPECT_TRUE(p.markers().empty());
        ASSERT_TRUE(p.unplayableSound());
        EXPECT_EQ(p.audioOffset(), 1.5);
        const std::string undone = bytesOf(p);
        EXPECT_EQ(lineWith(undone, "audioPath"), pathLine);
        EXPECT_EQ(lineWith(undone, "audioOffset"), offsetLine);
        // A step committed here would show on the undo stack, and the redo below relies on the
        // undone marker still being there to redo.
        history.housekeeping(false);
        EXPECT_TRUE(history.undoStack().empty()) << "trying the file again made no step";
        history.redo();
        ASSERT_TRUE(settle(p));
        EXPECT_EQ(p.markers().size(), 1u);
        EXPECT_EQ(lineWith(bytesOf(p), "audioOffset"), offsetLine);
    }
}

TEST_F(UnplayableSoundTest, OnceTheFileIsBackReopeningPlaysIt) {
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        // Both passes share one directory, and the first leaves its WAV behind; a second name
        // makes sure the sound is missing again at the start.
        const QString sound = dir.filePath(background ? QStringLiteral("later2.wav") : QStringLiteral("later.wav"));
        const QString file = projectNaming(sound);
        ProjectModel p;
        SoundLoading::of(p).setInBackground(background);
        ASSERT_TRUE(readProject(p, file));
        ASSERT_TRUE(settle(p));
        ASSERT_TRUE(p.unplayableSound());

        // 8000 samples at 8000 Hz are one second of sound.
        std::vector<float> samples(8000);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
        ASSERT_TRUE(writeFloatWav(sound, samples, 1, 8000));
        // Same model, same project file: the earlier failure must not keep the sound from being
        // tried again.
        ASSERT_TRUE(readProject(p, file));
        ASSERT_TRUE(settle(p));
        ASSERT_TRUE(p.audio());
        EXPECT_EQ(p.audio()->path, sound);
        EXPECT_FALSE(p.unplayableSound());
        EXPECT_EQ(p.audioOffset(), 1.5);
    }
}

// Background loading is not switched on here, so the outcome is there as soon as applyProject
// returns and nothing has to settle.
TEST_F(UnplayableSoundTest, ARecordWithoutSoundOrAnotherTrackReplacesIt) {
    ProjectModel p;
    ProjectData d = snapshotProject(p);
    d.audioPath = dir.filePath(QStringLiteral("gone.flac"));
    // A negative offset has to come back as it is, not clamped to 0.
    d.audioOffset = -2;
    applyProject(p, d);
    ASSERT_TRUE(p.unplayableSound());
    EXPECT_EQ(snapshotProject(p).audioOffset, -2);

    // A track put in its place (Add Audio) replaces it.
    FakeSoundLoader fake;
    p.setAudio(fake.loader()(dir.filePath(QStringLiteral("other.wav"))).track);
    EXPECT_FALSE(p.unplayableSound());
    EXPECT_EQ(snapshotProject(p).audioPath, dir.filePath(QStringLiteral("other.wav")));

    // A record without sound (a new project, an undo to before it) takes it away.
    applyProject(p, d);
    // The record d still names the missing file, so applying it again brings the unplayable sound
    // back, this time over a playable track.
    ASSERT_TRUE(p.unplayableSound());
    d.audioPath.reset();
    d.audioOffset.reset();
    applyProject(p, d);
    EXPECT_FALSE(p.unplayableSound());
    EXPECT_FALSE(snapshotProject(p).audioPath);
    EXPECT_FALSE(snapshotProject(p).audioOffset);
    // The record holds no offset at all, while the model's own getter falls back to 0.
    EXPECT_EQ(p.audioOffset(), 0);
}
