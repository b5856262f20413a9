// The movie probe on files that are not movies, on damaged movies, and on the sound of
// real exported movies.

#include "model/ProjectModel.h"
#include "model/SystemError.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"
#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cmath>
#include <numbers>

#include <sys/stat.h>

using namespace orvane;

namespace {

constexpr int kRate = 48000;

class MovieProbing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        silenceMediaLogs();
        dir_ = new QTemporaryDir;
        // One movie with a stereo 1 kHz sound at +0.25 s and one without sound, shared by
        // the tests.
        auto p = ProjectModel::demo();
        p->setCanvas(64, 64);
        p->setDuration(1);
        p->setFPS(10);
        Exporter::shared().exportVideoAndWait(*p, silent());
        std::vector<float> stereo(2 * kRate);
        for (int i = 0; i < kRate; ++i) {
            const float v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / kRate));
            stereo[2 * static_cast<std::size_t>(i)] = v;
            stereo[2 * static_cast<std::size_t>(i) + 1] = v;
        }
        const QString wav = dir_->filePath(QStringLiteral("stereo.wav"));
        writeFloatWav(wav, stereo, 2, kRate);
        auto track = std::make_shared<AudioTrack>();
        track->path = wav;
        track->duration = 1;
        p->setAudio(track);
        p->setAudioOffset(0.25);
        Exporter::shared().exportVideoAndWait(*p, withSound());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static QString silent() { return dir_->filePath(QStringLiteral("silent.mov")); }
    static QString withSound() { return dir_->filePath(QStringLiteral("sound.mov")); }
    static QString path(const QString& name) { return dir_->filePath(name); }

    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString writeBytes(const QString& name, const QByteArray& data) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path(name);
    }

    static QTemporaryDir* dir_;
};

QTemporaryDir* MovieProbing::dir_ = nullptr;

} // namespace

TEST_F(MovieProbing, RefusesWhatIsNotARegularMovieFile) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo.mov"))).constData(), 0600), 0);
    // A name longer than any the system takes: its own words, not a missing file.
    const QByteArray tooLongText = systemErrorText(ENAMETOOLONG).toUtf8();
    const struct {
        QString file;
        const char* says;
    } cases[] = {
        {path(QStringLiteral("missing.mov")), "does not exist"},
        {path(QString(300, QLatin1Char('x')) + QStringLiteral(".mov")), tooLongText.constData()},
        {dir_->path(), "not a regular file"},
        {path(QStringLiteral("fifo.mov")), "not a regular file"},
        {writeBytes(QStringLiteral("text.mov"), "just some text, no movie at all"), "Cannot read the movie"},
        {writeBytes(QStringLiteral("empty.mov"), QByteArray()), "Cannot read the movie"},
    };
    for (const auto& c : cases) {
        const MovieInfo m = probeMovie(c.file);
        EXPECT_FALSE(m.ok()) << c.file.toStdString();
        EXPECT_TRUE(m.error.contains(QString::fromUtf8(c.says))) << m.error.toStdString();
        EXPECT_TRUE(m.tracks.empty());
        EXPECT_FALSE(readSound(c.file, 0, 1, kRate).ok());
        EXPECT_EQ(openingLevel(c.file), 0);
    }
}

TEST_F(MovieProbing, ReadsTracksAndTheSoundsPlace) {
    const MovieInfo m = probeMovie(withSound());
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    ASSERT_EQ(m.count(TrackKind::audio), 1);
    const ProbeTrack* a = m.first(TrackKind::audio);
    EXPECT_EQ(a->codec, "pcm_f32le"); // the float WAV's own samples
    EXPECT_EQ(a->channels, 2);
    EXPECT_EQ(a->sampleRate, kRate);
    ASSERT_EQ(a->segments.size(), 2u);
    EXPECT_TRUE(a->segments[0].empty);
    EXPECT_NEAR(a->segments[0].duration, 0.25, 1e-9);
    EXPECT_NEAR(a->segments[1].start, 0.25, 1e-9);
    EXPECT_NEAR(a->segments[1].duration, 0.75, 1e-9);
    EXPECT_NEAR(a->duration, 1.0, 1e-9);

    const MovieInfo s = probeMovie(silent());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.count(TrackKind::audio), 0);
    EXPECT_EQ(s.first(TrackKind::audio), nullptr);
    const SoundSamples none = readSound(silent(), 0, 1, kRate);
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(openingLevel(silent()), 0);
}

TEST_F(MovieProbing, DecodesSoundOnTheMovieTimeline) {
    // At the file's own rate, and resampled to half of it.
    for (const int rate : {kRate, kRate / 2}) {
        SCOPED_TRACE(rate);
        const SoundSamples s = readSound(withSound(), 0, 1, rate);
        ASSERT_TRUE(s.ok()) << s.error.toStdString();
        EXPECT_NEAR(s.firstTime, 0.25, 1.0 / rate);
        EXPECT_NEAR(static_cast<double>(s.samples.size()), 0.75 * rate, 64);
        double sum = 0;
        for (float v : s.samples) sum += double(v) * v;
        // A sine of amplitude 0.5 in both channels: their mean keeps it.
        EXPECT_NEAR(std::sqrt(sum / static_cast<double>(s.samples.size())), 0.5 / std::sqrt(2.0), 0.01);
    }
    // A window that starts later takes only its own part.
    const SoundSamples late = readSound(withSound(), 0.5, 0.1, kRate);
    ASSERT_TRUE(late.ok());
    EXPECT_NEAR(late.firstTime, 0.5, 1.0 / kRate);
    EXPECT_EQ(late.samples.size(), static_cast<std::size_t>(kRate / 10));
    // The opening 0.2 s lie in the gap before the sound.
    EXPECT_EQ(openingLevel(withSound()), 0);
    EXPECT_GT(openingLevel(withSound(), 0.5), 0.1);
}

TEST_F(MovieProbing, DamagedEditListsAndHeadersAreBounded) {
    QByteArray data = bytes(withSound());
    ASSERT_FALSE(data.isEmpty());
    // Every edit list claims four billion entries: only those the box holds are read.
    int found = 0;
    for (qsizetype at = data.indexOf("elst"); at >= 0; at = data.indexOf("elst", at + 4)) {
        for (int i = 0; i < 4; ++i) data[at + 8 + i] = char(0xff);
        ++found;
    }
    ASSERT_EQ(found, 2);
    const MovieInfo m = probeMovie(writeBytes(QStringLiteral("elst.mov"), data));
    if (m.ok()) {
        for (const ProbeTrack& t : m.tracks) EXPECT_LE(t.segments.size(), 2u);
    }

    // Cut short in the middle of the movie header, and a header box claiming to be huge.
    const QByteArray whole = bytes(withSound());
    const qsizetype moov = whole.indexOf("moov");
    ASSERT_GT(moov, 4);
    const MovieInfo cut = probeMovie(writeBytes(QStringLiteral("cut.mov"), whole.left(moov + 200)));
    EXPECT_LE(cut.tracks.size(), 2u);
    for (const ProbeTrack& t : cut.tracks) EXPECT_LE(t.segments.size(), 2u);
    QByteArray huge = whole;
    for (int i = 0; i < 4; ++i) huge[moov - 4 + i] = char(0x7f);
    const MovieInfo h = probeMovie(writeBytes(QStringLiteral("huge.mov"), huge));
    for (const ProbeTrack& t : h.tracks) EXPECT_LE(t.segments.size(), 2u);
}
