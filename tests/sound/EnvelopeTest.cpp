// Band envelopes, levels and their cache; the demo beat's bands.
#include "SoundTestUtil.h"

#include "sound/Envelopes.h"

namespace orvane::test {
namespace {

// A spectrum of `frames` frames at `rate` whose bin 10 carries `energy(t)`.
Spectrum oneBin(std::int64_t frames, double rate, const std::function<float(std::int64_t)>& energy) {
    Spectrum s;
    s.rate = rate;
    s.frames = frames;
    s.power.assign(static_cast<std::size_t>(frames * 64), 0.0f);
    for (std::int64_t t = 0; t < frames; ++t) s.power[static_cast<std::size_t>(t * 64 + 10)] = energy(t);
    s.peak = std::max(*std::max_element(s.power.begin(), s.power.end()), 1e-12f);
    return s;
}

AudioBand bandOverBin10(const Spectrum& s) {
    const auto e = s.edges();
    AudioBand b;
    b.id = QUuid::createUuid();
    b.low = e[10];
    b.high = e[11];
    b.gain = 1;
    b.floor = 0;
    b.attack = 0.1;
    b.release = 0.5;
    return b;
}

TEST(Envelope, RisesWithTheAttackAndFallsWithTheRelease) {
    // Silence, then 20 loud frames, then silence: a one-pole follower each way.
    const Spectrum s = oneBin(100, 10, [](std::int64_t t) { return (t >= 10 && t < 30) ? 4.0f : 0.0f; });
    const AudioBand band = bandOverBin10(s);
    const Envelope env = computeEnvelope(band, s);
    ASSERT_EQ(env.size(), 100u);
    // The 98th percentile is the loud level, so loud frames read 1.
    const double rise = 1 - std::exp(-1 / 10.0 / 0.1);
    const double fall = std::exp(-1 / 10.0 / 0.5);
    EXPECT_EQ(env[9], 0.0f);
    EXPECT_NEAR(env[10], rise, 1e-6);
    EXPECT_NEAR(env[11], rise + (1 - rise) * rise, 1e-6);
    EXPECT_NEAR(env[30], env[29] * fall, 1e-6);
    EXPECT_NEAR(env[31], env[29] * fall * fall, 1e-6);
    for (float v : env) EXPECT_TRUE(v >= 0 && v <= 1);
}

TEST(Envelope, BandNumbersActWithinTheirBounds) {
    const Spectrum s = oneBin(200, 50, [](std::int64_t t) { return static_cast<float>(1 + (t * 7919 % 13)); });
    const AudioBand base = bandOverBin10(s);
    const auto with = [&](auto&& change) {
        AudioBand b = base;
        change(b);
        return computeEnvelope(b, s);
    };
    EXPECT_EQ(with([](AudioBand& b) { std::swap(b.low, b.high); }), computeEnvelope(base, s));
    EXPECT_EQ(with([](AudioBand& b) { b.floor = 0.95; }), with([](AudioBand& b) { b.floor = 3; }));
    EXPECT_EQ(with([](AudioBand& b) { b.floor = -1; }), computeEnvelope(base, s));
    EXPECT_EQ(with([](AudioBand& b) { b.attack = 0; }), with([](AudioBand& b) { b.attack = 0.001; }));
    EXPECT_EQ(with([](AudioBand& b) { b.release = -2; }), with([](AudioBand& b) { b.release = 0.001; }));
    for (float v : with([](AudioBand& b) { b.gain = -3; })) EXPECT_EQ(v, 0.0f);
    for (float v : with([](AudioBand& b) { b.low = 30000; b.high = 40000; })) EXPECT_EQ(v, 0.0f);
    // Below 20 Hz: a sliver of the first bin, followed at full scale.
    Spectrum first = oneBin(50, 10, [](std::int64_t) { return 0.0f; });
    for (std::int64_t t = 0; t < 50; ++t) first.power[static_cast<std::size_t>(t * 64)] = (t % 2) ? 9.0f : 0.0f;
    AudioBand low = base;
    low.low = 5;
    low.high = 10;
    low.attack = low.release = 0.001;
    const Envelope env = computeEnvelope(low, first);
    EXPECT_NEAR(env[1], 1.0, 1e-6);
    EXPECT_NEAR(env[2], 0.0, 1e-6);
    // Silence: the reference floor keeps everything at 0.
    for (float v : computeEnvelope(base, oneBin(30, 10, [](std::int64_t) { return 0.0f; }))) EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(computeEnvelope(base, Spectrum::empty()).empty());
}

TEST(Envelope, LevelBlendsNeighbouringFrames) {
    const Envelope env{0.0f, 0.5f, 1.0f, 0.25f};
    const double rate = 4, duration = 1;
    EXPECT_DOUBLE_EQ(envelopeLevel(env, rate, duration, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(envelopeLevel(env, rate, duration, 0.375), 0.75);   // between frames 1 and 2
    EXPECT_DOUBLE_EQ(envelopeLevel(env, rate, duration, 0.875), 0.25);   // past the last frame holds it
    EXPECT_DOUBLE_EQ(envelopeLevel(env, rate, duration, 1.0), 0.25);
    EXPECT_EQ(envelopeLevel(env, rate, duration, -0.01), 0.0);
    EXPECT_EQ(envelopeLevel(env, rate, duration, 1.01), 0.0);
    EXPECT_EQ(envelopeLevel(env, rate, duration, std::nan("")), 0.0);
    EXPECT_EQ(envelopeLevel({}, rate, duration, 0.5), 0.0);
}

std::unique_ptr<AudioTrack> trackOf(Spectrum s, double duration) {
    auto t = std::make_unique<AudioTrack>();
    t->duration = duration;
    t->spectrum = std::make_shared<const Spectrum>(std::move(s));
    return t;
}

TEST(EnvelopeCacheTest, ReusesWhileInputsAreUnchanged) {
    auto track = trackOf(oneBin(40, 10, [](std::int64_t t) { return static_cast<float>(t % 5); }), 4);
    EnvelopeCache cache;
    AudioBand band = bandOverBin10(*track->spectrum);
    EXPECT_TRUE(cache.envelope(band, nullptr)->empty());
    EXPECT_EQ(cache.level(band, nullptr, 0, 1), 0.0);

    const auto first = cache.envelope(band, track.get());
    band.name = QStringLiteral("Renamed");
    EXPECT_EQ(cache.envelope(band, track.get()), first); // the name is not an input
    band.low = -0.0 + band.low;
    EXPECT_EQ(cache.envelope(band, track.get()), first);
    band.gain = 2;
    const auto second = cache.envelope(band, track.get());
    EXPECT_NE(second, first);
    EXPECT_EQ(cache.size(), 1u);

    // A new track, whatever its address, has a new serial: the entry is recomputed.
    track.reset();
    auto other = trackOf(oneBin(40, 10, [](std::int64_t t) { return static_cast<float>(t % 3); }), 4);
    const auto third = cache.envelope(band, other.get());
    EXPECT_NE(third, second);
    EXPECT_EQ(*third, computeEnvelope(band, *other->spectrum));

    cache.remove(band.id);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(EnvelopeCacheTest, LevelFollowsTheSoundOffset) {
    auto track = trackOf(oneBin(40, 10, [](std::int64_t t) { return t >= 20 ? 1.0f : 0.0f; }), 4);
    EnvelopeCache cache;
    AudioBand band = bandOverBin10(*track->spectrum);
    band.attack = band.release = 0.001;
    const double offset = 2;
    EXPECT_EQ(cache.level(band, track.get(), offset, 1.99), 0.0); // before the sound
    EXPECT_NEAR(cache.level(band, track.get(), offset, 2 + 2.5), 1.0, 1e-6);
    EXPECT_NEAR(cache.level(band, track.get(), offset, 2 + 1.0), 0.0, 1e-6);
    EXPECT_NEAR(cache.level(band, track.get(), offset, 2 + 1.95), 0.5, 1e-6); // halfway between frames 19 and 20
    EXPECT_EQ(cache.level(band, track.get(), offset, 2 + 4.01), 0.0); // after its end
}

using BeatBands = SoundFiles;

TEST_F(BeatBands, KickRisesOnTheBeatsAndHatsOnTheOffBeats) {
    const QString beat = writeWav("beat.wav", beatSamples(8, 120), 1, kBeatSampleRate);
    const auto r = loadAudioTrack(beat, kWaveformBuckets, PlayerOutput::none);
    ASSERT_TRUE(r.ok());
    const AudioTrack& t = *r.value;
    EnvelopeCache cache;
    const AudioBand kick = AudioBand::presets()[0];
    const AudioBand air = AudioBand::presets()[7];
    for (double beatTime : {1.0, 2.0, 3.5, 6.0}) {
        SCOPED_TRACE(beatTime);
        // The kick band is high just after a beat and has fallen before the next (the
        // steady 82 Hz pad keeps it a little above 0).
        EXPECT_GT(cache.level(kick, &t, 0, beatTime + 0.04), 0.75);
        EXPECT_LT(cache.level(kick, &t, 0, beatTime + 0.45), 0.25);
        // The hat band is high just after the off-beat and low before it.
        EXPECT_GT(cache.level(air, &t, 0, beatTime + 0.27), 0.5);
        EXPECT_LT(cache.level(air, &t, 0, beatTime + 0.2), 0.15);
    }
}

} // namespace
} // namespace orvane::test
