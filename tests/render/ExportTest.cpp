// Movie export through real FFmpeg round trips: small canvases and short projects,
// every movie read back by the probe.

#include "model/ProjectModel.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"
#include "sound/Audio.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <numbers>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

// Exports tiny demo projects through the shared exporter and checks two things after each run:
// what the project reports (error, progress, running flag) and what the file on disk holds. The
// fixture gives its tests a fresh one second, 10 fps project and a folder of their own, and a test
// changes the settings before it exports. Sound comes from a generated tone whose loudness pattern
// and sample count make an offset measurable. Nearly all tests block until the export ends; one
// turns the event loop itself to watch the export run.
constexpr int kRate = 44100;

// The self test's tone: 440 Hz, loud (0.8) in the first quarter of every half second
// and quiet (0.05) in the rest.
std::vector<float> tone(double seconds) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pattern repeats every 0.5 s: t = 0.6 leaves 0.1 and is loud, t = 0.8 leaves 0.3 and
        // is quiet. Skipping the first 0.25 s therefore turns a loud opening into a quiet one,
        // which EarlySoundIsCutToTheSample measures.
        const double amp = std::fmod(t, 0.5) < 0.25 ? 0.8 : 0.05;
        s[i] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * 440 * t));
    }
    return s;
}

// Googletest builds a new fixture object for each test, so settings and files do not carry over
// from one test to the next. Within a test they do: loops that export several times must set again
// whatever an earlier round changed.
class MovieExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }

    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test writes to an invalid
        // folder.
        ASSERT_TRUE(dir_.isValid());
        p_ = ProjectModel::demo();
        p_->setCanvas(64, 64);
        p_->setDuration(1);
        p_->setFPS(10);
        p_->setTime(0.5);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // A 2 s tone file, attached to the project as its sound.
    QString addTone() {
        const QString wav = path(QStringLiteral("tone.wav"));
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(writeFloatWav(wav, tone(2), 1, kRate));
        // The track is filled in by hand instead of being loaded, so its duration and rate must
        // agree with the file written above: 2 s at kRate, 88200 samples.
        auto track = std::make_shared<AudioTrack>();
        track->path = wav;
        track->duration = 2;
        track->sampleRate = kRate;
        p_->setAudio(track);
        return wav;
    }

    // Returns the probe's result even when the export failed, so the caller checks both ok() and
    // exportError(). A name used twice exports over the earlier movie.
    MovieInfo exportAndProbe(const QString& name) {
        Exporter::shared().exportVideoAndWait(*p_, path(name));
        EXPECT_FALSE(p_->isExporting());
        return probeMovie(path(name));
    }

    // Looks in the exporter's own folder, not in dir_. Tests expect this list to be empty after an
    // export, whether it succeeded, failed or was cancelled.
    static QStringList temporaryMovies() {
        return QDir(Exporter::temporaryFolder()).entryList({QStringLiteral("orvane-*.mov")}, QDir::Files);
    }

    QTemporaryDir dir_;
    // Declared after dir_ and so destroyed before it: the project is gone by the time the folder
    // is removed.
    std::unique_ptr<ProjectModel> p_;
};

// One codec to export with, and the codec name, pixel format and tag that the probe must then
// report.
struct CodecCase {
    VideoCodec codec;
    const char* name;
    const char* pixelFormat;
    const char* tag;
};

class MovieCodecs : public MovieExport, public ::testing::WithParamInterface<CodecCase> {};

} // namespace

