#include "Audio.h"

#include "MediaFiles.h"

#include "Player.h"
#include "model/Numeric.h"

#include <fftw3.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

void silenceMediaLogs() { av_log_set_level(AV_LOG_QUIET); }

namespace {

// Demuxers of plain sound (and sound-carrying movie) files. Playlists, concatenation,
// image sequences, devices and network formats are not among them.
constexpr const char* kAllowedDemuxers =
    "wav,w64,flac,ogg,mp3,aac,mov,mp4,m4a,3gp,matroska,webm,aiff,caf,wv,ape,au,ac3,eac3,"
    "dts,amr,asf,tta,mpc,mpc8,voc,truehd,mlp,tak,loas,xwma";

constexpr float kMaxSampleLevel = 1.0e6f;

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

QString failure(const QString& path, const char* why) {
    return QStringLiteral("Cannot load the sound file \u201C%1\u201D: %2.").arg(fileName(path), QString::fromUtf8(why));
}

using media::CodecPtr;
using media::FramePtr;
using media::InputPtr;
using media::PacketPtr;
using media::SwrPtr;

// Collects converted frames: the analysis copy (planar float in the file's own layout)
// and the listening copy (16-bit, one or two channels).
class Collector {
public:
    Collector(DecodedSound& out, std::int64_t maxFrames) : out_(out), maxFrames_(maxFrames) {}

    bool full() const { return out_.frames() >= maxFrames_; }

    // Takes one planar-float frame in the reference layout.
    void addAnalysis(const AVFrame* f) {
        const int c = f->ch_layout.nb_channels;
        std::int64_t m = f->nb_samples;
        const std::int64_t room = maxFrames_ - out_.frames();
        if (m > room) {
            m = room;
            out_.cut = true;
        }
        if (m <= 0 || c <= 0) return;
        const std::size_t base = out_.mono.size();
        out_.mono.resize(base + static_cast<std::size_t>(m), 0.0f);
        out_.framePeaks.resize(base + static_cast<std::size_t>(m), 0.0f);
        const float fc = static_cast<float>(c);
        for (int ch = 0; ch < c; ++ch) {
            const auto* s = reinterpret_cast<const float*>(f->extended_data[ch]);
            for (std::int64_t i = 0; i < m; ++i) {
                // A corrupt file must not poison the analysis: non-finite samples read as
                // silence, and absurd levels (far beyond any real sound) are held to a
                // bound at which the spectrum's powers stay finite.
                float v = s[i];
                if (!std::isfinite(v)) v = 0;
                v = std::clamp(v, -kMaxSampleLevel, kMaxSampleLevel);
                float& peak = out_.framePeaks[base + static_cast<std::size_t>(i)];
                peak = std::max(peak, std::fabs(v));
                out_.mono[base + static_cast<std::size_t>(i)] += v / fc;
            }
        }
    }

    // Takes one interleaved 16-bit frame of the listening layout.
    void addPlayback(const AVFrame* f, int channels) {
        const std::int64_t room = maxFrames_ - playbackFrames_;
        const std::int64_t m = std::min<std::int64_t>(f->nb_samples, room);
        if (m <= 0) return;
        const auto* s = reinterpret_cast<const std::int16_t*>(f->data[0]);
        playback_.insert(playback_.end(), s, s + m * channels);
        playbackFrames_ += m;
    }

    std::vector<std::int16_t>& playback() { return playback_; }
    void reserve(std::int64_t frames, int playbackChannels) {
        out_.mono.reserve(static_cast<std::size_t>(frames));
        out_.framePeaks.reserve(static_cast<std::size_t>(frames));
        playback_.reserve(static_cast<std::size_t>(frames * playbackChannels));
    }

private:
    DecodedSound& out_;
    std::int64_t maxFrames_;
    std::vector<std::int16_t> playback_;
    std::int64_t playbackFrames_ = 0;
};

// Runs one converter on a decoded frame (or flushes it with null), reconfiguring it
// when the input's layout or rate changes mid-stream. False when it cannot convert.
bool convert(SwrContext* swr, AVFrame* out, const AVFrame* in) {
    int r = swr_convert_frame(swr, out, in);
    if (r == AVERROR_INPUT_CHANGED || r == AVERROR_OUTPUT_CHANGED) {
        swr_close(swr); // the next call configures it afresh from both frames
        r = swr_convert_frame(swr, out, in);
    }
    return r >= 0;
}

} // namespace

