/*
 * Runs addAudio against a fresh project, with a scripted chooser in place of the file panel and
 * PlayerOutput::none as the output. One test follows a sound that loads through to the project's
 * track and length; another feeds in cancelled choices and unloadable paths and checks the return
 * value, the alert text and that the project is unchanged. The last checks the file type filters
 * by themselves, without the fixture.
 */
#include "timeline/AddAudio.h"

#include "TimelineTestUtil.h"

#include "editor/QtFilePanels.h"

#include "model/ProjectModel.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

using namespace orvane;

namespace {

struct AddAudioFixture : testing::Test {
    static void SetUpTestSuite() { silenceMediaLogs(); }
    QTemporaryDir dir;
    ProjectModel p;   // 10 s
    // A generated sound `seconds` long: a quiet ramp at 8 kHz, mono.
    QString soundFile(double seconds) {
        // The name is fixed, so a test can hold only one generated sound at a time.
        const QString path = test::writeToneFile(dir.filePath(QStringLiteral("tone.wav")), seconds);
        EXPECT_FALSE(path.isEmpty());
        return path;
    }
    // The returned chooser keeps its own copy of the path but points back at the fixture to count
    // its calls, so it must not outlive the test.
    SoundPathChooser answer(std::optional<QString> path) {
        return [this, path] {
            ++panelsShown;
            return path;
        };
    }
    int panelsShown = 0;
};

} // namespace

TEST_F(AddAudioFixture, ASoundLongerThanTheProjectLengthensIt) {
    p.setAudioOffset(0);
    const QString path = soundFile(12.34);
    ASSERT_TRUE(addAudio(p, answer(path), PlayerOutput::none));
    EXPECT_EQ(panelsShown, 1);
    ASSERT_TRUE(p.audio());
    EXPECT_NEAR(p.audio()->duration, 12.34, 1e-9);
    EXPECT_EQ(p.audio()->peaks.size(), static_cast<std::size_t>(kWaveformBuckets));
    // The length goes up to a tenth of a second: 12.34 becomes 12.4, where the nearest tenth,
    // 12.3, would cut off the sound's end.
    EXPECT_DOUBLE_EQ(p.duration(), 12.4);
    EXPECT_EQ(p.audioOffset(), 0);
}

TEST_F(AddAudioFixture, CancelOrAFileThatIsNoSoundChangesNothing) {
    EXPECT_FALSE(addAudio(p, answer(std::nullopt), PlayerOutput::none));
    EXPECT_FALSE(addAudio(p, answer(QString()), PlayerOutput::none));
    // No chooser at all counts as a cancel, like no path or an empty one.
    EXPECT_FALSE(addAudio(p, {}, PlayerOutput::none));
    EXPECT_FALSE(p.exportError()) << "a cancelled panel says nothing";

    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound at all");
    f.close();
    // A file that does not load says why, in the window's alert.
    const struct Case {
        QString path;
        QString shown;
    } cases[] = {
        {text, QStringLiteral("Cannot load the sound file \u201Cnotes.wav\u201D: it is not a sound file.")},
        {dir.path(), QStringLiteral("Cannot load the sound file \u201C%1\u201D: it is not a regular file.")
                         .arg(QFileInfo(dir.path()).fileName())},
        {dir.filePath("missing.wav"), QStringLiteral("Cannot load the sound file \u201Cmissing.wav\u201D: the file does not exist.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Cleared for each case, so a message left by the previous one can't pass for this one's.
        p.setExportError(std::nullopt);
        EXPECT_FALSE(addAudio(p, answer(c.path), PlayerOutput::none));
        EXPECT_EQ(p.exportError().value_or(QString()), c.shown);
    }
    EXPECT_EQ(p.audio(), nullptr);
    EXPECT_EQ(p.duration(), 10);
}

TEST(AddAudioPanel, CommonSoundTypesThenAllFiles) {
    const QStringList f = soundFileFilters();
    // Asserted, because the checks below index both entries.
    ASSERT_EQ(f.size(), 2);
    for (const char* ext : {"*.wav", "*.aiff", "*.mp3", "*.m4a", "*.flac", "*.ogg"}) EXPECT_TRUE(f[0].contains(ext)) << ext;
    EXPECT_EQ(f[1], "All files (*)");
}
