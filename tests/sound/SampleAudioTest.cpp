// The demo beat and the float WAV writer.
#include "SoundTestUtil.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orvane::test {
namespace {

TEST(BeatSamples, KicksOnTheBeatsHatsOnTheOffBeats) {
    const auto s = beatSamples(10, 120);
    ASSERT_EQ(s.size(), 441000u);
    for (float v : s) ASSERT_TRUE(v >= -1 && v <= 1);
    // Loudness just after a time, over 20 ms.
    const auto energy = [&](double t) {
        double e = 0;
        const auto from = static_cast<std::size_t>(t * 44100);
        for (std::size_t i = from; i < from + 882; ++i) e += static_cast<double>(s[i]) * s[i];
        return e;
    };
    // Beats at every 0.5 s: the first of every four louder.
    EXPECT_GT(energy(2.0), energy(2.5) * 1.3);
    EXPECT_GT(energy(2.5), energy(2.3) * 4);
    // Hats at 0.25, 0.75 ...: more than the moment before them.
    EXPECT_GT(energy(1.25), energy(1.2));
    // The first sample: the kick starts at sin(0), the pad at 0; only the hat's noise.
    EXPECT_NEAR(s[0], std::exp(-60 * 0.25) * 0.3 * (static_cast<double>([] {
                    std::uint32_t x = 22222;
                    x ^= x << 13;
                    x ^= x >> 17;
                    x ^= x << 5;
                    return x;
                }()) / 4294967295.0 * 2 - 1),
                1e-7);
}

TEST(BeatSamples, OddLengthsAndTemposAreSafe) {
    EXPECT_TRUE(beatSamples(-1, 120).empty());
    EXPECT_TRUE(beatSamples(std::nan(""), 120).empty());
    EXPECT_EQ(beatSamples(0.5, 0).size(), 22050u);
    for (double bpm : std::initializer_list<double>{0.0, -60.0, std::nan(""), HUGE_VAL, 1e300})
        for (float v : beatSamples(0.2, bpm)) ASSERT_TRUE(std::isfinite(v) && v >= -1 && v <= 1) << bpm;
    // Huge lengths are capped at the longest decoded sound, not allocated in full.
    EXPECT_EQ(beatSamples(1e12, 120).size(), static_cast<std::size_t>(kMaxSoundSeconds * 44100));
}

using SampleBeatFile = SoundFiles;

TEST_F(SampleBeatFile, WrittenToAPrivateFolderAndLoadable) {
    const QString path = sampleBeat(3, 120);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("orvane-sample-beat.wav"));
    // In the user's cache folder, not the shared temporary folder.
    EXPECT_TRUE(path.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QLatin1Char('/'))) << path.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto r = decodeSoundFile(path);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.value.sampleRate, 44100);
    EXPECT_EQ(r.value.mono, beatSamples(3, 120)); // float samples survive exactly
    // Overwritten on every call.
    sampleBeat(1, 90);
    EXPECT_EQ(decodeSoundFile(path).value.frames(), 44100);
}

TEST_F(SampleBeatFile, WriterRefusesWhatAWavCannotHold) {
    const std::vector<float> s{0.1f, 0.2f, 0.3f};
    EXPECT_FALSE(writeFloatWav(path("a.wav"), s, 2, 8000)); // not whole frames
    EXPECT_FALSE(writeFloatWav(path("b.wav"), s, 0, 8000));
    EXPECT_FALSE(writeFloatWav(path("c.wav"), s, 1, 0));
    EXPECT_FALSE(writeFloatWav(path("missing/d.wav"), s, 1, 8000));
    EXPECT_TRUE(writeFloatWav(path("e.wav"), s, 3, 8000));
    EXPECT_EQ(QFileInfo(path("e.wav")).size(), 4 + 8 + 26 + 12 + 8 + 12);
}

} // namespace
} // namespace orvane::test
