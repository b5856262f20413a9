// Decoding real files through the FFmpeg libraries: formats, channel mixing, peaks,
// the length bound and every kind of bad input.
#include "FileFaultTable.h"
#include "SoundTestUtil.h"

#include "model/ShownText.h"
#include "model/SystemError.h"
#include "sound/BackgroundSoundLoad.h"
#include "sound/MovieSound.h"
#include "sound/SoundDecoder.h"

#include <QTest>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <sys/stat.h>

namespace orvane::test {
namespace {

using Decode = SoundFiles;

// One channel is mixed by dividing by one, so the float samples must come back bit for bit; a
// resample, a gain or a trip through integers on the way to the mono mix would break the equality.
TEST_F(Decode, FloatWavRoundTripIsExact) {
    const auto samples = sines({440.0}, 0.5, 48000, 4800);
    const auto r = decodeSoundFile(writeWav("a.wav", samples, 1, 48000));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.value.sampleRate, 48000);
    EXPECT_EQ(r.value.channels, 1);
    EXPECT_EQ(r.value.mono, samples);
    EXPECT_FALSE(r.value.cut);
    EXPECT_EQ(r.value.playbackChannels, 1);
    ASSERT_TRUE(r.value.playback);
    EXPECT_EQ(r.value.playback->size(), samples.size());
}

// The mix is compared exactly, so the decoder has to add the channels in the same order as the
// loop below.
TEST_F(Decode, ChannelsMixInChannelOrderAndPeaksTakeTheLoudest) {
    // Three channels whose float sum depends on the order of addition.
    const std::vector<float> frames{0.7f, -0.3f, 0.1f, 0.2f, 0.9f, -0.95f, 0.333f, 0.123f, 0.456f};
    const auto r = decodeSoundFile(writeWav("c3.wav", frames, 3, 8000));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.value.frames(), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        float expect = 0;
        // Each sample is divided before it is added. Float addition is not associative, so summing
        // first and dividing once could differ in the last bit and fail the exact comparison.
        for (std::size_t c = 0; c < 3; ++c) expect += frames[i * 3 + c] / 3.0f;
        EXPECT_EQ(r.value.mono[i], expect) << i;
        // Peaks go by magnitude and are taken before the mix. Frame 1 holds 0.2, 0.9 and -0.95:
        // its mean is just 0.05, yet its peak is 0.95, from the negative sample.
        EXPECT_EQ(r.value.framePeaks[i],
                  std::max({std::fabs(frames[i * 3]), std::fabs(frames[i * 3 + 1]), std::fabs(frames[i * 3 + 2])}));
    }
    // The listening copy holds at most two channels, so three are mixed down, while the mono mix
    // above is still made from all three.
    EXPECT_EQ(r.value.playbackChannels, 2);
}

TEST_F(Decode, StereoMixesToTheMean) {
    const auto samples = sines({300.0, 500.0}, 0.4, 44100, 44100);
    const auto r = decodeSoundFile(writeWav("st.wav", samples, 2, 44100));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value.frames(), 44100);
    // A stride of 997 checks 45 frames spread over the second, enough to catch a drift or a
    // channel swap without a comparison per frame.
    for (std::size_t i = 0; i < 44100; i += 997)
        EXPECT_EQ(r.value.mono[i], samples[2 * i] / 2.0f + samples[2 * i + 1] / 2.0f);
}

// Bad samples are replaced one by one: the good ones on either side keep their values, and
// infinity becomes 0 instead of being clamped to full scale.
TEST_F(Decode, NonFiniteSamplesReadAsSilence) {
    const std::vector<float> s{0.5f, std::nanf(""), INFINITY, -0.25f};
    const auto r = decodeSoundFile(writeWav("nan.wav", s, 1, 8000));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.mono, (std::vector<float>{0.5f, 0.0f, 0.0f, -0.25f}));
}