TEST_P(MovieCodecs, WritesExactLengthFramesAndTags) {
    const CodecCase c = GetParam();
    // A missing encoder fails the test instead of skipping it, so a build of FFmpeg without one of
    // the three codecs does not pass unnoticed.
    const auto missing = missingEncoder(c.codec);
    ASSERT_FALSE(missing.has_value()) << missing->toStdString();
    p_->setExportCodec(c.codec);
    const MovieInfo m = exportAndProbe(QStringLiteral("movie.mov"));
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    EXPECT_FALSE(p_->exportError().has_value()) << p_->exportError()->toStdString();
    EXPECT_EQ(p_->exportProgress(), 1.0);
    EXPECT_EQ(m.count(TrackKind::video), 1);
    EXPECT_EQ(m.count(TrackKind::audio), 0);
    // One second at 10 fps is exactly 10 frames, so the container's length and the track's length
    // are held to 1e-9 rather than to within a frame.
    EXPECT_NEAR(m.duration, 1.0, 1e-9);
    const ProbeTrack* v = m.first(TrackKind::video);
    // Fatal, since the checks below dereference v.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->codec, c.name);
    EXPECT_EQ(v->codecTag, c.tag);
    EXPECT_EQ(v->pixelFormat, c.pixelFormat);
    EXPECT_EQ(v->frameCount, 10);
    EXPECT_NEAR(v->frameRate, 10, 1e-9);
    EXPECT_NEAR(v->duration, 1.0, 1e-9);
    EXPECT_EQ(v->width, 64);
    EXPECT_EQ(v->height, 64);
    EXPECT_EQ(v->colorPrimaries, "bt709");
    EXPECT_EQ(v->colorTransfer, "bt709");
    EXPECT_EQ(v->colorMatrix, "bt709");
    if (c.codec == VideoCodec::prores) {
        EXPECT_EQ(v->profile, "HQ");
    }
}

// The last argument names each case after its codec. Googletest accepts only letters, digits and
// underscores there, and the names must differ from each other.
INSTANTIATE_TEST_SUITE_P(AllCodecs, MovieCodecs,
                         ::testing::Values(CodecCase{VideoCodec::h264, "h264", "yuv420p", "avc1"},
                                           CodecCase{VideoCodec::hevc, "hevc", "yuv420p", "hvc1"},
                                           CodecCase{VideoCodec::prores, "prores", "yuv422p10le", "apch"}),
                         [](const auto& info) { return std::string(toString(info.param.codec)); });

TEST_F(MovieExport, FrameCountFollowsRateAndLength) {
    struct Case {
        int fps;
        double duration;
        std::int64_t frames;
        double length;
    };
    // The length follows from whole frames, not from the duration asked for: 30 * 10 gives 300
    // frames, 10 * 0.14 = 1.4 gives one frame and a movie of 0.1 s, and 8 * 11/8 gives 11 frames
    // and exactly 1.375 s.
    for (const Case c : {Case{30, 10, 300, 10.0}, Case{10, 0.14, 1, 0.1}, Case{8, 11.0 / 8, 11, 11.0 / 8}}) {
        SCOPED_TRACE(c.fps);
        p_->setFPS(c.fps);
        p_->setDuration(c.duration);
        const MovieInfo m = exportAndProbe(QStringLiteral("frames.mov"));
        ASSERT_TRUE(m.ok()) << m.error.toStdString();
        const ProbeTrack* v = m.first(TrackKind::video);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->frameCount, c.frames);
        EXPECT_NEAR(m.duration, c.length, 1e-9);
        EXPECT_NEAR(v->frameRate, c.fps, 1e-9);
        EXPECT_EQ(p_->exportProgress(), 1.0);
    }
}

TEST_F(MovieExport, RunsOnTheEventLoopAndReportsProgress) {
    std::vector<double> progress;
    // Connected before the export starts, so the list holds every progress change it announces,
    // including one made at the start.
    QObject::connect(p_.get(), &ProjectModel::changed, [&](ProjectModel::Field f) {
        if (f == ProjectModel::Field::exportProgress) progress.push_back(p_->exportProgress());
    });
    bool done = false;
    // An error left from an earlier export, there to show that starting a new one clears it at
    // once.
    p_->setExportError(QStringLiteral("old"));
    Exporter::shared().exportVideo(*p_, path(QStringLiteral("async.mov")), [&] { done = true; });
    // Started, not yet run: the work happens in later turns of the loop.
    EXPECT_TRUE(p_->isExporting());
    EXPECT_FALSE(p_->exportError().has_value());
    EXPECT_FALSE(done);
    int turnsWhileExporting = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (p_->isExporting()) ++turnsWhileExporting;
    });
    // A zero interval timer fires once per turn of the loop, so its count shows that the export
    // gives control back between pieces of work instead of holding the loop to the end.
    ticker.start(0);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_GT(turnsWhileExporting, 5);
    // Exactly one change per frame: a repeated value or an announced reset to 0 would make the
    // count 11. It is fatal because the values are compared one by one below, from 0.1 up to 1.0.
    ASSERT_EQ(progress.size(), 10u);
    for (std::size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], static_cast<double>(i + 1) / 10);
}