AudioResult<DecodedSound> decodeSoundFile(const QString& path) {
    AudioResult<DecodedSound> result;
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(local.constData(), &st) != 0) {
        result.error = failure(path, errno == EACCES ? "it cannot be read" : "the file does not exist");
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error = failure(path, "it is not a regular file");
        return result;
    }
    if (::access(local.constData(), R_OK) != 0) {
        result.error = failure(path, "it cannot be read");
        return result;
    }
    if (st.st_size == 0) {
        result.error = failure(path, "the file is empty");
        return result;
    }

    // Only the file protocol, only the demuxers of sound files.
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", kAllowedDemuxers, 0);
    AVFormatContext* rawFmt = nullptr;
    const QByteArray url = media::fileURL(path);
    const int opened = avformat_open_input(&rawFmt, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (opened < 0) {
        result.error = failure(path, "it is not a sound file");
        return result;
    }
    InputPtr fmt(rawFmt);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) {
        result.error = failure(path, "it is not a sound file");
        return result;
    }
    const AVCodec* codec = nullptr;
    const int streamIndex = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex < 0 || codec == nullptr) {
        result.error = failure(path, "it is not a sound file");
        return result;
    }
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex) fmt->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = fmt->streams[streamIndex];
    CodecPtr dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), stream->codecpar) < 0 ||
        avcodec_open2(dec.get(), codec, nullptr) < 0) {
        result.error = failure(path, "its sound cannot be decoded");
        return result;
    }

    DecodedSound& out = result.value;
    std::int64_t maxFrames = 0;
    std::unique_ptr<Collector> collector;
    SwrPtr toAnalysis, toPlayback;
    AVChannelLayout reference{};
    bool playbackOk = true;
    FramePtr decoded(av_frame_alloc()), analysis(av_frame_alloc()), listening(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoded || !analysis || !listening || !packet) {
        result.error = failure(path, "out of memory");
        return result;
    }

    const auto setUp = [&](const AVFrame* first) -> bool {
        if (first->sample_rate <= 0 || first->ch_layout.nb_channels <= 0) return false;
        out.sampleRate = first->sample_rate;
        out.channels = first->ch_layout.nb_channels;
        if (av_channel_layout_copy(&reference, &first->ch_layout) < 0) return false;
        maxFrames = saturatingTrunc<std::int64_t>(kMaxSoundSeconds * out.sampleRate);
        collector = std::make_unique<Collector>(out, maxFrames);
        // Room for the whole sound when the container says how long it is.
        if (stream->duration > 0 && stream->time_base.den > 0) {
            const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
            const auto expected = std::min<std::int64_t>(saturatingTrunc<std::int64_t>(seconds * out.sampleRate) + 1, maxFrames);
            if (expected > 0) collector->reserve(expected, out.channels >= 2 ? 2 : 1);
        }
        SwrContext* a = nullptr;
        if (swr_alloc_set_opts2(&a, &reference, AV_SAMPLE_FMT_FLTP, out.sampleRate, const_cast<AVChannelLayout*>(&first->ch_layout),
                                static_cast<AVSampleFormat>(first->format), first->sample_rate, 0, nullptr) < 0)
            return false;
        toAnalysis.reset(a);
        if (swr_init(a) < 0) return false;
        out.playbackChannels = out.channels >= 2 ? 2 : 1;
        AVChannelLayout listen{};
        av_channel_layout_default(&listen, out.playbackChannels);
        SwrContext* p = nullptr;
        if (swr_alloc_set_opts2(&p, &listen, AV_SAMPLE_FMT_S16, out.sampleRate, const_cast<AVChannelLayout*>(&first->ch_layout),
                                static_cast<AVSampleFormat>(first->format), first->sample_rate, 0, nullptr) < 0 ||
            swr_init(p) < 0)
            playbackOk = false;
        toPlayback.reset(p);
        av_channel_layout_uninit(&listen);
        return true;
    };

    const auto prepareOutputs = [&] {
        av_frame_unref(analysis.get());
        analysis->format = AV_SAMPLE_FMT_FLTP;
        analysis->sample_rate = out.sampleRate;
        av_channel_layout_copy(&analysis->ch_layout, &reference);
        av_frame_unref(listening.get());
        listening->format = AV_SAMPLE_FMT_S16;
        listening->sample_rate = out.sampleRate;
        av_channel_layout_default(&listening->ch_layout, out.playbackChannels);
    };

    // Converts one decoded frame (null flushes); false when the sound cannot go on.
    const auto take = [&](const AVFrame* in) -> bool {
        if (in != nullptr && !collector && !setUp(in)) return false;
        if (!collector) return true;
        prepareOutputs();
        if (!convert(toAnalysis.get(), analysis.get(), in)) return in == nullptr;
        collector->addAnalysis(analysis.get());
        if (playbackOk) {
            if (convert(toPlayback.get(), listening.get(), in))
                collector->addPlayback(listening.get(), out.playbackChannels);
            else
                playbackOk = false;
        }
        return true;
    };

    bool failed = false;
    const auto drain = [&]() {
        while (!failed) {
            const int r = avcodec_receive_frame(dec.get(), decoded.get());
            if (r < 0) break; // EAGAIN, end of stream, or a broken frame: move on
            if (!take(decoded.get())) failed = true;
            av_frame_unref(decoded.get());
            if (collector && collector->full()) break;
        }
    };

    while (!failed && !(collector && collector->full())) {
        const int r = av_read_frame(fmt.get(), packet.get());
        if (r < 0) break; // end of file or a read error: keep what was decoded
        if (packet->stream_index == streamIndex) {
            // A packet the decoder rejects (corrupt data) is skipped; frames already
            // inside the decoder are taken either way.
            avcodec_send_packet(dec.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (!failed && !(collector && collector->full())) {
        avcodec_send_packet(dec.get(), nullptr);
        drain();
    }
    if (collector && !failed && !collector->full()) take(nullptr);
    if (collector && collector->full() && !out.cut) {
        // The limit was reached exactly: any packet left means the sound was longer.
        if (av_read_frame(fmt.get(), packet.get()) >= 0) {
            out.cut = true;
            av_packet_unref(packet.get());
        }
    }
    av_channel_layout_uninit(&reference);

    if (out.sampleRate <= 0 && !failed && out.mono.empty()) {
        result.error = failure(path, "it holds no sound");
        return result;
    }
    if (failed && out.mono.empty()) {
        result.error = failure(path, "its sound cannot be decoded");
        return result;
    }
    if (out.mono.empty()) {
        result.error = failure(path, "it holds no sound");
        return result;
    }

    // The listening copy: the converter's, or the mono mix when it could not convert.
    auto& pcm = collector->playback();
    if (!playbackOk) {
        out.playbackChannels = 1;
        pcm.resize(out.mono.size());
        for (std::size_t i = 0; i < out.mono.size(); ++i)
            pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(out.mono[i], -1.0f, 1.0f) * 32767.0f));
    }
    out.playback = std::make_shared<const std::vector<std::int16_t>>(std::move(pcm));
    return result;
}