TEST_F(Decode, CompressedFormatsLoad) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg command";
    // Both channels carry the same 440 Hz tone, so the strongest bin is the same whatever way a
    // format or the 5.1 case spreads and mixes them.
    const auto samples = sines({440.0, 440.0}, 0.5, 44100, 2 * 44100);
    const QString wav = writeWav("src.wav", samples, 2, 44100);
    const struct Case {
        const char* name;
        QStringList args;
    } cases[] = {
        {"t.flac", {}},
        {"t.ogg", {"-c:a", "libvorbis"}},
        {"t.opus", {"-c:a", "libopus"}},
        {"t.mp3", {"-c:a", "libmp3lame"}},
        {"t.m4a", {"-c:a", "aac"}},
        {"t51.flac", {"-af", "pan=5.1|FL=c0|FR=c1|FC=c0|LFE=c1|BL=c0|BR=c1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = encode(wav, QString::fromLatin1(c.name), c.args);
        ASSERT_FALSE(file.isEmpty());
        const auto r = loadAudioTrack(file, kWaveformBuckets, PlayerOutput::none);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const AudioTrack& t = *r.value;
        // Encoders add priming and padding: the length is close, not exact.
        EXPECT_NEAR(t.duration, 2.0, 0.1);
        // One peak per bucket asked for: kWaveformBuckets is 3000, which two seconds of sound fill
        // easily.
        EXPECT_EQ(t.peaks.size(), 3000u);
        // Peaks are divided by the loudest one, so the maximum is 1 although the tone has an
        // amplitude of 0.5.
        EXPECT_FLOAT_EQ(*std::max_element(t.peaks.begin(), t.peaks.end()), 1.0f);
        ASSERT_GT(t.spectrum->frames, 0);
        // The tone's energy sits in the bin holding 440 Hz.
        const auto edges = t.spectrum->edges();
        // upper_bound finds the first edge above 440; the bin starts one edge earlier, at the last
        // edge not above 440.
        const int bin = static_cast<int>(std::upper_bound(edges.begin(), edges.end(), 440.0) - edges.begin()) - 1;
        // The middle frame lies well away from the start and end, where priming and padding would
        // disturb the tone.
        const std::int64_t mid = t.spectrum->frames / 2;
        // The power table is stored frame after frame, kSpectrumBins values each, so this is the
        // start of the middle frame's row.
        const float* row = t.spectrum->power.data() + mid * kSpectrumBins;
        EXPECT_EQ(std::max_element(row, row + kSpectrumBins) - row, bin);
        // A track gets a player even when no output is wanted, so callers can rely on the pointer
        // with PlayerOutput::none too.
        ASSERT_TRUE(t.player);
    }
}

TEST_F(Decode, SurroundMixesAllChannels) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg command";
    // Six channels, each a constant level: the mono mix is their mean.
    const std::vector<float> levels{0.1f, -0.2f, 0.3f, 0.05f, -0.4f, 0.6f};
    std::vector<float> s;
    for (int i = 0; i < 4000; ++i) s.insert(s.end(), levels.begin(), levels.end());
    const QString wav = writeWav("six.wav", s, 6, 8000);
    // FLAC holds integers, so the levels are rounded on the way in. The wide sample format keeps
    // that rounding below the 1e-6 allowed further down; 16 bits, with steps of about 0.00003,
    // would not.
    const QString flac = encode(wav, "six.flac", {"-c:a", "flac", "-sample_fmt", "s32"});
    ASSERT_FALSE(flac.isEmpty());
    const auto r = decodeSoundFile(flac);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.value.channels, 6);
    // The levels add up to 0.45, so the mix is 0.075, while the peak of the same frame is 0.6,
    // from the last channel.
    float mean = 0;
    for (float v : levels) mean += v / 6.0f;
    EXPECT_NEAR(r.value.mono[2000], mean, 1e-6);
    EXPECT_NEAR(r.value.framePeaks[2000], 0.6f, 1e-6);
}

