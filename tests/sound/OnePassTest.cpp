// Loading a track in one pass: the peaks and the spectrum gathered as frames are decoded
// are those of the whole decoded sound; a file above the listening rate is heard at it.
#include "SoundTestUtil.h"

#include "sound/WaveformBuckets.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <random>

namespace orvane::test {
namespace {

using OnePass = SoundFiles;

// Interleaved frames of `channels` channels: a different tone in each and some noise.
std::vector<float> busySound(int channels, int rate, std::size_t frames, std::uint32_t seed) {
    std::vector<double> freqs;
    for (int c = 0; c < channels; ++c) freqs.push_back(110.0 * (c + 1) + 7);
    auto s = sines(freqs, 0.4, rate, frames);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (float& v : s) v += noise(rng);
    return s;
}

// What a track of `file` must hold: the whole decoded sound, bucketed and analysed, and
// (up to the listening rate) the whole decode's listening samples.
void expectTheWholeSoundsAnalysis(const QString& file) {
    const auto whole = decodeSoundFile(file);
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    const DecodedSound& w = whole.value;
    // As headless runs load it: no listening copy.
    const auto loaded = loadAudioTrack(file, kWaveformBuckets, PlayerOutput::none);
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    const AudioTrack& t = *loaded.value;
    EXPECT_EQ(t.peaks, waveformPeaks(w.framePeaks, kWaveformBuckets));
    EXPECT_TRUE(*t.spectrum == analyzeSpectrum(w.mono, w.sampleRate));
    EXPECT_EQ(t.duration, static_cast<double>(w.frames()) / w.sampleRate);
    EXPECT_EQ(t.sampleRate, w.sampleRate);
    // As the window loads it: the same, and the samples it listens to.
    const auto heard = analyseSoundFile(file, kWaveformBuckets, true);
    ASSERT_TRUE(heard.ok()) << heard.error.toStdString();
    const AnalysedSound& a = heard.value;
    EXPECT_EQ(a.peaks, t.peaks);
    EXPECT_TRUE(*a.spectrum == *t.spectrum);
    ASSERT_TRUE(a.playback);
    if (w.sampleRate > kMaxListeningRate) return; // resampled: see the test of that
    EXPECT_EQ(a.playbackRate, w.sampleRate);
    EXPECT_EQ(a.playbackChannels, w.playbackChannels);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(a.playback->samples()));
    ASSERT_EQ(a.playback->read(0, pcm.data(), a.playback->samples()), a.playback->samples());
    EXPECT_TRUE(pcm == *w.playback) << pcm.size() << " samples against " << w.playback->size();
}

TEST_F(OnePass, PeaksSpectrumAndListeningCopyAreThoseOfTheWholeSound) {
    const struct Case {
        const char* format; // "wav" as we write it, else the ffmpeg command encodes it
        int channels, rate;
        std::size_t frames;
    } cases[] = {
        {"wav", 1, 8000, 1000},      // fewer frames than buckets
        {"wav", 2, 44100, 163170},   // not a whole number of hops
        {"wav", 3, 22050, 44100},    // channels that do not divide evenly
        {"wav", 2, 48000, 96017},
        {"wav", 6, 8000, 4000},
        {"wav", 1, 8000, 1},         // a single frame
        {"wav", 2, 48000, 1'200'000}, // 25 s: the listening copy goes to a file
        {"wav", 2, 96000, 50000},    // above the listening rate
        {"wav", 8, 192000, 96000},
        {"flac", 2, 44100, 88200},
        {"flac", 6, 48000, 48000},
        {"flac", 8, 192000, 96000},
        {"mp3", 2, 44100, 88200},
        {"mp3", 1, 22050, 30000},
        {"ogg", 2, 48000, 48000},
        {"m4a", 2, 44100, 44100},
        {"opus", 2, 48000, 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.channels << " x " << c.rate << " x " << c.frames);
        const auto s = busySound(c.channels, c.rate, c.frames, static_cast<std::uint32_t>(c.frames));
        const QString name = QStringLiteral("w%1-%2-%3").arg(c.frames).arg(c.rate).arg(c.channels);
        QString file = writeWav(name + QStringLiteral(".wav"), s, c.channels, c.rate);
        if (std::string_view(c.format) != "wav") {
            if (!haveFfmpeg()) continue;
            // FFmpeg's FLAC reader misses every frame of its own encoder's default large
            // blocks at 192 kHz (ffmpeg itself then reads no sound): small blocks.
            const QStringList extra = std::string_view(c.format) == "flac" ? QStringList{"-compression_level", "0"} : QStringList{};
            file = encode(file, name + QLatin1Char('.') + QLatin1String(c.format), extra);
            ASSERT_FALSE(file.isEmpty());
        }
        expectTheWholeSoundsAnalysis(file);
    }
}

TEST_F(OnePass, FilesWhoseLengthIsNotWhatTheyClaimToo) {
    // A WAV cut short: its header claims more frames than there are.
    const auto s = busySound(2, 44100, 44100, 5);
    QFile whole(writeWav("whole.wav", s, 2, 44100));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = path("cut.wav");
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() * 2 / 3));
    out.close();
    expectTheWholeSoundsAnalysis(cut);
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg command";
    // Compressed formats whose decoders add priming, padding or an estimated length.
    for (const char* name : {"t.mp3", "t.ogg", "t.m4a", "t.opus"}) {
        SCOPED_TRACE(name);
        const QString file = encode(whole.fileName(), QString::fromLatin1(name), {});
        ASSERT_FALSE(file.isEmpty());
        expectTheWholeSoundsAnalysis(file);
    }
}

