#include "Exporter.h"

#include "sound/MediaFiles.h"
#include "Frame.h"
#include "ExportFrame.h"
#include "Parallel.h"
#include "Png.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "sound/Audio.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

using namespace media;

int maxMovieSide(VideoCodec codec) { return codec == VideoCodec::h264 ? 4096 : 8192; }

const char* movieEncoderName(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::h264: return "libx264";
    case VideoCodec::hevc: return "libx265";
    case VideoCodec::prores: return "prores_ks";
    }
    return "libx264";
}

std::optional<QString> missingEncoder(VideoCodec codec) {
    const char* name = movieEncoderName(codec);
    if (avcodec_find_encoder_by_name(name) != nullptr) return std::nullopt;
    return QStringLiteral("The FFmpeg libraries of this system have no %1 encoder.").arg(QLatin1String(name));
}

QString tooBigDescription(int limit) {
    if (limit > 4096)
        return QStringLiteral("Movies can be at most %1 pixels on a side. Pick a smaller Scale in the Export menu, or a smaller canvas.")
            .arg(limit);
    return QStringLiteral("H.264 movies can be at most %1 pixels on a side. Pick HEVC or ProRes in the Export menu, or a smaller size.")
        .arg(limit);
}

namespace {

// ProRes at a fixed quantiser: the encoder's own rate control searches every slice and is
// several times slower. 4 keeps ProRes 422 HQ's quality.
constexpr int kProResQuantiser = 4;
// Sound is written in packets of this many sample frames.
constexpr std::int64_t kSoundChunk = 4096;
// Time one turn of the loop may spend copying packets into the movie with sound.
constexpr qint64 kCopyBudgetMs = 15;

const char* kFailed = "Export failed: ";
const char* kWithoutSound = "The movie was saved without sound: ";

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

// The movie header's time unit: a multiple of the frame rate (and of the sound's rate
// when there is sound), so the movie's length and the sound's start are exact in it.
int movieTimescale(int fps, int soundRate) {
    const long long other = soundRate > 0 ? soundRate : 1000;
    const long long l = std::lcm(static_cast<long long>(fps), other);
    if (l <= INT_MAX) return static_cast<int>(l);
    return soundRate > 0 ? soundRate : 1000;
}


struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

// Creates the QuickTime output context and opens the file (file protocol only).
QString openOutput(OutputPtr& out, const QString& path) {
    AVFormatContext* raw = nullptr;
    const int r = avformat_alloc_output_context2(&raw, nullptr, "mov", nullptr);
    if (r < 0 || raw == nullptr) return QStringLiteral("The movie writer cannot be made: %1.").arg(errorText(r));
    out.reset(raw);
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const int o = avio_open2(&out->pb, fileURL(path).constData(), AVIO_FLAG_WRITE, nullptr, &opts);
    av_dict_free(&opts);
    if (o < 0) return QStringLiteral("Cannot create the movie file \u201C%1\u201D: %2.").arg(fileName(path), errorText(o));
    return {};
}

QString writeHeader(AVFormatContext* out, int timescale, const QString& path) {
    AVDictionary* opts = nullptr;
    av_dict_set_int(&opts, "movie_timescale", timescale, 0);
    av_dict_set(&opts, "movflags", "+write_colr", 0);
    const int r = avformat_write_header(out, &opts);
    av_dict_free(&opts);
    if (r < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(fileName(path), errorText(r));
    return {};
}

// The encoder's picture format for a codec.
AVPixelFormat moviePixelFormat(VideoCodec codec) {
    return codec == VideoCodec::prores ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_YUV420P;
}

// Pictures in the encoder's format, handed out for converting into and taken back once
// sent. A picture the encoder still holds (it keeps references to frames it has not
// finished) stays in stock until it lets go, so nothing is ever copied or written while
// in use; new pictures are made only while all the stocked ones are held. Shared by the
// threads of an export.
class FrameStock {
public:
    FrameStock(AVPixelFormat pix, int w, int h) : pix_(pix), w_(w), h_(h) {}

    // A picture nobody else holds; null when the memory cannot be had.
    FramePtr take() {
        {
            std::lock_guard lock(mutex_);
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if (av_frame_is_writable(it->get())) {
                    FramePtr f = std::move(*it);
                    free_.erase(it);
                    return f;
                }
            }
        }
        FramePtr f(av_frame_alloc());
        if (!f) return nullptr;
        f->format = pix_;
        f->width = w_;
        f->height = h_;
        f->color_primaries = AVCOL_PRI_BT709;
        f->color_trc = AVCOL_TRC_BT709;
        f->colorspace = AVCOL_SPC_BT709;
        f->color_range = AVCOL_RANGE_MPEG;
        if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
        return f;
    }

    void give(FramePtr f) {
        if (!f) return;
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(f));
    }

private:
    const AVPixelFormat pix_;
    const int w_, h_;
    std::mutex mutex_;
    std::vector<FramePtr> free_;
};