TEST_F(Decode, LongSoundsAreCutAtTheLimit) {
    const int rate = 4000;
    // Five seconds more than the limit, at a low rate to keep the file and the decode small.
    const auto frames = static_cast<std::size_t>((kMaxSoundSeconds + 5) * rate);
    std::vector<float> s(frames, 0.25f);
    const auto r = loadAudioTrack(writeWav("long.wav", s, 1, rate), kWaveformBuckets, PlayerOutput::none);
    ASSERT_TRUE(r.ok());
    // The cut falls exactly on the limit and still counts as a successful load, not as an error.
    EXPECT_DOUBLE_EQ(r.value->duration, kMaxSoundSeconds);
}

TEST_F(Decode, BadInputFailsWithAMessage) {
    const QString missing = path("missing.wav");
    const QString empty = path("empty.wav");
    // Opening for writing creates the file, and the temporary closes it again at the end of the
    // statement, which leaves zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString garbage = path("garbage.mp3");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A fixed seed gives the same noise on each run. The top byte of the generator is used
        // because its low bits repeat after short cycles.
        std::uint32_t x = 12345;
        QByteArray bytes;
        for (int i = 0; i < 200000; ++i) {
            x = x * 1664525u + 1013904223u;
            bytes.append(static_cast<char>(x >> 24));
        }
        f.write(bytes);
    }
    const QString text = path("notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some words, not a sound\n");
    }
    const QString playlist = path("list.m3u8");
    {
        QFile f(playlist);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The playlist points at a real, playable segment. The refusal must therefore come from
        // the list itself not being taken as a sound, not from a segment that cannot be found.
        f.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + QFile::encodeName(writeWav("seg.wav", sines({440}, 0.5, 8000, 8000), 1, 8000)) + "\n#EXT-X-ENDLIST\n");
    }
    const QString concat = path("list.ffconcat");
    {
        QFile f(concat);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Names the segment written just above, for the same reason: following the list would lead
        // to a sound that loads.
        f.write("ffconcat version 1.0\nfile seg.wav\n");
    }
    const QString fifo = path("pipe.wav");
    // A plain open for reading on a pipe without a writer blocks, so the file's type has to be
    // checked first or this case would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString unreadable = writeWav("locked.wav", sines({440}, 0.5, 8000, 800), 1, 8000);
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    // Root may read the file in spite of its permissions, so the denied case cannot be provoked
    // for that user.
    const bool root = ::geteuid() == 0;
    const QByteArray denied = systemErrorText(EACCES).toUtf8();

    // A name longer than any the system takes: its own words, not a missing file.
    const QString tooLong = path(QString(300, QLatin1Char('x')) + QStringLiteral(".wav"));
    // Like the denied text, this is kept in a named local because the table below stores bare
    // pointers into the bytes.
    const QByteArray tooLongText = systemErrorText(ENAMETOOLONG).toUtf8();
    // One path goes through list.ffconcat as if that regular file were a folder; it is expected to
    // read as a missing file. The fixture's own folder stands for a path that exists but is no
    // file.
    const struct Case {
        QString file;
        const char* message;
    } cases[] = {
        {missing, "does not exist"},
        {tooLong, tooLongText.constData()},
        {path(QStringLiteral("list.ffconcat/x.wav")), "does not exist"},
        {dir_.path(), "not a regular file"},
        {fifo, "not a regular file"},
        {empty, "empty"},
        {garbage, "not a sound file"},
        {text, "not a sound file"},
        {playlist, "not a sound file"},
        {concat, "not a sound file"},
        {root ? QString() : unreadable, denied.constData()},
    };
    for (const auto& c : cases) {
        // The empty name marks the permission case left out for root.
        if (c.file.isEmpty()) continue;
        SCOPED_TRACE(c.file.toStdString());
        const auto r = loadAudioTrack(c.file, kWaveformBuckets, PlayerOutput::none);
        ASSERT_FALSE(r.ok());
        EXPECT_FALSE(r.value);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
    }
}