TEST_F(OnePass, AFileAboveTheListeningRateIsAnalysedAtItsOwnRateAndHeardAtIt) {
    // 2 s at 96 kHz: a 440 Hz tone on the left, a louder 3 kHz one on the right.
    const auto s = sines({440.0, 3000.0}, 0.5, 96000, 192000);
    std::vector<float> louder = s;
    for (std::size_t i = 1; i < louder.size(); i += 2) louder[i] *= 1.5f;
    const QString file = writeWav("hi.wav", louder, 2, 96000);
    const auto whole = decodeSoundFile(file);
    ASSERT_TRUE(whole.ok());

    const auto analysed = analyseSoundFile(file, kWaveformBuckets, true);
    ASSERT_TRUE(analysed.ok()) << analysed.error.toStdString();
    const AnalysedSound& a = analysed.value;
    // Peaks, length and spectrum are the file's own, at its own rate: what moves the
    // animation does not depend on how the sound is heard.
    EXPECT_EQ(a.peaks, waveformPeaks(whole.value.framePeaks, kWaveformBuckets));
    EXPECT_DOUBLE_EQ(a.duration, 2.0);
    EXPECT_EQ(a.sampleRate, 96000);
    EXPECT_TRUE(*a.spectrum == analyzeSpectrum(whole.value.mono, 96000));
    EXPECT_DOUBLE_EQ(a.spectrum->rate, 96000.0 / 512);
    // The listening copy at 48 kHz, both tones in it at their levels.
    EXPECT_EQ(a.playbackRate, kMaxListeningRate);
    EXPECT_EQ(a.playbackChannels, 2);
    ASSERT_TRUE(a.playback);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(a.playback->samples()));
    ASSERT_EQ(a.playback->read(0, pcm.data(), a.playback->samples()), a.playback->samples());
    EXPECT_NEAR(static_cast<double>(pcm.size()), 96000.0 * 2, 2 * 64);
    for (const int ch : {0, 1}) {
        // The middle second, away from the resampler's edges.
        double sum = 0;
        for (std::size_t i = 24000; i < 72000; ++i) sum += std::pow(pcm[2 * i + static_cast<std::size_t>(ch)] / 32767.0, 2);
        const double amplitude = (ch == 0 ? 0.5 : 0.75);
        EXPECT_NEAR(std::sqrt(sum / 48000), amplitude / std::sqrt(2.0), 0.01) << ch;
    }
}

