#include "Audio.h"

#include "MediaFiles.h"

#include "Player.h"
#include "model/Numeric.h"
#include "model/ShownText.h"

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
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <stdexcept>
#include <string>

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

QString fileName(const QString& path) { return shownFileName(path); }

QString failure(const QString& path, const QString& why) {
    return QStringLiteral("Cannot load the sound file \u201C%1\u201D: %2.").arg(fileName(path), why);
}
QString failure(const QString& path, const char* why) { return failure(path, QString::fromUtf8(why)); }

QString megabytes(std::int64_t bytes) {
    const std::int64_t mb = std::int64_t{1} << 20;
    return QString::number(bytes / mb + (bytes % mb != 0 ? 1 : 0)) + QStringLiteral(" MB");
}

constexpr const char* kOutOfMemory = "there is not enough memory to load it";

// Guards FFmpeg's reads: every read asks it first. It stops a read past a deadline, and a
// read that brings the bytes taken without any decoded sound past a bound (a parser
// looking for a frame in gigabytes of garbage would otherwise keep them all).
class ReadGuard {
public:
    using Clock = std::chrono::steady_clock;
    enum class Stop { none, late, noSound };

    void start(double seconds) {
        const double s = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1.0e6) : 1.0e6;
        until_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
        seconds_ = s;
    }
    void watch(AVFormatContext* fmt, std::int64_t maxBytesWithoutSound) {
        fmt_ = fmt;
        maxBytes_ = maxBytesWithoutSound;
    }
    // The context is gone (a failed open frees it): only the verdict so far remains.
    void forget() { fmt_ = nullptr; }
    // Sound was decoded: the byte budget starts again from here.
    void progress() { mark_ = bytesRead(); }
    bool stopped() {
        if (stop_ != Stop::none) return true;
        if (Clock::now() >= until_) stop_ = Stop::late;
        else if (bytesRead() - mark_ > maxBytes_) stop_ = Stop::noSound;
        return stop_ != Stop::none;
    }
    Stop stop() const { return stop_; }
    double seconds() const { return seconds_; }
    std::int64_t maxBytes() const { return maxBytes_; }
    static int interrupt(void* self) { return static_cast<ReadGuard*>(self)->stopped() ? 1 : 0; }

private:
    std::int64_t bytesRead() const { return fmt_ != nullptr && fmt_->pb != nullptr ? fmt_->pb->bytes_read : 0; }
    Clock::time_point until_{};
    double seconds_ = 0;
    AVFormatContext* fmt_ = nullptr;
    std::int64_t maxBytes_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t mark_ = 0;
    Stop stop_ = Stop::none;
};

QString stoppedReading(const QString& path, const ReadGuard& g) {
    if (g.stop() == ReadGuard::Stop::noSound)
        return failure(path, QStringLiteral("no sound was found in %1 of it").arg(megabytes(g.maxBytes())));
    return failure(path, QStringLiteral("reading it took too long (more than %1 s)").arg(std::lround(g.seconds())));
}