TEST_F(MovieExport, SoundStartsAtItsOffset) {
    addTone();
    // The tone lasts 2 s but the movie ends at 1 s, so only the tone's first 0.5 s is heard, after
    // 0.5 s of nothing.
    p_->setAudioOffset(0.5);
    const MovieInfo m = exportAndProbe(QStringLiteral("late.mov"));
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    EXPECT_FALSE(p_->exportError().has_value());
    EXPECT_NEAR(m.duration, 1.0, 1e-9);
    ASSERT_EQ(m.count(TrackKind::audio), 1);
    const ProbeTrack* a = m.first(TrackKind::audio);
    EXPECT_EQ(a->sampleRate, kRate);
    // The delay is stored as an empty segment ahead of the sound, not as silent samples.
    ASSERT_EQ(a->segments.size(), 2u);
    EXPECT_TRUE(a->segments[0].empty);
    EXPECT_EQ(a->segments[0].start, 0);
    EXPECT_NEAR(a->segments[0].duration, 0.5, 1e-9);
    EXPECT_FALSE(a->segments[1].empty);
    EXPECT_NEAR(a->segments[1].start, 0.5, 1e-9);
    EXPECT_NEAR(a->segments[1].duration, 0.5, 1e-9); // cut at the movie's end
    // Media time 0 means a late sound loses nothing from its beginning.
    EXPECT_EQ(a->segments[1].mediaTime, 0);

    // The decoded sound begins at 0.5 s with the file's first samples.
    const SoundSamples s = readSound(path(QStringLiteral("late.mov")), 0, 1, kRate);
    ASSERT_TRUE(s.ok()) << s.error.toStdString();
    // The tolerance is half a sample, about 11 microseconds, so a start that is one sample off
    // fails. The half second that remains holds 22050 samples.
    EXPECT_NEAR(s.firstTime, 0.5, 0.5 / kRate);
    EXPECT_EQ(s.samples.size(), static_cast<std::size_t>(kRate / 2));
}

TEST_F(MovieExport, EarlySoundIsCutToTheSample) {
    const QString wav = addTone();
    // A negative offset drops the start of the sound: 0.25 * 44100 = 11025 samples. The 1.75 s
    // left still outlast the movie, so one segment fills it with no gap.
    p_->setAudioOffset(-0.25);
    const MovieInfo m = exportAndProbe(QStringLiteral("early.mov"));
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    ASSERT_EQ(m.count(TrackKind::audio), 1);
    const ProbeTrack* a = m.first(TrackKind::audio);
    ASSERT_EQ(a->segments.size(), 1u);
    EXPECT_FALSE(a->segments[0].empty);
    EXPECT_EQ(a->segments[0].start, 0);
    EXPECT_NEAR(a->segments[0].duration, 1.0, 1e-9);

    const auto source = decodeSoundFile(wav);
    ASSERT_TRUE(source.ok());
    const SoundSamples s = readSound(path(QStringLiteral("early.mov")), 0, 1, kRate);
    ASSERT_TRUE(s.ok()) << s.error.toStdString();
    EXPECT_EQ(s.firstTime, 0);
    ASSERT_EQ(s.samples.size(), static_cast<std::size_t>(kRate));
    // The file's own float samples, from a quarter second on.
    const std::vector<float>& file = source.value.mono;
    // Compared for exact equality, so the samples must pass through the movie unaltered. The last
    // index, 44099, reads sample 55124 of the file's 88200.
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}, std::size_t{kRate - 1}})
        EXPECT_EQ(s.samples[k], file[kRate / 4 + k]) << k;

    // The self test's measure: the opening falls into the tone's quiet part.
    p_->setAudioOffset(0);
    // early.mov was exported before the offset was reset, so the two files now differ in their
    // offset alone. The quiet part has 0.05 / 0.8, about 6 percent, of the loud amplitude, well
    // below the 30 percent allowed.
    Exporter::shared().exportVideoAndWait(*p_, path(QStringLiteral("on.mov")));
    const double on = openingLevel(path(QStringLiteral("on.mov")));
    const double early = openingLevel(path(QStringLiteral("early.mov")));
    EXPECT_GT(on, 0.3);
    EXPECT_LT(early, on * 0.3);
}