TEST_F(OnePass, WithoutAListenerNoListeningCopyIsKept) {
    const QString file = writeWav("q.wav", busySound(2, 8000, 8000, 3), 2, 8000);
    const auto quiet = analyseSoundFile(file, 10, false);
    ASSERT_TRUE(quiet.ok());
    EXPECT_FALSE(quiet.value.playback);
    // The track still keeps time, silently, for as long as the sound.
    auto track = makeAudioTrack(AnalysedSound(quiet.value), PlayerOutput::none);
    ASSERT_TRUE(track->player);
    track->player->playAt(0.25);
    EXPECT_TRUE(track->player->isPlaying());
    track->player->stop();
    EXPECT_NEAR(track->player->currentTime(), 0.25, 0.05);
}

TEST_F(OnePass, AGivenUpLoadStopsWithAnError) {
    const QString file = writeWav("c.wav", busySound(1, 8000, 80000, 9), 1, 8000);
    const std::atomic<bool> cancel{true};
    const auto r = analyseSoundFile(file, kWaveformBuckets, true, {}, &cancel);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("given up")) << r.error.toStdString();
}

// --- Buckets while the length is not known for sure --------------------------------

// The bucket of each frame of n in `buckets`, as waveformPeaks has it.
std::int64_t bucketOf(std::int64_t u, std::int64_t n, std::int64_t buckets) { return std::min(u * buckets / n, buckets - 1); }

TEST(WaveformBucketsTest, ExactWhenTheClaimComesTrueOrTheSoundIsShort) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> level(0, 1);
    const struct Case {
        std::int64_t frames, claimed;
        int buckets;
    } cases[] = {
        {5000, 5000, 3000}, {5000, 0, 3000},  {5000, 9000, 3000}, {5000, 4000, 3000},
        {7, 7, 10},         {7, 3, 10},       {300000, 300000, 3000}, {100000, 250000, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " claimed " << c.claimed);
        std::vector<float> peaks(static_cast<std::size_t>(c.frames));
        for (float& p : peaks) p = level(rng);
        WaveformBuckets gathered(c.buckets, c.claimed, 10'000'000);
        // In uneven blocks, as a decoder hands them over.
        for (std::size_t at = 0; at < peaks.size();) {
            const std::size_t n = std::min<std::size_t>(1 + at % 1153, peaks.size() - at);
            gathered.add({peaks.data() + at, n});
            at += n;
        }
        EXPECT_EQ(gathered.finish(), waveformPeaks(peaks, c.buckets));
    }
}

TEST(WaveformBucketsTest, OtherwiseEachBucketEdgeIsWithinOneRun) {
    // 700,000 frames that claimed a million or nothing: either way the runs end 4 frames
    // long (the shortest that keeps them under 262,144; without a claim by merging).
    for (const std::int64_t claimed : {std::int64_t{1'000'000}, std::int64_t{0}}) {
        SCOPED_TRACE(claimed);
        const std::int64_t n = 700'000;
        const int buckets = 3000;
        std::vector<float> peaks(static_cast<std::size_t>(n));
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> level(0, 1);
        for (float& p : peaks) p = level(rng);
        WaveformBuckets gathered(buckets, claimed, 20'000'000);
        gathered.add(peaks);
        const auto got = gathered.finish();
        const auto exact = waveformPeaks(peaks, buckets);
        ASSERT_EQ(got.size(), exact.size());
        const std::int64_t run = 4;
        const float top = *std::max_element(peaks.begin(), peaks.end());
        // Every bucket holds the largest of its frames give or take one run at each edge
        // (the loudest frame, 1 after normalising, is the same for both).
        std::int64_t first = 0;
        for (int k = 0; k < buckets; ++k) {
            std::int64_t end = first;
            while (end < n && bucketOf(end, n, buckets) == k) ++end;
            float inner = 0, outer = 0;
            for (std::int64_t u = std::max<std::int64_t>(first - run, 0); u < std::min(end + run, n); ++u) {
                outer = std::max(outer, peaks[static_cast<std::size_t>(u)]);
                if (u >= first + run && u < end - run) inner = std::max(inner, peaks[static_cast<std::size_t>(u)]);
            }
            EXPECT_GE(got[static_cast<std::size_t>(k)], inner / top) << k;
            EXPECT_LE(got[static_cast<std::size_t>(k)], outer / top) << k;
            first = end;
        }
        EXPECT_NE(got, exact); // the test would show nothing if the runs were single frames
    }
}

} // namespace
} // namespace orvane::test
