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
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using namespace orvane;

namespace {

// A sine under noise that reaches every bit: a copy cut to fewer bits cannot match it.
std::vector<double> noisySines(int channels, int rate, double seconds) {
    // The product is truncated to whole frames: 1.5 s at 44100 Hz gives 66150 frames, so two
    // channels give 132300 values.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<double> out(frames * static_cast<std::size_t>(channels));
    // The fixed start value makes each run produce the same noise, so a mismatch can be
    // reproduced.
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // Unsigned arithmetic wraps, which the generator relies on. It advances once per
            // channel, so the channels carry different noise.
            x = x * 1664525u + 1013904223u;
            // The upper 24 bits become a fraction from 0 to just under 1, then noise within
            // ±0.005. With the 0.6 sine the peak stays near 0.605, so the writers' clamps never
            // flatten these samples.
            const double noise = (static_cast<double>(x >> 8) / double(1 << 24) - 0.5) * 0.01;
            const double t = static_cast<double>(i) / rate;
            // Each channel has its own pitch, 300 Hz for the first and 500 Hz for the second, so
            // swapped or merged channels would show up as differences.
            out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                0.6 * std::sin(2 * std::numbers::pi * (300 + 200 * c) * t) + noise;
        }
    return out;
}

// Writes a PCM WAV of integer samples of `bits` (16 or 24), rounded from -1...1.
bool writeIntWav(const QString& path, const std::vector<double>& samples, int channels, int rate, int bits) {
    const int bytes = bits / 8;
    // Full scale is 2^(bits-1): 32768 for 16 bits, 8388608 for 24.
    const double scale = std::ldexp(1.0, bits - 1);
    QByteArray data;
    for (double v : samples) {
        // The positive side stops one step short because 16 bits hold -32768...32767: an input of
        // 1.0 becomes 32767, while 0.5 becomes 16384.
        const auto s = static_cast<std::int32_t>(std::lround(std::clamp(v * scale, -scale, scale - 1)));
        // WAV stores the low byte first. The cast to unsigned keeps the two's complement bits of
        // negative values, so -2 in 16 bits is written as fe ff.
        for (int b = 0; b < bytes; ++b) data.append(static_cast<char>((static_cast<std::uint32_t>(s) >> (8 * b)) & 0xff));
    }
    const auto le = [](QByteArray& out, std::uint32_t v, int n) {
        for (int b = 0; b < n; ++b) out.append(static_cast<char>((v >> (8 * b)) & 0xff));
    };
    QByteArray file("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, plus the samples.
    le(file, static_cast<std::uint32_t>(36 + data.size()), 4);
    file += "WAVEfmt ";
    le(file, 16, 4);
    // Format tag 1 means integer PCM.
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

// Writes a 24-bit FLAC file of the samples, rounded from -1...1, with FFmpeg's own encoder
// (in this process: the tests of this folder also run under the thread sanitizer, which a
// child process would confuse).
bool writeFlac24(const QString& path, const std::vector<double>& samples, int channels, int rate) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FLAC);
    AVFormatContext* out = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (!codec || avformat_alloc_output_context2(&out, nullptr, "flac", name.constData()) < 0) return false;
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool ok = enc && stream && frame && packet;
    if (ok) {
        // The encoder takes 24-bit sound in 32-bit samples; the raw sample size on the next line
        // tells it that only the upper 24 bits count.
        enc->sample_fmt = AV_SAMPLE_FMT_S32;
        enc->bits_per_raw_sample = 24;
        enc->sample_rate = rate;
        // One tick is one sample frame, so a frame's pts below is simply its index in the sound.
        enc->time_base = AVRational{1, rate};
        enc->compression_level = 0;
        av_channel_layout_default(&enc->ch_layout, channels);
        ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0 &&
             avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) >= 0;
        stream->time_base = enc->time_base;
        ok = ok && avformat_write_header(out, nullptr) >= 0;
    }
    // Writes out the packets that are ready. A negative result from the encoder ends the loop
    // without clearing ok, since it also means that more input is needed or that the stream has
    // ended; only a failed write counts as an error here.
    const auto drain = [&] {
        while (ok && avcodec_receive_packet(enc, packet) >= 0) {
            // Writing the header may change the stream's time base, so packet times are converted
            // from the encoder's.
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
    };
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    // The encoder sets frame_size when it opens. Testing ok first keeps a failed setup out of the
    // loop, where a step of 0 would never advance.
    for (std::size_t at = 0; ok && at < frames; at += static_cast<std::size_t>(enc->frame_size)) {
        // Unref drops the previous buffer, which the encoder may still reference, and resets the
        // fields, so format, rate, layout and pts are set anew on each turn.
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_S32;
        frame->sample_rate = rate;
        // The last block holds whatever is left and may be shorter than frame_size.
        frame->nb_samples = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(enc->frame_size), frames - at));
        frame->pts = static_cast<std::int64_t>(at);
        av_channel_layout_default(&frame->ch_layout, channels);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        if (!ok) break;
        auto* dst = reinterpret_cast<std::int32_t*>(frame->data[0]);
        for (std::size_t k = 0; k < static_cast<std::size_t>(frame->nb_samples * channels); ++k) {
            const double v = std::clamp(samples[at * static_cast<std::size_t>(channels) + k] * 8388608.0, -8388608.0, 8388607.0);
            // The 24-bit value moves to the top of the 32-bit sample: 0.5 becomes 4194304, then
            // 1073741824. Shifting as unsigned keeps the bit pattern of negative values.
            dst[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::lround(v)) << 8);
        }
        ok = avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder that the input is over; the drain after it collects the
    // packets still held back, which must be written before the trailer.
    if (ok) ok = avcodec_send_frame(enc, nullptr) >= 0;
    drain();
    if (ok) ok = av_write_trailer(out) >= 0;
    // Failures after the context exists also arrive here, so everything is released on either
    // path. The file is closed before the format context that holds its handle is freed.
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// The source's samples as the decoder gives them for analysis, interleaved: floats, which
// hold 16- and 24-bit integers and floats exactly.
class Interleaved final : public DecodeSink {
public:
    void begin(const DecodedShape& shape) override { channels = shape.channels; }
    // The decoder hands over one plane per channel; they are woven frame by frame and appended, so
    // successive calls build one continuous sound in the order readStoredSound is compared in.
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
    bool flac;                // a FLAC file, else a WAV file
    const char* storedAs;     // the movie's sound codec
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

// Each case runs on a fresh fixture with its own temporary directory, so the repeated file names
// cannot collide.
class MovieSound : public ::testing::TestWithParam<SoundCase> {
protected:
    static void SetUpTestSuite() { silenceMediaLogs(); }
    QTemporaryDir dir_;
};

} // namespace