TEST_F(MovieExport, NoSoundTrackWithoutOverlap) {
    addTone();
    // The cases close in on the shortest overlap that gets a track: 0.9995 and -1.9995 leave 0.5
    // ms and give none, while 0.998 and -1.998 leave 2 ms and give one.
    struct Case {
        double offset;
        int tracks;
    };
    // Movie 1 s, sound 2 s: the overlap is 1 - offset, or 2 + offset for a negative one.
    for (const Case c : {Case{0.9995, 0}, Case{1.0, 0}, Case{5, 0}, Case{-1.9995, 0}, Case{-3, 0}, Case{0.998, 1},
                         Case{-1.998, 1}}) {
        SCOPED_TRACE(c.offset);
        p_->setAudioOffset(c.offset);
        const MovieInfo m = exportAndProbe(QStringLiteral("overlap.mov"));
        ASSERT_TRUE(m.ok()) << m.error.toStdString();
        // Sound that does not overlap the movie is no error; the export simply has no audio track.
        EXPECT_FALSE(p_->exportError().has_value());
        EXPECT_EQ(m.count(TrackKind::audio), c.tracks);
        EXPECT_EQ(m.count(TrackKind::video), 1);
        EXPECT_NEAR(m.duration, 1.0, 1e-9);
    }
    EXPECT_TRUE(temporaryMovies().isEmpty());
}