// Turns premultiplied ARGB images into the encoder's format. One per thread: a converter
// works on one whole picture at a time, so the result never depends on timing (the
// library's own slice threads have been seen to give different pixels from run to run).
class FrameConverter {
public:
    QString open(int w, int h, AVPixelFormat pix) {
        w_ = w;
        h_ = h;
        // QImage's 32-bit pixels are 0xAARRGGBB words: B, G, R, A bytes on a little-endian
        // machine. Premultiplied colour read as straight colour is the frame over black,
        // which is what a movie without alpha shows.
        const AVPixelFormat src = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
        sws_.reset(sws_getContext(w, h, src, w, h, pix, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
        if (!sws_) return QStringLiteral("The frame converter cannot be made.");
        sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                                 1 << 16, 1 << 16);
        return {};
    }

    QString convert(const QImage& image, AVFrame* out) {
        if (!sws_) return QStringLiteral("The frame converter cannot be made.");
        if (image.width() != w_ || image.height() != h_ || image.format() != QImage::Format_ARGB32_Premultiplied)
            return QStringLiteral("A frame came out at the wrong size.");
        const std::uint8_t* src[4] = {image.constBits(), nullptr, nullptr, nullptr};
        const int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        if (sws_scale(sws_.get(), src, stride, 0, h_, out->data, out->linesize) != h_)
            return QStringLiteral("A frame could not be converted.");
        return {};
    }

private:
    int w_ = 0, h_ = 0;
    SwsPtr sws_;
};

// Encodes frames into a QuickTime movie of one video track.
class VideoWriter {
public:
    QString open(const QString& path, VideoCodec codec, int w, int h, int fps) {
        path_ = path;
        const AVCodec* encoder = avcodec_find_encoder_by_name(movieEncoderName(codec));
        if (!encoder) return *missingEncoder(codec);
        if (QString e = openOutput(out_, path); !e.isEmpty()) return e;
        stream_ = avformat_new_stream(out_.get(), nullptr);
        enc_.reset(avcodec_alloc_context3(encoder));
        packet_.reset(av_packet_alloc());
        if (!stream_ || !enc_ || !packet_) return QStringLiteral("Out of memory.");

        const AVPixelFormat pix = moviePixelFormat(codec);
        enc_->width = w;
        enc_->height = h;
        enc_->time_base = AVRational{1, fps};
        enc_->framerate = AVRational{fps, 1};
        enc_->sample_aspect_ratio = AVRational{1, 1};
        enc_->pix_fmt = pix;
        enc_->color_primaries = AVCOL_PRI_BT709;
        enc_->color_trc = AVCOL_TRC_BT709;
        enc_->colorspace = AVCOL_SPC_BT709;
        enc_->color_range = AVCOL_RANGE_MPEG;
        enc_->thread_count = 0; // the encoder picks its own threads
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* opts = nullptr;
        if (codec == VideoCodec::hevc) av_dict_set(&opts, "x265-params", "log-level=none", 0);
        if (codec == VideoCodec::prores) {
            av_dict_set(&opts, "profile", "hq", 0);
            enc_->flags |= AV_CODEC_FLAG_QSCALE;
            enc_->global_quality = FF_QP2LAMBDA * kProResQuantiser;
        }
        const int r = avcodec_open2(enc_.get(), encoder, &opts);
        av_dict_free(&opts);
        if (r < 0) return QStringLiteral("The %1 encoder cannot start: %2.").arg(QLatin1String(encoder->name), errorText(r));
        if (avcodec_parameters_from_context(stream_->codecpar, enc_.get()) < 0) return QStringLiteral("Out of memory.");
        if (codec == VideoCodec::hevc) stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        stream_->time_base = enc_->time_base;
        stream_->avg_frame_rate = enc_->framerate;
        if (QString e = writeHeader(out_.get(), movieTimescale(fps, 0), path); !e.isEmpty()) return e;

        stock_ = std::make_shared<FrameStock>(pix, w, h);
        if (QString e = converter_.open(w, h, pix); !e.isEmpty()) return e;
        ready_ = true;
        return {};
    }