// A sound file the system refuses to open says why in the system's own words (the
// faults are injected: permissions do not stop root), and its name.
TEST_F(Decode, AFileTheSystemRefusesSaysWhyInItsOwnWords) {
    FileFaultTable faults(path("faults"));
    faults.useHere();
    for (const int error : {EACCES, EIO, EMFILE}) {
        SCOPED_TRACE(error);
        // The error number is part of the name, so each round has its own file and its own
        // expected message.
        const QString file = writeWav(QStringLiteral("refused %1.wav").arg(error), sines({440}, 0.5, 8000, 800), 1, 8000);
        // The fault is set after the file is written, so what is refused is a complete and valid
        // sound.
        faults.fail("read", error, file);
        const auto r = loadAudioTrack(file, kWaveformBuckets, PlayerOutput::none);
        EXPECT_FALSE(r.ok());
        // The whole text is compared: the bare file name in quotes, without its folder, then the
        // system's reason.
        EXPECT_EQ(r.error, QStringLiteral("Cannot load the sound file \u201Crefused %1.wav\u201D: %2.")
                               .arg(error)
                               .arg(systemErrorText(error)));
        // With the fault gone the same file must load, which shows that the error came from the
        // fault and that a refusal leaves nothing behind.
        faults.clear();
        EXPECT_TRUE(loadAudioTrack(file, kWaveformBuckets, PlayerOutput::none).ok()) << "not refused for itself";
    }
}

TEST_F(Decode, AMoviesSoundTrackKeepsTheFilesOwnSamples) {
    // What an export muxes: the file's own samples at its own rate and depth (floats here),
    // mixed down to the listening copy's two channels when it has more.
    const struct Case {
        int channels, rate;
    } cases[] = {{1, 8000}, {2, 44100}, {6, 48000}, {8, 96000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " x " << c.rate);
        std::vector<double> freqs;
        // Each channel has its own pitch, 200 Hz, 290 Hz, 380 Hz and so on, so swapped or dropped
        // channels change the samples.
        for (int ch = 0; ch < c.channels; ++ch) freqs.push_back(200.0 + 90 * ch);
        // The 17 extra frames make the length uneven, for example 4017 frames at 8000 Hz, so a
        // lost last block shows in the frame count.
        const std::vector<float> samples = sines(freqs, 0.3, c.rate, c.rate / 2 + 17);
        const QString file = writeWav(QStringLiteral("m%1.wav").arg(c.channels), samples, c.channels, c.rate);
        const auto whole = decodeSoundFile(file);
        const auto movie = decodeMovieSound(file);
        ASSERT_TRUE(whole.ok() && movie.ok()) << movie.error.toStdString();
        const DecodedSound& w = whole.value;
        const MovieSound& m = movie.value;
        EXPECT_EQ(m.sampleRate, w.sampleRate);
        EXPECT_EQ(m.channels, w.playbackChannels);
        EXPECT_EQ(m.depth, PcmDepth::float32);
        EXPECT_EQ(m.cut, w.cut);
        ASSERT_EQ(m.frames(), w.frames());
        std::vector<float> stored(m.pcm.size() / 4);
        // The track is raw bytes with no promise of float alignment, so the samples are copied out
        // instead of read through a cast pointer.
        std::memcpy(stored.data(), m.pcm.data(), m.pcm.size());
        ASSERT_TRUE(w.playback);
        ASSERT_EQ(stored.size(), w.playback->size());
        std::size_t differ = 0;
        // Up to two channels must match the written samples exactly. With more, the float is
        // scaled to 16 bits and may be one step off the listening copy: 0.25 becomes 8192, and
        // 8191 to 8193 pass. Differences are counted so that a fault gives one failure, not
        // thousands.
        for (std::size_t k = 0; k < stored.size(); ++k) {
            if (c.channels <= 2) differ += stored[k] != samples[k];
            // A mix down: the listening copy's mix, before it was cut to 16 bits.
            else differ += std::abs(std::lrint(stored[k] * 32768.0f) - (*w.playback)[k]) > 1;
        }
        EXPECT_EQ(differ, 0u);
    }
    EXPECT_TRUE(decodeMovieSound(path("missing.wav")).error.contains("does not exist"));
}