TEST_F(MovieExport, SizeLimitsAreCheckedBeforeAnyFile) {
    struct Case {
        VideoCodec codec;
        int w;
        double scale;
        const char* error; // none: the export is written
    };
    const char* h264 = "Export failed: H.264 movies can be at most 4096 pixels on a side. Pick HEVC or ProRes in the Export menu, or a "
                       "smaller size.";
    const char* big = "Export failed: Movies can be at most 8192 pixels on a side. Pick a smaller Scale in the Export menu, or a "
                      "smaller canvas.";
    // At 10 fps this is a single frame, which keeps the one export that is really written at 4096
    // pixels short.
    p_->setDuration(0.1);
    for (const Case c : {Case{VideoCodec::h264, 4098, 1, h264}, Case{VideoCodec::h264, 4096, 1, nullptr},
                         Case{VideoCodec::hevc, 4098, 2, big}, Case{VideoCodec::prores, 4098, 2, big}}) {
        // The limits apply to the scaled side: 4098 at scale 1 is over H.264's 4096, and 4098 at
        // scale 2 is 8196, over the 8192 that holds for the other codecs.
        SCOPED_TRACE(c.w * c.scale);
        p_->setExportCodec(c.codec);
        p_->setCanvas(c.w, 64);
        p_->setExportScale(c.scale);
        const QString out = path(QStringLiteral("sized.mov"));
        // The cases share one file name. Without this, the movie written by the accepted case
        // would still be there when the next case checks that nothing was made.
        QFile::remove(out);
        Exporter::shared().exportVideoAndWait(*p_, out);
        EXPECT_FALSE(p_->isExporting());
        if (c.error) {
            ASSERT_TRUE(p_->exportError().has_value());
            EXPECT_EQ(p_->exportError()->toStdString(), c.error);
            EXPECT_FALSE(QFile::exists(out));
        } else {
            EXPECT_FALSE(p_->exportError().has_value());
            const MovieInfo m = probeMovie(out);
            ASSERT_NE(m.first(TrackKind::video), nullptr);
            // A fixed number is enough, because only the 4096 case reaches this branch.
            EXPECT_EQ(m.first(TrackKind::video)->width, 4096);
        }
    }

    // A refused export leaves a file already at the destination as it was.
    const QString kept = path(QStringLiteral("kept.mov"));
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old movie");
    f.close();
    // The loop ended with ProRes at scale 2. Codec and scale are set back so that the refusal
    // comes from H.264's own limit.
    p_->setExportCodec(VideoCodec::h264);
    p_->setCanvas(4098, 64);
    p_->setExportScale(1);
    Exporter::shared().exportVideoAndWait(*p_, kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old movie"));
}

TEST_F(MovieExport, UnwritableDestinationReportsTheFailure) {
    // A regular file in place of the folder: no movie can be made there, whoever runs.
    const QString notAFolder = path(QStringLiteral("file"));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString out = notAFolder + QStringLiteral("/movie.mov");
    // Run without and then with sound, since the export must fail the same way and clear its
    // temporary files in both cases.
    for (bool sound : {false, true}) {
        SCOPED_TRACE(sound);
        if (sound) addTone();
        Exporter::shared().exportVideoAndWait(*p_, out);
        ASSERT_TRUE(p_->exportError().has_value());
        EXPECT_TRUE(p_->exportError()->startsWith(QStringLiteral("Export failed: "))) << p_->exportError()->toStdString();
        EXPECT_FALSE(p_->isExporting());
        EXPECT_TRUE(temporaryMovies().isEmpty());
    }
}

// A movie exported onto a symbolic link is written through it, as a saved project is: the
// file the chain of links leads to is replaced (keeping its permissions, its partial movie
// beside it), and the link stays a link. A link that leads nowhere is refused.
TEST_F(MovieExport, WritesThroughSymbolicLinks) {
    const QString realFolder = path(QStringLiteral("real"));
    const QString linkFolder = path(QStringLiteral("links"));
    ASSERT_TRUE(QDir().mkpath(realFolder));
    ASSERT_TRUE(QDir().mkpath(linkFolder));
    const QString target = realFolder + QStringLiteral("/movie.mov");
    const QString direct = linkFolder + QStringLiteral("/direct.mov");
    const QString chained = linkFolder + QStringLiteral("/chained.mov");
    ASSERT_TRUE(QFile::link(target, direct));
    // A relative link, resolved against the folder that holds it, while direct.mov is an absolute
    // one. Exporting to chained.mov thus follows both kinds in one chain.
    ASSERT_EQ(::symlink("direct.mov", QFile::encodeName(chained).constData()), 0);
    // Hidden entries are listed too, because a partial movie left behind may have a name that
    // starts with a dot.
    const auto hidden = QDir::Files | QDir::Hidden | QDir::System;
    for (bool sound : {false, true}) {
        SCOPED_TRACE(sound);
        if (sound) addTone();
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old movie");
        old.close();
        // Set again each round, as the previous export replaced the file. Mode 0640 differs from
        // the usual default of 0644, so a new file that did not take over the old permissions
        // would show.
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);

        Exporter::shared().exportVideoAndWait(*p_, chained);
        ASSERT_FALSE(p_->exportError().has_value()) << p_->exportError()->toStdString();
        EXPECT_TRUE(QFileInfo(chained).isSymLink());
        EXPECT_TRUE(QFileInfo(direct).isSymLink());
        const MovieInfo m = probeMovie(target);
        ASSERT_TRUE(m.ok()) << m.error.toStdString();
        EXPECT_EQ(m.count(TrackKind::audio), sound ? 1 : 0);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        // The mask drops the file type bits from st_mode and leaves only the permission bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(QDir(realFolder).entryList(hidden), QStringList{QStringLiteral("movie.mov")});
        EXPECT_EQ(QDir(linkFolder).entryList(hidden), (QStringList{QStringLiteral("chained.mov"), QStringLiteral("direct.mov")}));
    }

    const QString dangling = linkFolder + QStringLiteral("/dangling.mov");
    ASSERT_TRUE(QFile::link(realFolder + QStringLiteral("/gone/x.mov"), dangling));
    Exporter::shared().exportVideoAndWait(*p_, dangling);
    ASSERT_TRUE(p_->exportError().has_value());
    EXPECT_EQ(*p_->exportError(), QStringLiteral("Export failed: dangling.mov is a link that leads to no file (it points to ") +
                                      realFolder + QStringLiteral("/gone/x.mov)."));
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    // Refusing the link must not create the folder it points into.
    EXPECT_FALSE(QFileInfo::exists(realFolder + QStringLiteral("/gone")));
    EXPECT_TRUE(temporaryMovies().isEmpty());
}