// The rate and channel count a header (or a decoded frame) claims, checked before any
// buffer is sized from them; empty when acceptable.
QString badShape(int sampleRate, int channels) {
    if (sampleRate <= 0 || sampleRate > kMaxSoundSampleRate)
        return QStringLiteral("its sample rate of %1 Hz is outside what can be read (1 to %2 Hz)")
            .arg(sampleRate)
            .arg(kMaxSoundSampleRate);
    if (channels <= 0 || channels > kMaxSoundChannels)
        return QStringLiteral("its %1 channels are outside what can be read (1 to %2)").arg(channels).arg(kMaxSoundChannels);
    return {};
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

namespace {

AudioResult<DecodedSound> decodeChecked(const QString& path, const SoundLimits& limits) {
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
    const std::int64_t fileBytes = st.st_size;
    if (fileBytes > limits.maxFileBytes) {
        result.error = failure(path, QStringLiteral("the file is too large (%1; the limit is %2)")
                                         .arg(megabytes(fileBytes), megabytes(limits.maxFileBytes)));
        return result;
    }

    // Every read FFmpeg makes asks the guard first, so neither probing nor a file of
    // endless garbage can hold the program or fill its memory.
    ReadGuard guard;
    guard.start(limits.openSeconds);
    AVFormatContext* rawFmt = avformat_alloc_context();
    if (rawFmt == nullptr) {
        result.error = failure(path, kOutOfMemory);
        return result;
    }
    guard.watch(rawFmt, limits.maxBytesWithoutSound);
    rawFmt->interrupt_callback.callback = &ReadGuard::interrupt;
    rawFmt->interrupt_callback.opaque = &guard;

    // Only the file protocol, only the demuxers of sound files, and a bounded probe.
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", kAllowedDemuxers, 0);
    av_dict_set(&opts, "probesize", std::to_string(std::max<std::int64_t>(limits.probeBytes, 32)).c_str(), 0);
    av_dict_set(&opts, "analyzeduration", "5000000", 0); // microseconds
    const QByteArray url = media::fileURL(path);
    const int opened = avformat_open_input(&rawFmt, url.constData(), nullptr, &opts); // frees rawFmt on failure
    av_dict_free(&opts);
    if (opened < 0) {
        guard.forget();
        result.error = guard.stopped() ? stoppedReading(path, guard)
                       : opened == AVERROR(ENOMEM) ? failure(path, kOutOfMemory)
                                                   : failure(path, "it is not a sound file");
        return result;
    }
    InputPtr fmt(rawFmt);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0 || guard.stopped()) {
        result.error = guard.stopped() ? stoppedReading(path, guard) : failure(path, "it is not a sound file");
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
    // What the header claims is checked before anything is sized from it.
    if (const QString bad = badShape(stream->codecpar->sample_rate, stream->codecpar->ch_layout.nb_channels); !bad.isEmpty()) {
        result.error = failure(path, bad);
        return result;
    }
    CodecPtr dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), stream->codecpar) < 0 ||
        avcodec_open2(dec.get(), codec, nullptr) < 0) {
        result.error = failure(path, "its sound cannot be decoded");
        return result;
    }

    // The length the container claims, capped; it sizes the first reservation and the
    // time decoding may take, never more than the cap allows.
    double claimedSeconds = kMaxSoundSeconds;
    if (stream->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
        claimedSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (fmt->duration > 0)
        claimedSeconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    if (!(claimedSeconds >= 0) || claimedSeconds > kMaxSoundSeconds) claimedSeconds = kMaxSoundSeconds;
    const bool lengthKnown = stream->duration > 0 || fmt->duration > 0;
    guard.start(limits.decodeBaseSeconds + limits.decodeSecondsPerSecond * (lengthKnown ? claimedSeconds : kMaxSoundSeconds));
    // The first reservation is also bounded by the file size: uncompressed samples cannot
    // outnumber the bytes that hold them, and a compressed file is taken to hold at most
    // 64 frames per byte (Opus at its lowest rate); a file that holds more grows its
    // buffers as it decodes.
    const int bitsPerSample = av_get_bits_per_sample(stream->codecpar->codec_id);
    const std::int64_t fileFrameLimit =
        bitsPerSample > 0 ? fileBytes * 8 / (static_cast<std::int64_t>(bitsPerSample) * stream->codecpar->ch_layout.nb_channels) + 1
                          : fileBytes * 64 + 65536;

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

    QString refusal;
    const auto setUp = [&](const AVFrame* first) -> bool {
        refusal = badShape(first->sample_rate, first->ch_layout.nb_channels);
        if (!refusal.isEmpty()) return false;
        out.sampleRate = first->sample_rate;
        out.channels = first->ch_layout.nb_channels;
        if (av_channel_layout_copy(&reference, &first->ch_layout) < 0) return false;
        maxFrames = saturatingTrunc<std::int64_t>(kMaxSoundSeconds * out.sampleRate);
        collector = std::make_unique<Collector>(out, maxFrames);
        // Room for the whole sound when the container says how long it is: the claim is
        // capped by the length limit and by the file size.
        // The buffers grow past this only with samples really decoded.
        if (lengthKnown) {
            const auto expected = std::min({saturatingTrunc<std::int64_t>(claimedSeconds * out.sampleRate) + 1, maxFrames, fileFrameLimit});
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
        if (analysis->nb_samples > 0) guard.progress();
        if (playbackOk) {
            if (convert(toPlayback.get(), listening.get(), in))
                collector->addPlayback(listening.get(), out.playbackChannels);
            else
                playbackOk = false;
        }
        return true;
    };

    bool failed = false;
    bool late = false;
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
        if (guard.stopped()) {
            late = true;
            break;
        }
        const int r = av_read_frame(fmt.get(), packet.get());
        if (r < 0) { // end of file or a read error: keep what was decoded
            late = guard.stopped();
            break;
        }
        if (packet->stream_index == streamIndex) {
            // A packet the decoder rejects (corrupt data) is skipped; frames already
            // inside the decoder are taken either way.
            avcodec_send_packet(dec.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    if (late) {
        av_channel_layout_uninit(&reference);
        result.error = stoppedReading(path, guard);
        return result;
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
        result.error = failure(path, refusal.isEmpty() ? QStringLiteral("its sound cannot be decoded") : refusal);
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

} // namespace

AudioResult<DecodedSound> decodeSoundFile(const QString& path, const SoundLimits& limits) {
    // A header can still claim more than memory holds (a long sound at a high rate on a
    // small machine): an allocation failure is a refusal like any other.
    try {
        return decodeChecked(path, limits);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    AudioResult<DecodedSound> result;
    result.error = failure(path, kOutOfMemory);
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

namespace {
AudioResult<std::unique_ptr<AudioTrack>> loadChecked(const QString& path, int buckets, PlayerOutput output,
                                                     const SoundLimits& limits) {
    AudioResult<std::unique_ptr<AudioTrack>> result;
    auto decoded = decodeSoundFile(path, limits);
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
} // namespace

AudioResult<std::unique_ptr<AudioTrack>> loadAudioTrack(const QString& path, int buckets, PlayerOutput output,
                                                        const SoundLimits& limits) {
    AudioResult<std::unique_ptr<AudioTrack>> result;
    try {
        return loadChecked(path, buckets, output, limits);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    result.error = failure(path, kOutOfMemory);
    return result;
}

} // namespace orvane