// Writes a source file, decodes it as the reference, exports a movie with it as the sound track,
// then compares the stored samples with the reference by exact equality.
TEST_P(MovieSound, KeepsTheFilesSamplesBitForBit) {
    const SoundCase c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    // The source outlasts the one-second movie by half a second, so the export also has to cut it
    // at the right sample.
    const std::vector<double> samples = noisySines(c.channels, c.rate, 1.5);
    const QString source = dir_.filePath(c.flac ? QStringLiteral("source.flac") : QStringLiteral("source.wav"));
    if (c.flac) {
        ASSERT_TRUE(writeFlac24(source, samples, c.channels, c.rate));
    } else if (c.bits == 32) {
        const std::vector<float> f(samples.begin(), samples.end());
        ASSERT_TRUE(writeFloatWav(source, f, c.channels, c.rate));
    } else {
        ASSERT_TRUE(writeIntWav(source, samples, c.channels, c.rate, c.bits));
    }
    // The reference is the decoded file and not the generated doubles, because writing the file
    // has already rounded those to its depth.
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
    // Keeps the loop below within the reference: for wav16, 88200 stored values against 132300
    // decoded ones.
    ASSERT_GE(original.samples.size(), stored.samples.size());
    std::size_t differ = 0, first = stored.samples.size();
    // The count rises only on a mismatch, and its old value of 0 marks the first one, whose index
    // is kept for the message.
    for (std::size_t k = 0; k < stored.samples.size(); ++k)
        if (stored.samples[k] != original.samples[k] && differ++ == 0) first = k;
    // The streamed message is evaluated only on failure, so first, which equals the size when
    // nothing differs, is then never used as an index.
    EXPECT_EQ(differ, 0u) << "first at " << first << ": " << stored.samples[first] << " for " << original.samples[first];
}

INSTANTIATE_TEST_SUITE_P(Depths, MovieSound,
                         ::testing::Values(SoundCase{"wav16", 2, 44100, 16, false, "pcm_s16le"},
                                           SoundCase{"wav24", 2, 48000, 24, false, "pcm_s24le"},
                                           SoundCase{"flac24", 2, 96000, 24, true, "pcm_s24le"},
                                           SoundCase{"float", 1, 44100, 32, false, "pcm_f32le"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bit count decides between depths that share a sample format: S32 with 20 or 24 bits fits
// int24, while 32, or 0 for no stated count, needs int32. Planar and interleaved formats are both
// covered.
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