TEST_F(MovieExport, SoundThatCannotBeReadLeavesTheSilentMovie) {
    addTone();
    // The track stays attached to the project; only its file is gone when the export comes to read
    // it.
    QFile::remove(path(QStringLiteral("tone.wav")));
    const MovieInfo m = exportAndProbe(QStringLiteral("silent.mov"));
    // Here exportError() carries a warning: the text is set although a complete movie was written,
    // so a set error alone does not mean that there is no file.
    ASSERT_TRUE(p_->exportError().has_value());
    EXPECT_TRUE(p_->exportError()->startsWith(QStringLiteral("The movie was saved without sound: Cannot load the sound file")))
        << p_->exportError()->toStdString();
    ASSERT_TRUE(m.ok()) << m.error.toStdString();
    EXPECT_EQ(m.count(TrackKind::video), 1);
    EXPECT_EQ(m.count(TrackKind::audio), 0);
    EXPECT_NEAR(m.duration, 1.0, 1e-9);
    EXPECT_TRUE(temporaryMovies().isEmpty());
}

TEST_F(MovieExport, CancelLeavesNoNewMovie) {
    for (bool sound : {false, true}) {
        SCOPED_TRACE(sound);
        if (sound) addTone();
        const QString out = path(sound ? QStringLiteral("with-sound.mov") : QStringLiteral("silent.mov"));
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old movie");
        f.close();
        // Cancel from a later turn of the loop, as a click on the Cancel button would.
        auto c = QObject::connect(p_.get(), &ProjectModel::changed, [&](ProjectModel::Field field) {
            // Acts from the third of ten frames on. Later progress may queue the request again,
            // which only sets the same flag.
            if (field == ProjectModel::Field::exportProgress && p_->exportProgress() >= 0.3)
                QTimer::singleShot(0, p_.get(), [&] { p_->setCancelExport(true); });
        });
        Exporter::shared().exportVideoAndWait(*p_, out);
        // Otherwise this round's handler would still be connected in the next round, beside the
        // new one.
        QObject::disconnect(c);
        EXPECT_FALSE(p_->isExporting());
        EXPECT_FALSE(p_->exportError().has_value());
        // The flag stays set once the export has ended, and it is what tells a cancelled export
        // from a finished one here, as neither leaves an error.
        EXPECT_TRUE(p_->cancelExport());
        EXPECT_LT(p_->exportProgress(), 1.0);
        // The destination was never touched, and no partial movie is left beside it.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old movie"));
        f.close();
        EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral(".orvane-*")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(temporaryMovies().isEmpty());
    }
}

TEST(MovieExportFolder, TemporaryFolderIsPrivate) {
    const QString dir = Exporter::temporaryFolder();
    ASSERT_FALSE(dir.isEmpty());
    const QFileInfo info(dir);
    EXPECT_TRUE(info.isDir());
    // Masks out the owner's bits and requires the rest to be empty: neither the group nor others
    // may read, write or enter the folder.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
}