TEST_F(Decode, AMoviesSoundTrackOfACompressedFileKeepsItsDepth) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg command";
    // A 24-bit FLAC keeps its 24 bits, an MP3 (decoded as floats) its floats: the movie's
    // samples are the decoder's own, which the mix of a single channel holds exactly.
    const QString wav = writeWav("tone.wav", sines({440.0}, 0.5, 48000, 48000 + 321), 1, 48000);
    const struct Case {
        const char* name;
        QStringList extra;
        PcmDepth depth;
    } cases[] = {
        {"t24.flac", {"-c:a", "flac", "-sample_fmt", "s32", "-compression_level", "0"}, PcmDepth::int24},
        {"t.mp3", {}, PcmDepth::float32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = encode(wav, QString::fromLatin1(c.name), c.extra);
        ASSERT_FALSE(file.isEmpty());
        // The same file is decoded on both paths, so encoder loss and padding are the same on each
        // side and exact equality can be asked even of the MP3.
        const auto whole = decodeSoundFile(file);
        const auto movie = decodeMovieSound(file);
        ASSERT_TRUE(whole.ok() && movie.ok()) << movie.error.toStdString();
        const MovieSound& m = movie.value;
        ASSERT_EQ(m.depth, c.depth);
        ASSERT_EQ(m.channels, 1);
        ASSERT_EQ(m.frames(), whole.value.frames());
        std::size_t differ = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(m.frames()); ++k) {
            float v = 0;
            if (m.depth == PcmDepth::int24) {
                const std::uint8_t* b = m.pcm.data() + 3 * k;
                // The three little-endian bytes go into the top of a 32-bit word, so the sample's
                // sign bit becomes the word's sign bit. Bytes 00 00 40 give 0x40000000, which is
                // 0.5 after the division; 00 00 C0 gives -0.5.
                const auto bits = static_cast<std::uint32_t>(b[0]) << 8 | static_cast<std::uint32_t>(b[1]) << 16 |
                                  static_cast<std::uint32_t>(b[2]) << 24;
                // At most 24 significant bits are set, which a float holds exactly, so nothing is
                // rounded before the comparison.
                v = static_cast<float>(static_cast<std::int32_t>(bits)) / 2147483648.0f;
            } else {
                std::memcpy(&v, m.pcm.data() + 4 * k, 4);
            }
            differ += v != whole.value.mono[k];
        }
        EXPECT_EQ(differ, 0u);
    }
}

// Takes what the decoder gives, the first block only after a long wait, as a decoder on a
// busy machine or behind a slow disk takes long over a sound.
class SlowSink final : public DecodeSink {
public:
    void begin(const DecodedShape&) override {}
    void analysis(const float* const*, int, std::int64_t frames) override {
        // The count is still 0 on the first block, so the wait happens there. 10.5 s is more than
        // the 10 + 0.25 * 0.1 = 10.025 s that the old allowance would give this sound.
        if (taken == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10500));
        taken += frames;
    }
    void playback(const std::int16_t*, std::int64_t) override {}
    std::int64_t taken = 0;
};

TEST_F(Decode, ASlowDecodeIsNoFailure) {
    // A tenth of a second of sound that takes over ten seconds to decode: more than the
    // decoder once allowed it (10 s and a quarter second per second of sound).
    const QString file = writeWav("slow.wav", sines({440.0}, 0.5, 8000, 800), 1, 8000);
    SlowSink sink;
    DecodeRequest request;
    // The sink ignores playback samples, so they are not requested.
    request.playback = false;
    const DecodeOutcome outcome = decodeSound(file, request, sink);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    // The decoder's own count and the sink's must agree on all 800 frames: a decode ended early
    // without an error would show here.
    EXPECT_EQ(outcome.frames, 800);
    EXPECT_EQ(sink.taken, 800);
}