std::vector<float> waveformPeaks(std::span<const float> framePeaks, int buckets) {
    const std::int64_t b = std::max(buckets, 0);
    std::vector<float> peaks(static_cast<std::size_t>(b), 0.0f);
    const auto n = static_cast<std::int64_t>(framePeaks.size());
    if (b == 0 || n == 0) return peaks;
    for (std::int64_t u = 0; u < n; ++u) {
        const auto k = static_cast<std::size_t>(std::min(u * b / n, b - 1));
        peaks[k] = std::max(peaks[k], framePeaks[static_cast<std::size_t>(u)]);
    }
    const float top = std::max(*std::max_element(peaks.begin(), peaks.end()), 0.0001f);
    for (float& p : peaks) p = std::min(p / top, 1.0f);
    return peaks;
}

Spectrum analyzeSpectrum(std::span<const float> mono, double sampleRate) {
    constexpr int N = kSpectrumFFTSize;
    constexpr int half = N / 2;
    // At or below 40 Hz no frequency lies between 20 Hz and half the rate, and the
    // logarithmic bin map would divide by zero.
    if (!(sampleRate > 40) || mono.empty()) return Spectrum::empty();

    float* in = fftwf_alloc_real(N);
    fftwf_complex* outBins = fftwf_alloc_complex(half + 1);
    fftwf_plan plan = (in && outBins) ? fftwf_plan_dft_r2c_1d(N, in, outBins, FFTW_ESTIMATE) : nullptr;
    if (plan == nullptr) {
        fftwf_free(in);
        fftwf_free(outBins);
        return Spectrum::empty();
    }

    Spectrum s;
    s.fMax = std::min(0.5 * sampleRate, 20000.0);
    s.rate = sampleRate / kSpectrumHop;

    // FFT bin k -> spectrum bin, or -1 outside 20 Hz...fMax.
    std::array<int, half> binOf{};
    const double span = std::log(s.fMax / 20);
    for (int k = 0; k < half; ++k) {
        binOf[k] = -1;
        if (k == 0) continue;
        const double f = k * sampleRate / N;
        if (f >= 20 && f < s.fMax)
            binOf[k] = std::min(kSpectrumBins - 1, static_cast<int>(std::log(f / 20) / span * kSpectrumBins));
    }

    // A periodic Hann window scaled by 0.8165 (about the square root of 2/3, which gives
    // the window unit mean square): w[j] = 0.8165 * (1 - cos(2 pi j / N)).
    std::array<float, N> window{};
    for (int j = 0; j < N; ++j)
        window[j] = static_cast<float>(0.8165 * (1 - std::cos(2 * std::numbers::pi * j / N)));

    const auto n = static_cast<std::int64_t>(mono.size());
    const std::int64_t frames = (n + kSpectrumHop - 1) / kSpectrumHop;
    s.frames = frames;
    s.power.assign(static_cast<std::size_t>(frames * kSpectrumBins), 0.0f);
    for (std::int64_t t = 0; t < frames; ++t) {
        const std::int64_t start = t * kSpectrumHop - half; // frames are centred on t * 512
        for (int j = 0; j < N; ++j) {
            const std::int64_t idx = start + j;
            in[j] = (idx >= 0 && idx < n) ? mono[static_cast<std::size_t>(idx)] * window[j] : 0.0f;
        }
        fftwf_execute(plan);
        // The power scale is that of a packed real FFT whose bins come out twice the
        // mathematical DFT: each squared magnitude is 4 |X[k]|^2. The floors of 1e-12
        // (bars) and 1e-9 (envelope reference) are set against this scale.
        float* row = s.power.data() + t * kSpectrumBins;
        for (int k = 1; k < half; ++k) {
            if (binOf[k] < 0) continue;
            const float re = 2.0f * outBins[k][0];
            const float im = 2.0f * outBins[k][1];
            row[binOf[k]] += re * re + im * im;
        }
    }
    float peak = 0;
    for (float p : s.power) peak = std::max(peak, p);
    s.peak = std::max(peak, 1e-12f);

    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(outBins);
    return s;
}

AudioResult<std::unique_ptr<AudioTrack>> loadAudioTrack(const QString& path, int buckets, PlayerOutput output) {
    AudioResult<std::unique_ptr<AudioTrack>> result;
    auto decoded = decodeSoundFile(path);
    if (!decoded.ok()) {
        result.error = decoded.error;
        return result;
    }
    DecodedSound& d = decoded.value;
    auto track = std::make_unique<AudioTrack>();
    track->path = path;
    track->sampleRate = d.sampleRate;
    track->duration = static_cast<double>(d.frames()) / d.sampleRate;
    track->peaks = waveformPeaks(d.framePeaks, buckets);
    d.framePeaks = {};
    track->spectrum = std::make_shared<const Spectrum>(analyzeSpectrum(d.mono, d.sampleRate));
    d.mono = {};
    track->player = makeSoundPlayer(d.playback, d.playbackChannels, d.sampleRate,
                                    output == PlayerOutput::defaultDevice);
    result.value = std::move(track);
    return result;
}

} // namespace orvane
