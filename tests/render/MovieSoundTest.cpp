// A movie's sound as the file holds it: the samples read back from the exported movie are
// the sound file's own, bit for bit, at its own rate and depth.

#include "model/ProjectModel.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"
#include "sound/Audio.h"
#include "sound/SampleAudio.h"
#include "sound/SoundDecoder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace orvane;

namespace {

// A sine under noise that reaches every bit: a copy cut to fewer bits cannot match it.
std::vector<double> noisySines(int channels, int rate, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> out(frames * static_cast<std::size_t>(channels));
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            x = x * 1664525u + 1013904223u;
            const double noise = (static_cast<double>(x >> 8) / double(1 << 24) - 0.5) * 0.01;
            const double t = static_cast<double>(i) / rate;
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                0.6 * std::sin(2 * std::numbers::pi * (300 + 200 * c) * t) + noise;
        }
    return out;
}

// Writes a PCM WAV of integer samples of `bits` (16 or 24), rounded from -1...1.
bool writeIntWav(const QString& path, const std::vector<double>& samples, int channels, int rate, int bits) {
    const int bytes = bits / 8;
    const double scale = std::ldexp(1.0, bits - 1);
    QByteArray data;
    for (double v : samples) {
        const auto s = static_cast<std::int32_t>(std::lround(std::clamp(v * scale, -scale, scale - 1)));
        for (int b = 0; b < bytes; ++b) data.append(static_cast<char>((static_cast<std::uint32_t>(s) >> (8 * b)) & 0xff));
    }
    const auto le = [](QByteArray& out, std::uint32_t v, int n) {
        for (int b = 0; b < n; ++b) out.append(static_cast<char>((v >> (8 * b)) & 0xff));
    };
    QByteArray file("RIFF");
    le(file, static_cast<std::uint32_t>(36 + data.size()), 4);
    file += "WAVEfmt ";
    le(file, 16, 4);
    le(file, 1, 2);
    le(file, static_cast<std::uint32_t>(channels), 2);
    le(file, static_cast<std::uint32_t>(rate), 4);
    le(file, static_cast<std::uint32_t>(rate * channels * bytes), 4);
    le(file, static_cast<std::uint32_t>(channels * bytes), 2);
    le(file, static_cast<std::uint32_t>(bits), 2);
    file += "data";
    le(file, static_cast<std::uint32_t>(data.size()), 4);
    file += data;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(file) == file.size();
}

// The source's samples as the decoder gives them for analysis, interleaved: floats, which
// hold 16- and 24-bit integers and floats exactly.
class Interleaved final : public DecodeSink {
public:
    void begin(const DecodedShape& shape) override { channels = shape.channels; }
    void analysis(const float* const* planes, int n, std::int64_t frames) override {
        for (std::int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < n; ++c) samples.push_back(planes[c][i]);
    }
    void playback(const std::int16_t*, std::int64_t) override {}
    int channels = 0;
    std::vector<double> samples;
};

struct SoundCase {
    const char* name;
    int channels, rate, bits; // bits 32: float samples
    const char* encodeTo;     // through the ffmpeg command into this format, or none
    const char* storedAs;     // the movie's sound codec
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class MovieSound : public ::testing::TestWithParam<SoundCase> {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }
    QTemporaryDir dir_;
};

} // namespace

TEST_P(MovieSound, KeepsTheFilesSamplesBitForBit) {
    const SoundCase c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    const std::vector<double> samples = noisySines(c.channels, c.rate, 1.5);
    QString source = dir_.filePath(QStringLiteral("source.wav"));
    if (c.bits == 32) {
        const std::vector<float> f(samples.begin(), samples.end());
        ASSERT_TRUE(writeFloatWav(source, f, c.channels, c.rate));
    } else {
        ASSERT_TRUE(writeIntWav(source, samples, c.channels, c.rate, c.bits));
    }
    if (c.encodeTo) {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) GTEST_SKIP() << "no ffmpeg command";
        const QString encoded = dir_.filePath(QStringLiteral("source.") + QLatin1String(c.encodeTo));
        QStringList args{"-nostdin", "-loglevel", "error", "-y", "-i", source};
        if (QLatin1String(c.encodeTo) == QLatin1String("flac")) args << "-sample_fmt" << "s32" << "-compression_level" << "0";
        args << encoded;
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), args);
        ASSERT_TRUE(p.waitForFinished(120000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        source = encoded;
    }
    Interleaved original;
    const DecodeOutcome decoded = decodeSound(source, DecodeRequest{}, original);
    ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();

    auto project = ProjectModel::demo();
    project->setCanvas(64, 64);
    project->setDuration(1);
    project->setFPS(10);
    auto track = std::make_shared<AudioTrack>();
    track->path = source;
    track->duration = 1.5;
    track->sampleRate = c.rate;
    project->setAudio(track);
    const QString movie = dir_.filePath(QStringLiteral("movie.mov"));
    Exporter::shared().exportVideoAndWait(*project, movie);
    ASSERT_FALSE(project->exportError().has_value()) << project->exportError()->toStdString();

    const MovieInfo info = probeMovie(movie);
    const ProbeTrack* a = info.first(TrackKind::audio);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->codec, c.storedAs);
    const StoredSound stored = readStoredSound(movie);
    ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
    EXPECT_EQ(stored.sampleRate, c.rate);
    ASSERT_EQ(stored.channels, c.channels);
    // The movie's one second of the sound, sample for sample.
    ASSERT_EQ(stored.samples.size(), static_cast<std::size_t>(c.rate * c.channels));
    ASSERT_GE(original.samples.size(), stored.samples.size());
    std::size_t differ = 0, first = stored.samples.size();
    for (std::size_t k = 0; k < stored.samples.size(); ++k)
        if (stored.samples[k] != original.samples[k] && differ++ == 0) first = k;
    EXPECT_EQ(differ, 0u) << "first at " << first << ": " << stored.samples[first] << " for " << original.samples[first];
}

INSTANTIATE_TEST_SUITE_P(Depths, MovieSound,
                         ::testing::Values(SoundCase{"wav16", 2, 44100, 16, nullptr, "pcm_s16le"},
                                           SoundCase{"wav24", 2, 48000, 24, nullptr, "pcm_s24le"},
                                           SoundCase{"flac24", 2, 96000, 24, "flac", "pcm_s24le"},
                                           SoundCase{"float", 1, 44100, 32, nullptr, "pcm_f32le"},
                                           SoundCase{"mp3", 2, 44100, 16, "mp3", "pcm_f32le"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovieSoundDepth, KeepsEveryBitTheDecoderGives) {
    const struct Case {
        AVSampleFormat format;
        int bits;
        PcmDepth depth;
    } cases[] = {
        {AV_SAMPLE_FMT_U8, 8, PcmDepth::int16},       {AV_SAMPLE_FMT_S16P, 16, PcmDepth::int16},
        {AV_SAMPLE_FMT_S32P, 24, PcmDepth::int24},    {AV_SAMPLE_FMT_S32, 20, PcmDepth::int24},
        {AV_SAMPLE_FMT_S32, 32, PcmDepth::int32},     {AV_SAMPLE_FMT_S32, 0, PcmDepth::int32},
        {AV_SAMPLE_FMT_FLTP, 0, PcmDepth::float32},   {AV_SAMPLE_FMT_DBL, 0, PcmDepth::float64},
        {AV_SAMPLE_FMT_S64, 64, PcmDepth::float64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(av_get_sample_fmt_name(c.format));
        EXPECT_EQ(pcmDepthOf(c.format, c.bits), c.depth);
    }
}