TEST_F(Decode, EveryMessageQuotesTheFileNameBoundedAndNoMore) {
    // Files of 184-character names (244 bytes) deep in a folder of a long path: a message
    // quotes the name cut to a bounded length, never the folders.
    QString folder = path("d");
    // Twelve levels of 201 characters make a path of over 2400, while each folder name stays
    // within the usual limit of 255 bytes.
    for (int i = 0; i < 12; ++i) folder += QLatin1Char('/') + QString(200, QChar(u'f'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = QString(60, QChar(u'\u00E9')) + QString(120, QChar(u'n')) + QStringLiteral(".wav");
    // The tag replaces the first characters instead of being added, so each name stays 184
    // characters long and is still different.
    const auto file = [&](const QString& tag) { return folder + QLatin1Char('/') + tag + name.mid(tag.size()); };
    const QString missing = file("m");
    const QString empty = file("e");
    QFile(empty).open(QIODevice::WriteOnly);
    const QString noise = file("g");
    {
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, '\x5a'));
    }
    const QString sound = file("s");
    {
        const auto s = sines({440}, 0.5, 8000, 80000);
        // Written directly, because the file belongs in the deep folder and not at the top of the
        // fixture's.
        ASSERT_TRUE(writeFloatWav(sound, s, 1, 8000));
    }
    SoundLimits tiny;
    // Ten bytes is less than a WAV header, so a good sound is refused for its size.
    tiny.maxFileBytes = 10;
    std::vector<std::pair<QString, QString>> messages; // file, message
    for (const QString& f : {missing, empty, noise}) messages.emplace_back(f, loadAudioTrack(f, 10, PlayerOutput::none).error);
    messages.emplace_back(sound, loadAudioTrack(sound, 10, PlayerOutput::none, tiny).error);
    // The flag is set before the analysis starts, so a good file comes back with the message for a
    // cancelled load.
    const std::atomic<bool> cancel{true};
    messages.emplace_back(sound, analyseSoundFile(sound, 10, true, {}, &cancel).error);
    // As the window hears it, from a load on a thread of its own.
    const auto load = BackgroundSoundLoad::start(missing, 10, PlayerOutput::none);
    // qWaitFor keeps processing events while it waits, and gives up after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return load->isFinished(); }, 20000));
    messages.emplace_back(missing, load->error());
    for (const auto& [f, message] : messages) {
        SCOPED_TRACE(message.toStdString());
        ASSERT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.contains(shownFileName(f)));
        // The ellipsis proves that the name was really shortened, not merely quoted.
        EXPECT_TRUE(message.contains(QStringLiteral("\u2026")));
        // A run of 200 f's is one folder's name, which no file name here contains.
        EXPECT_FALSE(message.contains(QString(200, QChar(u'f'))));
        // Allows 120 characters for the words around the quoted name.
        EXPECT_LE(message.size(), kQuotedTextMax + 120);
    }
}

TEST_F(Decode, TruncatedFilesNeverCrash) {
    const auto samples = sines({440.0, 660.0}, 0.5, 44100, 44100);
    const QString wav = writeWav("full.wav", samples, 2, 44100);
    QStringList files{wav};
    if (haveFfmpeg()) {
        for (const char* name : {"full.flac", "full.ogg", "full.mp3", "full.m4a", "full.opus"}) {
            const QString f = encode(wav, QString::fromLatin1(name), {});
            // A format this ffmpeg cannot encode is dropped, so the test still runs on the others
            // and on the WAV.
            if (!f.isEmpty()) files << f;
        }
    }
    for (const QString& f : files) {
        QFile in(f);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray whole = in.readAll();
        for (double share : {0.02, 0.3, 0.77}) {
            SCOPED_TRACE((f + QStringLiteral(" %1").arg(share)).toStdString());
            QByteArray part = whole.left(static_cast<qsizetype>(whole.size() * share));
            // Also damage the middle of what is left.
            QByteArray damaged = part;
            // Overwrites up to 300 bytes from the middle on: 500 to 799 of a part of 1000 bytes,
            // or fewer when the part ends sooner.
            for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 300 && i < damaged.size(); ++i)
                damaged[i] = static_cast<char>(i * 37);
            for (const QByteArray& bytes : {part, damaged}) {
                // The cut file keeps the original's extension and is rewritten for each variant,
                // which is why it is opened with Truncate.
                const QString cut = path(QStringLiteral("cut-") + QFileInfo(f).fileName());
                QFile out(cut);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                out.write(bytes);
                out.close();
                const auto r = loadAudioTrack(cut, kWaveformBuckets, PlayerOutput::none);
                // Both outcomes are allowed. A load that succeeds must give sane numbers, and one
                // that fails must say why.
                if (r.ok()) {
                    // The source lasts one second; the extra tenth is room for encoder padding.
                    EXPECT_LE(r.value->duration, 1.1);
                    for (float p : r.value->peaks) EXPECT_TRUE(p >= 0 && p <= 1);
                    for (float p : r.value->spectrum->power) ASSERT_TRUE(std::isfinite(p));
                } else {
                    EXPECT_FALSE(r.error.isEmpty());
                }
            }
        }
    }
}

