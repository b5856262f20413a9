#include "SoundDecoder.h"

#include "MediaFiles.h"

#include "model/Numeric.h"
#include "model/ShownText.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// Demuxers of plain sound (and sound-carrying movie) files. Playlists, concatenation,
// image sequences, devices and network formats are not among them.
constexpr const char* kAllowedDemuxers =
    "wav,w64,flac,ogg,mp3,aac,mov,mp4,m4a,3gp,matroska,webm,aiff,caf,wv,ape,au,ac3,eac3,"
    "dts,amr,asf,tta,mpc,mpc8,voc,truehd,mlp,tak,loas,xwma";

QString fileName(const QString& path) { return shownFileName(path); }

QString failure(const QString& path, const QString& why) {
    return QStringLiteral("Cannot load the sound file \u201C%1\u201D: %2.").arg(fileName(path), why);
}
QString failure(const QString& path, const char* why) { return failure(path, QString::fromUtf8(why)); }

QString megabytes(std::int64_t bytes) {
    const std::int64_t mb = std::int64_t{1} << 20;
    return QString::number(bytes / mb + (bytes % mb != 0 ? 1 : 0)) + QStringLiteral(" MB");
}

// Guards FFmpeg's reads: every read asks it first. It stops a read that brings the bytes
// taken without any decoded sound past a bound (a parser looking for a frame in gigabytes
// of garbage would otherwise keep them all), and every read once the caller has given the
// load up. It keeps no time: a slow read is the disk's or the machine's, not the file's.
class ReadGuard {
public:
    enum class Stop { none, noSound, cancelled };

    explicit ReadGuard(const std::atomic<bool>* cancel) : cancel_(cancel) {}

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
        if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) stop_ = Stop::cancelled;
        else if (bytesRead() - mark_ > maxBytes_) stop_ = Stop::noSound;
        return stop_ != Stop::none;
    }
    Stop stop() const { return stop_; }
    std::int64_t maxBytes() const { return maxBytes_; }
    static int interrupt(void* self) { return static_cast<ReadGuard*>(self)->stopped() ? 1 : 0; }

private:
    std::int64_t bytesRead() const { return fmt_ != nullptr && fmt_->pb != nullptr ? fmt_->pb->bytes_read : 0; }
    const std::atomic<bool>* cancel_;
    AVFormatContext* fmt_ = nullptr;
    std::int64_t maxBytes_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t mark_ = 0;
    Stop stop_ = Stop::none;
};

QString stoppedReading(const QString& path, const ReadGuard& g) {
    if (g.stop() == ReadGuard::Stop::cancelled) return failure(path, "loading it was given up");
    return failure(path, QStringLiteral("no sound was found in %1 of it").arg(megabytes(g.maxBytes())));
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

// A layout of unspecified order (a plain WAV's, for one) is given the default order of its
// channel count, as a converter takes it when it is set up; compared with the frames as
// they came, it would see a new layout in every frame and start afresh each time, which
// loses a resampler's history.
void settleLayout(AVFrame* f) {
    if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) return;
    const int channels = f->ch_layout.nb_channels;
    av_channel_layout_uninit(&f->ch_layout);
    av_channel_layout_default(&f->ch_layout, channels);
}

} // namespace

void adviseLargePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + large - 1) & ~(large - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(large - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

QString outOfMemory(const QString& path) { return failure(path, "there is not enough memory to load it"); }

DecodeOutcome decodeSound(const QString& path, const DecodeRequest& request, DecodeSink& sink) {
    DecodeOutcome result;
    const SoundLimits& limits = request.limits;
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
    ReadGuard guard(request.cancel);
    AVFormatContext* rawFmt = avformat_alloc_context();
    if (rawFmt == nullptr) {
        result.error = outOfMemory(path);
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
                       : opened == AVERROR(ENOMEM) ? outOfMemory(path)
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

    // The length the container claims, capped; it sizes the sink's first reservations,
    // never more than the cap allows.
    double claimedSeconds = kMaxSoundSeconds;
    if (stream->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
        claimedSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (fmt->duration > 0)
        claimedSeconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    if (!(claimedSeconds >= 0) || claimedSeconds > kMaxSoundSeconds) claimedSeconds = kMaxSoundSeconds;
    const bool lengthKnown = stream->duration > 0 || fmt->duration > 0;
    // The claim in frames at a rate, exactly as the container gives it, capped at `cap`.
    const auto claimedFramesAt = [&](int rate, std::int64_t cap) -> std::int64_t {
        std::int64_t n = 0;
        if (stream->duration > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
            n = av_rescale_q_rnd(stream->duration, stream->time_base, AVRational{1, rate}, AV_ROUND_NEAR_INF);
        else if (fmt->duration > 0)
            n = av_rescale_q_rnd(fmt->duration, AV_TIME_BASE_Q, AVRational{1, rate}, AV_ROUND_NEAR_INF);
        return std::clamp<std::int64_t>(n, 0, cap);
    };

    DecodedShape& shape = result.shape;
    std::int64_t maxPlaybackFrames = 0, playbackFrames = 0;
    bool started = false;
    SwrPtr toAnalysis, toPlayback;
    AVChannelLayout reference{};
    bool playbackOn = false;
    FramePtr decoded(av_frame_alloc()), analysis(av_frame_alloc()), listening(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoded || !analysis || !listening || !packet) {
        result.error = outOfMemory(path);
        return result;
    }

    QString refusal;
    const auto setUp = [&](const AVFrame* first) -> bool {
        refusal = badShape(first->sample_rate, first->ch_layout.nb_channels);
        if (!refusal.isEmpty()) return false;
        shape.sampleRate = first->sample_rate;
        shape.channels = first->ch_layout.nb_channels;
        if (av_channel_layout_copy(&reference, &first->ch_layout) < 0) return false;
        shape.maxFrames = saturatingTrunc<std::int64_t>(kMaxSoundSeconds * shape.sampleRate);
        shape.claimedFrames = claimedFramesAt(shape.sampleRate, shape.maxFrames);
        SwrContext* a = nullptr;
        if (swr_alloc_set_opts2(&a, &reference, AV_SAMPLE_FMT_FLTP, shape.sampleRate, const_cast<AVChannelLayout*>(&first->ch_layout),
                                static_cast<AVSampleFormat>(first->format), first->sample_rate, 0, nullptr) < 0)
            return false;
        toAnalysis.reset(a);
        if (swr_init(a) < 0) return false;
        if (request.playback) {
            shape.playbackRate = request.maxPlaybackRate > 0 ? std::min(shape.sampleRate, request.maxPlaybackRate) : shape.sampleRate;
            shape.playbackChannels = shape.channels >= 2 ? 2 : 1;
            maxPlaybackFrames = saturatingTrunc<std::int64_t>(kMaxSoundSeconds * shape.playbackRate);
            AVChannelLayout listen{};
            av_channel_layout_default(&listen, shape.playbackChannels);
            SwrContext* p = nullptr;
            playbackOn = swr_alloc_set_opts2(&p, &listen, AV_SAMPLE_FMT_S16, shape.playbackRate,
                                             const_cast<AVChannelLayout*>(&first->ch_layout),
                                             static_cast<AVSampleFormat>(first->format), first->sample_rate, 0, nullptr) >= 0 &&
                         swr_init(p) >= 0;
            toPlayback.reset(p);
            av_channel_layout_uninit(&listen);
            result.playbackOk = playbackOn;
            shape.playbackConverted = playbackOn;
        }
        // The first reservations are bounded by the file size too: uncompressed samples
        // cannot outnumber the bytes that hold them, and a compressed file is taken to
        // hold at most 64 frames per byte (Opus at its lowest rate); a file that holds
        // more grows its buffers as it decodes.
        if (lengthKnown) {
            const int bits = av_get_bits_per_sample(stream->codecpar->codec_id);
            const std::int64_t fileFrameLimit =
                bits > 0 ? fileBytes * 8 / (static_cast<std::int64_t>(bits) * shape.channels) + 1 : fileBytes * 64 + 65536;
            shape.reserveFrames = std::max<std::int64_t>(
                std::min({saturatingTrunc<std::int64_t>(claimedSeconds * shape.sampleRate) + 1, shape.maxFrames, fileFrameLimit}), 0);
        }
        started = true;
        sink.begin(shape);
        return true;
    };

    const auto prepareOutputs = [&] {
        av_frame_unref(analysis.get());
        analysis->format = AV_SAMPLE_FMT_FLTP;
        analysis->sample_rate = shape.sampleRate;
        av_channel_layout_copy(&analysis->ch_layout, &reference);
        av_frame_unref(listening.get());
        listening->format = AV_SAMPLE_FMT_S16;
        listening->sample_rate = shape.playbackRate;
        av_channel_layout_default(&listening->ch_layout, std::max(shape.playbackChannels, 1));
    };

    const auto full = [&] { return started && result.frames >= shape.maxFrames; };

    // Converts one decoded frame (null flushes); false when the sound cannot go on.
    const auto take = [&](const AVFrame* in) -> bool {
        if (in != nullptr && !started && !setUp(in)) return false;
        if (!started) return true;
        prepareOutputs();
        if (!convert(toAnalysis.get(), analysis.get(), in)) return in == nullptr;
        std::int64_t m = analysis->nb_samples;
        const std::int64_t room = shape.maxFrames - result.frames;
        if (m > room) {
            m = room;
            result.cut = true;
        }
        if (m > 0) {
            sink.analysis(reinterpret_cast<const float* const*>(analysis->extended_data), shape.channels, m);
            result.frames += m;
        }
        if (analysis->nb_samples > 0) guard.progress();
        if (playbackOn) {
            // Room for all the converter can give now: left to itself it sizes its output
            // from the input alone, and a resampler's backlog then grows with every frame.
            listening->nb_samples = std::max(swr_get_out_samples(toPlayback.get(), in != nullptr ? in->nb_samples : 0), 1);
            if (av_frame_get_buffer(listening.get(), 0) >= 0 && convert(toPlayback.get(), listening.get(), in)) {
                const std::int64_t pm = std::min<std::int64_t>(listening->nb_samples, maxPlaybackFrames - playbackFrames);
                if (pm > 0) {
                    sink.playback(reinterpret_cast<const std::int16_t*>(listening->data[0]), pm);
                    playbackFrames += pm;
                }
            } else {
                playbackOn = false;
                result.playbackOk = false;
            }
        }
        return true;
    };

    bool failed = false;
    bool late = false;
    const auto drain = [&]() {
        while (!failed) {
            const int r = avcodec_receive_frame(dec.get(), decoded.get());
            if (r < 0) break; // EAGAIN, end of stream, or a broken frame: move on
            settleLayout(decoded.get());
            if (!take(decoded.get())) failed = true;
            av_frame_unref(decoded.get());
            if (full()) break;
        }
    };

    while (!failed && !full()) {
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
    if (!failed && !full()) {
        avcodec_send_packet(dec.get(), nullptr);
        drain();
    }
    if (started && !failed && !full()) take(nullptr);
    if (full() && !result.cut) {
        // The limit was reached exactly: any packet left means the sound was longer.
        if (av_read_frame(fmt.get(), packet.get()) >= 0) {
            result.cut = true;
            av_packet_unref(packet.get());
        }
    }
    av_channel_layout_uninit(&reference);
    if (guard.stop() == ReadGuard::Stop::cancelled) {
        result.error = stoppedReading(path, guard);
        return result;
    }

    if (result.frames == 0)
        result.error = !failed ? failure(path, "it holds no sound")
                               : failure(path, refusal.isEmpty() ? QStringLiteral("its sound cannot be decoded") : refusal);
    return result;
}

} // namespace orvane
