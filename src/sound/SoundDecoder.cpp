#include "SoundDecoder.h"

#include "MediaFiles.h"

#include "model/Numeric.h"
#include "model/RegularFile.h"
#include "model/ShownText.h"
#include "model/SystemError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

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

// FFmpeg reads the file in blocks of this size.
constexpr int kReadBlock = 64 * 1024;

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

// The converter's output format of listening samples at a depth (interleaved).
AVSampleFormat listeningFormat(PcmDepth depth) {
    switch (depth) {
    case PcmDepth::int16: return AV_SAMPLE_FMT_S16;
    case PcmDepth::int24:
    case PcmDepth::int32: return AV_SAMPLE_FMT_S32;
    case PcmDepth::float32: return AV_SAMPLE_FMT_FLT;
    case PcmDepth::float64: return AV_SAMPLE_FMT_DBL;
    }
    return AV_SAMPLE_FMT_S16;
}

} // namespace

int pcmBytes(PcmDepth depth) {
    switch (depth) {
    case PcmDepth::int16: return 2;
    case PcmDepth::int24: return 3;
    case PcmDepth::int32:
    case PcmDepth::float32: return 4;
    case PcmDepth::float64: return 8;
    }
    return 2;
}

PcmDepth pcmDepthOf(int sampleFormat, int bitsPerRawSample) {
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(sampleFormat))) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16: return PcmDepth::int16;
    case AV_SAMPLE_FMT_S32: return bitsPerRawSample > 0 && bitsPerRawSample <= 24 ? PcmDepth::int24 : PcmDepth::int32;
    case AV_SAMPLE_FMT_FLT: return PcmDepth::float32;
    // 64-bit integers hold more than any movie's sound format: a double keeps 53 of them.
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_DBL: return PcmDepth::float64;
    default: return PcmDepth::float32;
    }
}

void adviseLargePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + large - 1) & ~(large - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(large - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

QString outOfMemory(const QString& path) { return failure(path, "there is not enough memory to load it"); }

namespace {

// One decode of a sound file, stage by stage: open the file, choose its sound stream,
// decode its packets, convert each decoded frame and hand it to the sink (setting the
// converters up at the first), and finish with the verdict. A stage that fails sets the
// outcome's error and ends the decode.
class Decoding {
public:
    Decoding(const QString& path, const DecodeRequest& request, DecodeSink& sink)
        : path_(path), request_(request), sink_(sink), guard_(request.cancel) {}
    ~Decoding() { av_channel_layout_uninit(&reference_); }
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;

    DecodeOutcome run() {
        if (open() && chooseStream() && decode()) finish();
        return std::move(result_);
    }

private:
    // The file: a regular, readable, non-empty local file within the size bound, opened here
    // and read by FFmpeg through that one descriptor (so a file renamed over it meanwhile
    // changes nothing of what is read), by the demuxers of sound files alone, its streams
    // found. When a version is asked for, it must be the one opened.
    bool open() {
        const SoundLimits& limits = request_.limits;
        // Never a device or a pipe, not even one swapped in at the last moment. A file a
        // server holds under a lease is waited for until it lets go, or the load is given up.
        file_ = RegularFile(path_, kLeaseWait, request_.cancel);
        if (!file_.isOpen()) {
            if (request_.cancel != nullptr && request_.cancel->load(std::memory_order_relaxed))
                return refuse(failure(path_, "loading it was given up"));
            return refuse(failure(path_, file_.notRegular() ? QStringLiteral("it is not a regular file")
                                                            : fileErrorText(file_.error())));
        }
        result_.version = file_.version();
        if (request_.version.exists() && result_.version != request_.version)
            return refuse(failure(path_, "it has changed since it was loaded"));
        if (result_.version.size == 0) return refuse(failure(path_, "the file is empty"));
        fileBytes_ = result_.version.size;
        if (fileBytes_ > limits.maxFileBytes)
            return refuse(failure(path_, QStringLiteral("the file is too large (%1; the limit is %2)")
                                             .arg(megabytes(fileBytes_), megabytes(limits.maxFileBytes))));

        // Every read FFmpeg makes asks the guard first, so neither probing nor a file of
        // endless garbage can hold the program or fill its memory.
        AVFormatContext* rawFmt = avformat_alloc_context();
        if (rawFmt == nullptr) return refuse(outOfMemory(path_));
        auto* buffer = static_cast<unsigned char*>(av_malloc(kReadBlock));
        if (buffer != nullptr) io_.reset(avio_alloc_context(buffer, kReadBlock, 0, this, &Decoding::readFile, nullptr, &Decoding::seekFile));
        if (!io_) {
            av_free(buffer);
            avformat_free_context(rawFmt);
            return refuse(outOfMemory(path_));
        }
        rawFmt->pb = io_.get();
        guard_.watch(rawFmt, limits.maxBytesWithoutSound);
        rawFmt->interrupt_callback.callback = &ReadGuard::interrupt;
        rawFmt->interrupt_callback.opaque = &guard_;

        // Only the demuxers of sound files and a bounded probe; anything a demuxer would
        // open besides goes through the file protocol alone. The name is given for its
        // extension, which helps to tell some formats apart.
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        av_dict_set(&opts, "format_whitelist", kAllowedDemuxers, 0);
        av_dict_set(&opts, "probesize", std::to_string(std::max<std::int64_t>(limits.probeBytes, 32)).c_str(), 0);
        av_dict_set(&opts, "analyzeduration", "5000000", 0); // microseconds
        const QByteArray url = media::fileURL(path_);
        const int opened = avformat_open_input(&rawFmt, url.constData(), nullptr, &opts); // frees rawFmt on failure
        av_dict_free(&opts);
        if (opened < 0) {
            guard_.forget();
            return refuse(guard_.stopped()             ? stoppedReading(path_, guard_)
                          : opened == AVERROR(ENOMEM) ? outOfMemory(path_)
                                                      : failure(path_, "it is not a sound file"));
        }
        fmt_.reset(rawFmt);
        if (avformat_find_stream_info(fmt_.get(), nullptr) < 0 || guard_.stopped())
            return refuse(guard_.stopped() ? stoppedReading(path_, guard_) : failure(path_, "it is not a sound file"));
        return true;
    }

    // FFmpeg's reads and seeks of the open file. A read asks the guard first.
    static int readFile(void* self, std::uint8_t* buf, int size) {
        auto& d = *static_cast<Decoding*>(self);
        if (d.guard_.stopped()) return AVERROR_EXIT;
        const long long n = d.file_.read(reinterpret_cast<char*>(buf), static_cast<std::size_t>(std::max(size, 0)));
        if (n > 0) return static_cast<int>(n);
        return n == 0 ? AVERROR_EOF : AVERROR(errno);
    }
    static std::int64_t seekFile(void* self, std::int64_t offset, int whence) {
        auto& d = *static_cast<Decoding*>(self);
        if ((whence & AVSEEK_SIZE) != 0) {
            struct stat st {};
            return ::fstat(d.file_.fd(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(d.file_.fd(), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
    }

    // The best sound stream alone, its header's shape checked before anything is sized
    // from it, its decoder open, and the length it claims taken (it sizes the first reservations).
    bool chooseStream() {
        const AVCodec* codec = nullptr;
        streamIndex_ = av_find_best_stream(fmt_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex_ < 0 || codec == nullptr) return refuse(failure(path_, "it is not a sound file"));
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            if (static_cast<int>(i) != streamIndex_) fmt_->streams[i]->discard = AVDISCARD_ALL;
        stream_ = fmt_->streams[streamIndex_];
        if (const QString bad = badShape(stream_->codecpar->sample_rate, stream_->codecpar->ch_layout.nb_channels); !bad.isEmpty())
            return refuse(failure(path_, bad));
        dec_.reset(avcodec_alloc_context3(codec));
        if (!dec_ || avcodec_parameters_to_context(dec_.get(), stream_->codecpar) < 0 || avcodec_open2(dec_.get(), codec, nullptr) < 0)
            return refuse(failure(path_, "its sound cannot be decoded"));

        // The length the container claims, capped; it sizes the sink's first reservations,
        // never more than the cap allows.
        claimedSeconds_ = kMaxSoundSeconds;
        if (stream_->duration > 0 && stream_->time_base.num > 0 && stream_->time_base.den > 0)
            claimedSeconds_ = static_cast<double>(stream_->duration) * av_q2d(stream_->time_base);
        else if (fmt_->duration > 0)
            claimedSeconds_ = static_cast<double>(fmt_->duration) / AV_TIME_BASE;
        if (!(claimedSeconds_ >= 0) || claimedSeconds_ > kMaxSoundSeconds) claimedSeconds_ = kMaxSoundSeconds;
        lengthKnown_ = stream_->duration > 0 || fmt_->duration > 0;

        decoded_.reset(av_frame_alloc());
        analysis_.reset(av_frame_alloc());
        listening_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!decoded_ || !analysis_ || !listening_ || !packet_) return refuse(outOfMemory(path_));
        return true;
    }

    // The packets of the stream through the decoder, each decoded frame taken as it comes,
    // until the file ends, the sound cannot go on or the limit of frames is reached. False
    // when reading was stopped (given up, or no sound in too many bytes).
    bool decode() {
        bool late = false;
        while (!failed_ && !full()) {
            if (guard_.stopped()) {
                late = true;
                break;
            }
            const int r = av_read_frame(fmt_.get(), packet_.get());
            if (r < 0) { // end of file or a read error: keep what was decoded
                late = guard_.stopped();
                break;
            }
            if (packet_->stream_index == streamIndex_) {
                // A packet the decoder rejects (corrupt data) is skipped; frames already
                // inside the decoder are taken either way.
                avcodec_send_packet(dec_.get(), packet_.get());
                drain();
            }
            av_packet_unref(packet_.get());
        }
        if (late) return refuse(stoppedReading(path_, guard_));
        if (!failed_ && !full()) {
            avcodec_send_packet(dec_.get(), nullptr);
            drain();
        }
        if (started_ && !failed_ && !full()) take(nullptr);
        return true;
    }

    void drain() {
        while (!failed_) {
            const int r = avcodec_receive_frame(dec_.get(), decoded_.get());
            if (r < 0) break; // EAGAIN, end of stream, or a broken frame: move on
            settleLayout(decoded_.get());
            if (!take(decoded_.get())) failed_ = true;
            av_frame_unref(decoded_.get());
            if (full()) break;
        }
    }

    // The shape of the sound from its first decoded frame, and the converters to the
    // analysis samples and (when asked for) the listening samples; the sink begins.
    bool setUp(const AVFrame* first) {
        refusal_ = badShape(first->sample_rate, first->ch_layout.nb_channels);
        if (!refusal_.isEmpty()) return false;
        DecodedShape& shape = result_.shape;
        shape.sampleRate = first->sample_rate;
        shape.channels = first->ch_layout.nb_channels;
        if (av_channel_layout_copy(&reference_, &first->ch_layout) < 0) return false;
        shape.maxFrames = saturatingTrunc<std::int64_t>(kMaxSoundSeconds * shape.sampleRate);
        shape.claimedFrames = claimedFramesAt(shape.sampleRate, shape.maxFrames);
        SwrContext* a = nullptr;
        if (swr_alloc_set_opts2(&a, &reference_, AV_SAMPLE_FMT_FLTP, shape.sampleRate, const_cast<AVChannelLayout*>(&first->ch_layout),
                                static_cast<AVSampleFormat>(first->format), first->sample_rate, 0, nullptr) < 0)
            return false;
        toAnalysis_.reset(a);
        if (swr_init(a) < 0) return false;
        if (request_.playback) {
            shape.playbackRate = request_.maxPlaybackRate > 0 ? std::min(shape.sampleRate, request_.maxPlaybackRate) : shape.sampleRate;
            shape.playbackChannels = shape.channels >= 2 ? 2 : 1;
            const int rawBits = dec_->bits_per_raw_sample > 0 ? dec_->bits_per_raw_sample : stream_->codecpar->bits_per_raw_sample;
            shape.playbackDepth = request_.sourceDepth ? pcmDepthOf(first->format, rawBits) : PcmDepth::int16;
            maxPlaybackFrames_ = saturatingTrunc<std::int64_t>(kMaxSoundSeconds * shape.playbackRate);
            AVChannelLayout listen{};
            av_channel_layout_default(&listen, shape.playbackChannels);
            SwrContext* p = nullptr;
            playbackOn_ = swr_alloc_set_opts2(&p, &listen, listeningFormat(shape.playbackDepth), shape.playbackRate,
                                              const_cast<AVChannelLayout*>(&first->ch_layout),
                                              static_cast<AVSampleFormat>(first->format), first->sample_rate, 0, nullptr) >= 0 &&
                          // A mix down keeps the level the integer samples get at every
                          // depth: the converter scales a mix into float only when asked.
                          av_opt_set_double(p, "rematrix_maxval", 1.0, 0) >= 0 && swr_init(p) >= 0;
            toPlayback_.reset(p);
            av_channel_layout_uninit(&listen);
            result_.playbackOk = playbackOn_;
            shape.playbackConverted = playbackOn_;
        }
        // The first reservations are bounded by the file size too: uncompressed samples
        // cannot outnumber the bytes that hold them, and a compressed file is taken to
        // hold at most 64 frames per byte (Opus at its lowest rate); a file that holds
        // more grows its buffers as it decodes.
        if (lengthKnown_) {
            const int bits = av_get_bits_per_sample(stream_->codecpar->codec_id);
            const std::int64_t fileFrameLimit =
                bits > 0 ? fileBytes_ * 8 / (static_cast<std::int64_t>(bits) * shape.channels) + 1 : fileBytes_ * 64 + 65536;
            shape.reserveFrames = std::max<std::int64_t>(
                std::min({saturatingTrunc<std::int64_t>(claimedSeconds_ * shape.sampleRate) + 1, shape.maxFrames, fileFrameLimit}), 0);
        }
        started_ = true;
        sink_.begin(shape);
        return true;
    }

    // The claim in frames at a rate, exactly as the container gives it, capped at `cap`.
    std::int64_t claimedFramesAt(int rate, std::int64_t cap) const {
        std::int64_t n = 0;
        if (stream_->duration > 0 && stream_->time_base.num > 0 && stream_->time_base.den > 0)
            n = av_rescale_q_rnd(stream_->duration, stream_->time_base, AVRational{1, rate}, AV_ROUND_NEAR_INF);
        else if (fmt_->duration > 0)
            n = av_rescale_q_rnd(fmt_->duration, AV_TIME_BASE_Q, AVRational{1, rate}, AV_ROUND_NEAR_INF);
        return std::clamp<std::int64_t>(n, 0, cap);
    }

    void prepareOutputs() {
        const DecodedShape& shape = result_.shape;
        av_frame_unref(analysis_.get());
        analysis_->format = AV_SAMPLE_FMT_FLTP;
        analysis_->sample_rate = shape.sampleRate;
        av_channel_layout_copy(&analysis_->ch_layout, &reference_);
        av_frame_unref(listening_.get());
        listening_->format = listeningFormat(shape.playbackDepth);
        listening_->sample_rate = shape.playbackRate;
        av_channel_layout_default(&listening_->ch_layout, std::max(shape.playbackChannels, 1));
    }

    bool full() const { return started_ && result_.frames >= result_.shape.maxFrames; }

    // Converts one decoded frame (null flushes) into the analysis and listening samples and
    // hands them to the sink; false when the sound cannot go on.
    bool take(const AVFrame* in) {
        if (in != nullptr && !started_ && !setUp(in)) return false;
        if (!started_) return true;
        prepareOutputs();
        if (!convert(toAnalysis_.get(), analysis_.get(), in)) return in == nullptr;
        const DecodedShape& shape = result_.shape;
        std::int64_t m = analysis_->nb_samples;
        const std::int64_t room = shape.maxFrames - result_.frames;
        if (m > room) {
            m = room;
            result_.cut = true;
        }
        if (m > 0) {
            sink_.analysis(reinterpret_cast<const float* const*>(analysis_->extended_data), shape.channels, m);
            result_.frames += m;
        }
        if (analysis_->nb_samples > 0) guard_.progress();
        if (playbackOn_) {
            // Room for all the converter can give now: left to itself it sizes its output
            // from the input alone, and a resampler's backlog then grows with every frame.
            listening_->nb_samples = std::max(swr_get_out_samples(toPlayback_.get(), in != nullptr ? in->nb_samples : 0), 1);
            if (av_frame_get_buffer(listening_.get(), 0) >= 0 && convert(toPlayback_.get(), listening_.get(), in)) {
                const std::int64_t pm = std::min<std::int64_t>(listening_->nb_samples, maxPlaybackFrames_ - playbackFrames_);
                if (pm > 0) {
                    if (request_.sourceDepth) sink_.deepPlayback(listening_->data[0], pm);
                    else sink_.playback(reinterpret_cast<const std::int16_t*>(listening_->data[0]), pm);
                    playbackFrames_ += pm;
                }
            } else {
                playbackOn_ = false;
                result_.playbackOk = false;
            }
        }
        return true;
    }

    // The verdict once decoding has ended: a sound cut at the limit, a load given up, or
    // a file that gave no sound at all.
    void finish() {
        // A version asked for must be what was read from start to end: a file rewritten in
        // place meanwhile gave some of each.
        if (request_.version.exists() && openFileVersion(file_.fd()) != result_.version) {
            refuse(failure(path_, "it changed while it was read"));
            return;
        }
        if (full() && !result_.cut) {
            // The limit was reached exactly: any packet left means the sound was longer.
            if (av_read_frame(fmt_.get(), packet_.get()) >= 0) {
                result_.cut = true;
                av_packet_unref(packet_.get());
            }
        }
        if (guard_.stop() == ReadGuard::Stop::cancelled) {
            refuse(stoppedReading(path_, guard_));
            return;
        }
        if (result_.frames == 0)
            result_.error = !failed_ ? failure(path_, "it holds no sound")
                                     : failure(path_, refusal_.isEmpty() ? QStringLiteral("its sound cannot be decoded") : refusal_);
    }

    bool refuse(const QString& error) {
        result_.error = error;
        return false;
    }

    const QString& path_;
    const DecodeRequest& request_;
    DecodeSink& sink_;
    DecodeOutcome result_;
    std::int64_t fileBytes_ = 0;
    ReadGuard guard_; // outlives the input, whose reads ask it
    // The open file and FFmpeg's reader of it, both outliving the input.
    RegularFile file_;
    struct IoFreer {
        void operator()(AVIOContext* io) const {
            av_freep(&io->buffer); // FFmpeg may have replaced the one given
            avio_context_free(&io);
        }
    };
    std::unique_ptr<AVIOContext, IoFreer> io_;
    InputPtr fmt_;
    int streamIndex_ = -1;
    AVStream* stream_ = nullptr;
    CodecPtr dec_;
    double claimedSeconds_ = kMaxSoundSeconds;
    bool lengthKnown_ = false;
    FramePtr decoded_, analysis_, listening_;
    PacketPtr packet_;
    // Set up at the first decoded frame.
    bool started_ = false;
    AVChannelLayout reference_{}; // of the analysis samples
    SwrPtr toAnalysis_, toPlayback_;
    bool playbackOn_ = false;
    std::int64_t maxPlaybackFrames_ = 0, playbackFrames_ = 0;
    QString refusal_; // why the first frame was refused
    bool failed_ = false;
};

} // namespace

DecodeOutcome decodeSound(const QString& path, const DecodeRequest& request, DecodeSink& sink) {
    return Decoding(path, request, sink).run();
}

} // namespace orvane