    // The pictures this writer encodes from; converted ones go back through encode().
    std::shared_ptr<FrameStock> stock() const { return stock_; }

    // Converts and encodes frame `index` (shown at index / fps) on the calling thread.
    QString add(const QImage& image, std::int64_t index) {
        if (!ready_) return QStringLiteral("The movie is not open.");
        FramePtr frame = stock_->take();
        if (!frame) return QStringLiteral("Out of memory.");
        if (QString e = converter_.convert(image, frame.get()); !e.isEmpty()) {
            stock_->give(std::move(frame));
            return e;
        }
        return encode(std::move(frame), index);
    }

    // Encodes frame `index`, already converted into a picture of stock(), and gives the
    // picture back to the stock.
    QString encode(FramePtr frame, std::int64_t index) {
        if (!ready_) return QStringLiteral("The movie is not open.");
        frame->pts = index;
        const int r = avcodec_send_frame(enc_.get(), frame.get());
        stock_->give(std::move(frame));
        if (r < 0) return QStringLiteral("The encoder refused a frame: %1.").arg(errorText(r));
        return drain();
    }

    // Flushes the encoder and completes the file.
    QString finish() {
        if (!ready_) return QStringLiteral("The movie is not open.");
        ready_ = false;
        const int r = avcodec_send_frame(enc_.get(), nullptr);
        if (r < 0 && r != AVERROR_EOF) return QStringLiteral("The encoder cannot finish: %1.").arg(errorText(r));
        if (QString e = drain(); !e.isEmpty()) return e;
        const int t = av_write_trailer(out_.get());
        if (t < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(fileName(path_), errorText(t));
        const int c = avio_closep(&out_->pb);
        if (c < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(fileName(path_), errorText(c));
        return {};
    }

private:
    QString drain() {
        for (;;) {
            const int r = avcodec_receive_packet(enc_.get(), packet_.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return QStringLiteral("The encoder failed: %1.").arg(errorText(r));
            // One packet is one frame; its duration makes the last frame last too.
            packet_->duration = 1;
            av_packet_rescale_ts(packet_.get(), enc_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            const int w = av_write_frame(out_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (w < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(fileName(path_), errorText(w));
        }
    }

    QString path_;
    OutputPtr out_;
    AVStream* stream_ = nullptr;
    CodecPtr enc_;
    PacketPtr packet_;
    std::shared_ptr<FrameStock> stock_;
    FrameConverter converter_;
    bool ready_ = false; // open succeeded and finish has not run
};

// Where the sound goes in a movie: sample counts of the sound's own rate.
struct SoundPlacement {
    std::int64_t at = 0;    // first sample's place in the movie
    std::int64_t from = 0;  // first sample taken from the sound
    std::int64_t count = 0; // samples written; 0: no sound track
};

SoundPlacement placeSound(double offset, std::int64_t soundFrames, int rate, std::int64_t videoFrames, int fps) {
    SoundPlacement p;
    if (rate <= 0 || soundFrames <= 0) return p;
    if (!std::isfinite(offset)) offset = 0;
    const double at = std::max(offset, 0.0);
    const double from = std::max(-offset, 0.0);
    const double vDur = static_cast<double>(videoFrames) / fps;
    const double aDur = static_cast<double>(soundFrames) / rate;
    const double overlap = std::min(vDur - at, aDur - from);
    if (!(overlap > 0.001)) return p;
    p.at = saturatingRound<std::int64_t>(at * rate);
    p.from = saturatingRound<std::int64_t>(from * rate);
    // The movie's end in samples, exactly: frames x rate / fps, rounded down.
    const std::int64_t end = videoFrames * rate / fps;
    p.count = std::max<std::int64_t>(0, std::min(end - p.at, soundFrames - p.from));
    return p;
}

// Copies the video packets of a finished movie into a new movie and adds 16-bit PCM
// sound at its place. Works in steps so the event loop keeps turning.
class SoundMuxer {
public:
    QString open(const QString& silent, const QString& path, const DecodedSound& sound, double offset, std::int64_t videoFrames,
                 int fps) {
        path_ = path;
        QString error;
        in_ = openMovie(silent, error);
        if (!in_) return error;
        for (unsigned i = 0; i < in_->nb_streams; ++i) {
            if (in_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIn_ < 0) videoIn_ = static_cast<int>(i);
            else in_->streams[i]->discard = AVDISCARD_ALL;
        }
        if (videoIn_ < 0) return QStringLiteral("The rendered movie has no video track.");

        pcm_ = sound.playback;
        channels_ = sound.playbackChannels;
        rate_ = sound.sampleRate;
        const std::int64_t frames = pcm_ && channels_ > 0 ? static_cast<std::int64_t>(pcm_->size()) / channels_ : 0;
        place_ = placeSound(offset, frames, rate_, videoFrames, fps);

        QFile::remove(path);
        if (QString e = openOutput(out_, path); !e.isEmpty()) return e;
        AVStream* vin = in_->streams[videoIn_];
        videoOut_ = avformat_new_stream(out_.get(), nullptr);
        if (!videoOut_ || avcodec_parameters_copy(videoOut_->codecpar, vin->codecpar) < 0) return QStringLiteral("Out of memory.");
        videoOut_->time_base = vin->time_base;
        videoOut_->avg_frame_rate = vin->avg_frame_rate;
        if (place_.count > 0) {
            soundOut_ = avformat_new_stream(out_.get(), nullptr);
            if (!soundOut_) return QStringLiteral("Out of memory.");
            AVCodecParameters* par = soundOut_->codecpar;
            par->codec_type = AVMEDIA_TYPE_AUDIO;
            par->codec_id = AV_CODEC_ID_PCM_S16LE;
            par->format = AV_SAMPLE_FMT_S16;
            par->sample_rate = rate_;
            av_channel_layout_default(&par->ch_layout, channels_);
            par->bits_per_coded_sample = 16;
            par->block_align = 2 * channels_;
            par->bit_rate = static_cast<std::int64_t>(rate_) * 16 * channels_;
            soundOut_->time_base = AVRational{1, rate_};
        }
        if (QString e = writeHeader(out_.get(), movieTimescale(fps, place_.count > 0 ? rate_ : 0), path); !e.isEmpty()) return e;
        packet_.reset(av_packet_alloc());
        if (!packet_) return QStringLiteral("Out of memory.");
        return {};
    }

    // Copies packets for a short while; `finished` when everything is written.
    QString step(bool& finished) {
        finished = false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kCopyBudgetMs) {
            const int r = av_read_frame(in_.get(), packet_.get());
            if (r == AVERROR_EOF) {
                if (QString e = writeSoundUntil(INT64_MAX); !e.isEmpty()) return e;
                finished = true;
                return {};
            }
            if (r < 0) return QStringLiteral("Cannot read the rendered movie: %1.").arg(errorText(r));
            if (packet_->stream_index != videoIn_) {
                av_packet_unref(packet_.get());
                continue;
            }
            AVStream* vin = in_->streams[videoIn_];
            // Sound up to this frame's time goes first, so the two tracks interleave.
            const std::int64_t ts = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
            if (ts != AV_NOPTS_VALUE && place_.count > 0) {
                const std::int64_t upTo = av_rescale_q(ts, vin->time_base, AVRational{1, rate_});
                if (QString e = writeSoundUntil(upTo); !e.isEmpty()) {
                    av_packet_unref(packet_.get());
                    return e;
                }
            }
            av_packet_rescale_ts(packet_.get(), vin->time_base, videoOut_->time_base);
            packet_->stream_index = videoOut_->index;
            packet_->pos = -1;
            const int w = av_write_frame(out_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (w < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(fileName(path_), errorText(w));
        }
        return {};
    }

    QString finish() {
        const int t = av_write_trailer(out_.get());
        if (t < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(fileName(path_), errorText(t));
        const int c = avio_closep(&out_->pb);
        if (c < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(fileName(path_), errorText(c));
        return {};
    }

    // Closes both files without completing the new one.
    void close() {
        out_.reset();
        in_.reset();
    }

private:
    // Writes the sound chunks that start before movie sample `upTo`.
    QString writeSoundUntil(std::int64_t upTo) {
        if (!soundOut_) return {};
        while (written_ < place_.count && place_.at + written_ <= upTo) {
            const std::int64_t n = std::min(kSoundChunk, place_.count - written_);
            const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(channels_) * 2;
            PacketPtr chunk(av_packet_alloc());
            if (!chunk || av_new_packet(chunk.get(), static_cast<int>(bytes)) < 0) return QStringLiteral("Out of memory.");
            const std::int16_t* src = pcm_->data() + (place_.from + written_) * channels_;
            // 16-bit little-endian in the file.
            auto* dst = chunk->data;
            for (std::int64_t k = 0; k < n * channels_; ++k) qToLittleEndian<std::int16_t>(src[k], dst + 2 * k);
            chunk->pts = chunk->dts = place_.at + written_;
            chunk->duration = n;
            chunk->stream_index = soundOut_->index;
            av_packet_rescale_ts(chunk.get(), AVRational{1, rate_}, soundOut_->time_base);
            const int w = av_write_frame(out_.get(), chunk.get());
            if (w < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(fileName(path_), errorText(w));
            written_ += n;
        }
        return {};
    }

    QString path_;
    InputPtr in_;
    OutputPtr out_;
    int videoIn_ = -1;
    AVStream* videoOut_ = nullptr;
    AVStream* soundOut_ = nullptr;
    PacketPtr packet_;
    std::shared_ptr<const std::vector<std::int16_t>> pcm_;
    int channels_ = 0;
    int rate_ = 0;
    SoundPlacement place_;
    std::int64_t written_ = 0;
};

// Renders, converts and encodes a movie's frames off the main thread. The main thread
// hands over frame snapshots (immutable: the project at each frame's time); render
// threads each draw whole frames, one at a time, and convert them into the encoder's
// format; one encoder thread takes the converted frames strictly in order and writes
// them. Whole frames in parallel keep every core busy beside the encoder's own threads
// without the render threads waiting on each other, and a frame's pixels do not depend
// on which thread drew it, so the movie is the same as if every frame were rendered and
// encoded on the main thread. At most a few frames are in flight, so memory stays flat
// however long the movie.
class FramePipeline {
public:
    FramePipeline(std::unique_ptr<VideoWriter> writer, int w, int h, VideoCodec codec, int fps, int renderers)
        : writer_(std::move(writer)), stock_(writer_->stock()), w_(w), h_(h), pix_(moviePixelFormat(codec)), fps_(fps),
          renderers_(std::max(renderers, 1)), depth_(static_cast<std::size_t>(renderers_) + 2) {
        encoder_ = std::thread([this] { encodeLoop(); });
        for (int i = 0; i < renderers_; ++i) renderThreads_.emplace_back([this] { renderLoop(); });
    }

    // Stops after the frames being worked on and closes the movie as it is.
    ~FramePipeline() {
        {
            std::lock_guard lock(mutex_);
            abandon_ = true;
        }
        jobs_.notify_all();
        done_.notify_all();
        for (std::thread& t : renderThreads_) t.join();
        encoder_.join();
    }

    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Hands frame `index` over. False when the pipeline stayed full for `wait`, or it has
    // stopped (see error()); the frame then stays with the caller.
    bool offer(FrameData& frame, std::int64_t index, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        if (!room_.wait_for(lock, wait, [&] { return inFlight_ < depth_ || stopped_; }) || stopped_) return false;
        waiting_.push_back(Job{std::move(frame), index});
        ++inFlight_;
        lock.unlock();
        jobs_.notify_one();
        return true;
    }

    // After the frames handed over, flushes the encoder and completes the file.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            finishing_ = true;
        }
        done_.notify_all();
    }

    // True once the movie is complete or something has failed; waits up to `wait`.
    bool stopped(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return room_.wait_for(lock, wait, [&] { return stopped_; });
    }

    // The first failure, in frame order; empty while it works and after a completed movie.
    QString error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    struct Job {
        FrameData frame;
        std::int64_t index = 0;
    };
    // A frame ready for the encoder, or why it is not.
    struct Converted {
        FramePtr picture;
        QString error;
    };

    void renderLoop() {
        // Several render threads each keep to their own frame; a lone one shares its
        // loops out among the pool's workers instead.
        std::optional<InlineLoops> inlineLoops;
        if (renderers_ > 1) inlineLoops.emplace();
        FrameConverter converter;
        const QString broken = converter.open(w_, h_, pix_);
        QImage image;
        for (;;) {
            std::unique_lock lock(mutex_);
            jobs_.wait(lock, [&] { return abandon_ || stopped_ || !waiting_.empty(); });
            if (abandon_ || stopped_) return;
            Job job = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();

            Converted out;
            if (!renderExportFrame(job.frame, w_, h_, image)) {
                out.error = QStringLiteral("The frame at %1 s could not be rendered.").arg(static_cast<double>(job.index) / fps_);
            } else if (!broken.isEmpty()) {
                out.error = broken;
            } else if (!(out.picture = stock_->take())) {
                out.error = QStringLiteral("Out of memory.");
            } else if (QString e = converter.convert(image, out.picture.get()); !e.isEmpty()) {
                stock_->give(std::move(out.picture));
                out.error = e;
            }
            const std::int64_t index = job.index;
            job = Job{}; // the snapshot's curves go back to whoever shares them

            lock.lock();
            converted_.emplace(index, std::move(out));
            const bool next = index == nextToEncode_;
            lock.unlock();
            if (next) done_.notify_one();
        }
    }

    void encodeLoop() {
        QString e;
        bool last = false;
        for (;;) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] {
                return abandon_ || converted_.count(nextToEncode_) > 0 || (finishing_ && inFlight_ == 0);
            });
            if (abandon_) break;
            if (auto it = converted_.find(nextToEncode_); it != converted_.end()) {
                Converted item = std::move(it->second);
                converted_.erase(it);
                const std::int64_t index = nextToEncode_++;
                lock.unlock();
                e = item.error.isEmpty() ? writer_->encode(std::move(item.picture), index) : item.error;
                lock.lock();
                --inFlight_;
                room_.notify_all();
            } else {
                lock.unlock();
                e = writer_->finish();
                last = true;
                lock.lock();
            }
            if (!e.isEmpty() || last) {
                error_ = e;
                stopped_ = true;
                lock.unlock();
                room_.notify_all();
                jobs_.notify_all();
                break;
            }
        }
        // Closing the encoder waits for its own threads: done here, not on the main thread.
        writer_.reset();
    }

    std::unique_ptr<VideoWriter> writer_;
    std::shared_ptr<FrameStock> stock_;
    const int w_, h_;
    const AVPixelFormat pix_;
    const int fps_;
    const int renderers_;
    const std::size_t depth_; // frames handed over and not yet encoded, at most
    std::mutex mutex_;
    std::condition_variable jobs_; // for render threads: a frame to draw, or stop
    std::condition_variable done_; // for the encoder thread: the next frame converted, the end, or stop
    std::condition_variable room_; // for the main thread: room for a frame, or stopped
    std::deque<Job> waiting_;
    std::map<std::int64_t, Converted> converted_;
    std::int64_t nextToEncode_ = 0;
    std::size_t inFlight_ = 0;
    bool finishing_ = false;
    bool abandon_ = false;
    bool stopped_ = false;
    QString error_;
    std::thread encoder_;
    std::vector<std::thread> renderThreads_; // last: they start after everything they use exists
};

// Render threads of a movie export: every core but the one the encoder thread mostly
// waits on (the encoder's own threads share the cores with them), and at least two, so
// that a core the encoder leaves idle finds a frame to draw; as far as their working
// memory allows: each keeps about 32 bytes a pixel of pictures and look planes while it
// lives, so large movies render on fewer threads, a single one using the pool.
int exportRenderers(int w, int h) {
    constexpr double kBytesPerPixel = 32;
    constexpr double kBudget = 768.0 * 1024 * 1024;
    const double perThread = kBytesPerPixel * std::max(w, 1) * std::max(h, 1);
    const int byMemory = static_cast<int>(std::clamp(kBudget / perThread, 1.0, 64.0));
    return std::clamp(std::max(2, parallelThreads(0) - 1), 1, byMemory);
}

// How long one turn of the event loop waits for the pipeline before it lets other work run.
constexpr std::chrono::milliseconds kPipelineWait{3};

// One movie export, stepped by the event loop.
class ExportJob : public QObject {
public:
    ExportJob(ProjectModel& project, QString path, std::function<void()> done)
        : project_(&project), path_(std::move(path)), done_(std::move(done)) {}

    ~ExportJob() override {
        // Whatever happens, no temporary movie outlives its export.
        pipeline_.reset();
        muxer_.reset();
        if (!temp_.isEmpty()) QFile::remove(temp_);
    }

    void start() {
        project_->setIsExporting(true);
        project_->setExportProgress(0);
        project_->setExportError(std::nullopt);
        project_->setCancelExport(false);
        next(&ExportJob::begin);
    }

private:
    using Step = void (ExportJob::*)();

    void next(Step step) {
        QTimer::singleShot(0, this, [this, step] { (this->*step)(); });
    }

    bool cancelled() const { return !project_ || project_->cancelExport(); }

    void fail(const QString& text) {
        if (project_) project_->setExportError(text);
    }

    void begin() {
        if (!project_) return end();
        const PixelSize size = project_->exportSize();
        fps_ = std::max(1, project_->fps());
        codec_ = project_->exportCodec();
        w_ = size.w;
        h_ = size.h;
        const int limit = maxMovieSide(codec_);
        if (std::max(w_, h_) > limit) {
            fail(kFailed + tooBigDescription(limit));
            return end();
        }
        if (auto missing = missingEncoder(codec_)) {
            fail(kFailed + *missing);
            return end();
        }
        frames_ = std::max<std::int64_t>(1, saturatingRound<std::int64_t>(static_cast<double>(fps_) * project_->duration()));
        withSound_ = project_->audio() != nullptr;
        QString target = path_;
        if (withSound_) {
            const QString folder = Exporter::temporaryFolder();
            if (folder.isEmpty()) {
                fail(kFailed + QStringLiteral("The folder for temporary movies cannot be made."));
                return end();
            }
            temp_ = folder + QStringLiteral("/orvane-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                    QStringLiteral(".mov");
            target = temp_;
        } else {
            QFile::remove(path_);
        }
        auto writer = std::make_unique<VideoWriter>();
        if (QString e = writer->open(target, codec_, w_, h_, fps_); !e.isEmpty()) {
            writer.reset();
            fail(kFailed + e);
            return end();
        }
        pipeline_ = std::make_unique<FramePipeline>(std::move(writer), w_, h_, codec_, fps_, exportRenderers(w_, h_));
        next(&ExportJob::frame);
    }

    // Takes the snapshot of frame index_ (once) and hands it to the pipeline; when the
    // pipeline is full the snapshot waits for a later turn.
    void frame() {
        if (cancelled()) {
            // The movie is thrown away, so the encoder's queued frames are not finished.
            pipeline_.reset();
            if (!withSound_) QFile::remove(path_);
            return end();
        }
        if (QString e = pipeline_->error(); !e.isEmpty()) return pipelineFailed(e);
        if (!pending_) pending_ = FrameData::build(*project_, static_cast<double>(index_) / fps_, true);
        if (!pipeline_->offer(*pending_, index_, kPipelineWait)) {
            if (QString e = pipeline_->error(); !e.isEmpty()) return pipelineFailed(e);
            return next(&ExportJob::frame);
        }
        pending_.reset();
        ++index_;
        project_->setExportProgress(static_cast<double>(index_) / static_cast<double>(frames_));
        if (index_ < frames_) return next(&ExportJob::frame);
        pipeline_->finish();
        next(&ExportJob::finishVideo);
    }

    // Waits, a turn at a time, for the encoder to complete the movie.
    void finishVideo() {
        if (cancelled()) {
            pipeline_.reset();
            if (!withSound_) QFile::remove(path_);
            return end();
        }
        if (!pipeline_->stopped(kPipelineWait)) return next(&ExportJob::finishVideo);
        const QString e = pipeline_->error();
        pipeline_.reset();
        if (!e.isEmpty()) {
            fail(kFailed + e);
            return end();
        }
        if (!withSound_) return end();
        next(&ExportJob::openMux);
    }

    void pipelineFailed(const QString& e) {
        pipeline_.reset();
        fail(kFailed + e);
        end();
    }

    void openMux() {
        if (cancelled()) return end();
        const auto audio = project_->audio();
        if (!audio) {
            // The sound was taken away while the frames were written: the movie is silent.
            QFile::remove(path_);
            if (!QFile::copy(temp_, path_)) fail(kFailed + QStringLiteral("Cannot write \u201C%1\u201D.").arg(fileName(path_)));
            return end();
        }
        const AudioResult<DecodedSound> sound = decodeSoundFile(audio->path);
        if (!sound.ok()) return muxFailed(sound.error);
        muxer_ = std::make_unique<SoundMuxer>();
        if (QString e = muxer_->open(temp_, path_, sound.value, project_->audioOffset(), frames_, fps_); !e.isEmpty())
            return muxFailed(e);
        next(&ExportJob::mux);
    }

    void mux() {
        if (cancelled()) {
            muxer_.reset();
            QFile::remove(path_);
            return end();
        }
        bool finished = false;
        QString e = muxer_->step(finished);
        if (e.isEmpty() && finished) e = muxer_->finish();
        if (!e.isEmpty()) return muxFailed(e);
        if (!finished) return next(&ExportJob::mux);
        muxer_.reset();
        if (cancelled()) QFile::remove(path_);
        end();
    }

    void muxFailed(const QString& why) {
        if (muxer_) muxer_->close();
        muxer_.reset();
        QFile::remove(path_);
        QFile source(temp_);
        if (source.copy(path_)) {
            fail(kWithoutSound + why);
            if (cancelled()) QFile::remove(path_);
        } else {
            fail(kFailed + QStringLiteral("Cannot write \u201C%1\u201D: %2.").arg(fileName(path_), source.errorString()));
        }
        end();
    }

    void end() {
        if (!temp_.isEmpty()) QFile::remove(temp_);
        temp_.clear();
        if (project_) project_->setIsExporting(false);
        if (done_) done_();
        emit Exporter::shared().exportFinished(path_);
        deleteLater();
    }

    QPointer<ProjectModel> project_;
    QString path_;
    std::function<void()> done_;
    QString temp_;
    int fps_ = 1;
    int w_ = 0, h_ = 0;
    VideoCodec codec_ = VideoCodec::h264;
    std::int64_t frames_ = 1;
    std::int64_t index_ = 0;
    bool withSound_ = false;
    std::optional<FrameData> pending_; // not yet taken by the pipeline
    std::unique_ptr<FramePipeline> pipeline_;
    std::unique_ptr<SoundMuxer> muxer_;
};

} // namespace

struct MovieFrameWriter::Impl {
    VideoWriter writer;
};

MovieFrameWriter::MovieFrameWriter() : impl_(std::make_unique<Impl>()) {}
MovieFrameWriter::~MovieFrameWriter() = default;
QString MovieFrameWriter::open(const QString& path, VideoCodec codec, int width, int height, int fps) {
    if (std::min(width, height) < 2 || std::max(width, height) > maxMovieSide(codec) || fps < 1)
        return QStringLiteral("The movie size or frame rate is not usable.");
    return impl_->writer.open(path, codec, width, height, fps);
}
QString MovieFrameWriter::add(const QImage& frame, std::int64_t index) { return impl_->writer.add(frame, index); }
QString MovieFrameWriter::finish() { return impl_->writer.finish(); }

Exporter& Exporter::shared() {
    static Exporter* exporter = new Exporter; // lives for the whole process
    return *exporter;
}

std::optional<QByteArray> Exporter::snapshotPNG(ProjectModel& project) const { return orvane::snapshotPNG(project); }

void Exporter::exportVideo(ProjectModel& project, const QString& path, std::function<void()> done) {
    auto* job = new ExportJob(project, path, std::move(done));
    // Owned by the application, so quitting mid-export still removes the temporary movie.
    if (QCoreApplication* app = QCoreApplication::instance()) job->setParent(app);
    job->start();
}

void Exporter::exportVideoAndWait(ProjectModel& project, const QString& path) {
    QEventLoop loop;
    bool finished = false;
    exportVideo(project, path, [&] {
        finished = true;
        loop.quit();
    });
    if (!finished) loop.exec();
}

QString Exporter::temporaryFolder() {
    const QString dir = QDir::tempPath() + QStringLiteral("/orvane-movies-") + QString::number(::getuid());
    return media::makePrivateDir(dir) ? dir : QString();
}

} // namespace orvane