// --- Peaks -----------------------------------------------------------------------

TEST(WaveformPeaks, BucketsByIntegerQuotientAndNormalise) {
    // The bucket maxima are 0.5, 0.25 and 0.05, each then divided by the loudest, 0.5.
    const std::vector<float> frames{0.1f, 0.5f, 0.2f, 0.25f, 0.05f};
    // 5 frames in 3 buckets: u * 3 / 5 -> 0, 0, 1, 1, 2.
    EXPECT_EQ(waveformPeaks(frames, 3), (std::vector<float>{1.0f, 0.25f / 0.5f, 0.05f / 0.5f}));
    // More buckets than frames leaves gaps at 0.
    const auto wide = waveformPeaks(frames, 10);
    // Frame u lands in bucket u * 10 / 5 = 2u, so the odd buckets receive nothing.
    EXPECT_EQ(wide, (std::vector<float>{0.2f, 0, 1.0f, 0, 0.4f, 0, 0.5f, 0, 0.1f, 0}));
    EXPECT_TRUE(waveformPeaks(frames, 0).empty());
    EXPECT_TRUE(waveformPeaks(frames, -4).empty());
    // Silence stays at 0 (the divisor is at least 0.0001).
    EXPECT_EQ(waveformPeaks(std::vector<float>(100, 0.0f), 4), std::vector<float>(4, 0.0f));
    // 0.00005 / 0.0001 is 0.5: below the smallest divisor, near silence is not stretched to full
    // height.
    EXPECT_EQ(waveformPeaks(std::vector<float>(8, 0.00005f), 2), std::vector<float>(2, 0.5f));
}

TEST_F(Decode, LoadedTrackHas3000PeaksOfTheLouderChannel) {
    // Left loud in the first half, right loud in the second.
    std::vector<float> s;
    // 6000 frames in 3000 buckets put two frames in each, and the change at frame 3000 falls on a
    // bucket edge, so no bucket mixes the halves.
    for (int i = 0; i < 6000; ++i) {
        s.push_back(i < 3000 ? 0.8f : 0.1f);
        s.push_back(i < 3000 ? -0.2f : -0.4f);
    }
    const auto r = loadAudioTrack(writeWav("lr.wav", s, 2, 6000), kWaveformBuckets, PlayerOutput::none);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value->peaks.size(), 3000u);
    EXPECT_FLOAT_EQ(r.value->peaks.front(), 1.0f);
    // The right channel's 0.4 counts by magnitude and gives 0.5; the left channel alone would give
    // 0.125.
    EXPECT_FLOAT_EQ(r.value->peaks.back(), 0.4f / 0.8f);
    EXPECT_DOUBLE_EQ(r.value->duration, 1.0);
    EXPECT_EQ(r.value->sampleRate, 6000);
}

TEST_F(Decode, TracksGetSerialsThatAreNeverReused) {
    const QString f = writeWav("s.wav", sines({100}, 0.5, 8000, 800), 1, 8000);
    // Starting from 0 also requires the first serial to be above 0.
    std::uint64_t last = 0;
    for (int i = 0; i < 3; ++i) {
        // Each track is destroyed before the next load, so a new one may get the same address. The
        // serial still has to rise, as the envelope cache tells tracks apart by it.
        const auto r = loadAudioTrack(f, 10, PlayerOutput::none);
        ASSERT_TRUE(r.ok());
        EXPECT_GT(r.value->serial, last);
        last = r.value->serial;
    }
}

} // namespace
} // namespace orvane::test
