/*
 * Movies are built in two stages: images are encoded into a silent QuickTime movie, then its
 * packets can be copied unchanged into a second movie together with PCM sound. VideoWriter takes a
 * picture from FrameStock, fills it through FrameConverter, sends it to the encoder and drains the
 * finished packets into the file. SoundMuxer reads such a movie back and writes sound chunks
 * between the video packets. Both need the same order of calls: open, then the repeated work (add
 * or encode, or step until it reports finished), then finish. The QString results are error texts,
 * empty on success, and MovieFrameWriter is a size-checked front for VideoWriter.
 */
#include "MovieWriters.h"

#include "Exporter.h"
#include "model/Numeric.h"
#include "model/ShownText.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <QFileInfo>
#include <QSysInfo>
#include <QtEndian>

#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>

namespace orvane {

// MovieFrameWriter::open enforces this limit, and tooBigDescription tells the codec from its
// value, so a change here has to be matched there.
int maxMovieSide(VideoCodec codec) { return codec == VideoCodec::h264 ? 4096 : 8192; }

// These are the names FFmpeg registers its encoders under. missingEncoder and VideoWriter::open
// both look encoders up through this function, so the check and the actual use agree.
const char* movieEncoderName(VideoCodec codec) {
    switch (codec) {
    case VideoCodec::h264: return "libx264";
    case VideoCodec::hevc: return "libx265";
    case VideoCodec::prores: return "prores_ks";
    }
    return "libx264";
}

// No value means the encoder is present. VideoWriter::open dereferences the result without testing
// it, which holds because it calls this only after its own lookup of the same name has failed.
std::optional<QString> missingEncoder(VideoCodec codec) {
    const char* name = movieEncoderName(codec);
    if (avcodec_find_encoder_by_name(name) != nullptr) return std::nullopt;
    return QStringLiteral("The FFmpeg libraries of this system have no %1 encoder.").arg(QLatin1String(name));
}

// The limit stands in for the codec: 8192 gives the general text, while 4096 gives the H.264 text
// that suggests another codec. An H.264 limit above 4096 would select the wrong message.
QString tooBigDescription(int limit) {
    if (limit > 4096)
        return QStringLiteral("Movies can be at most %1 pixels on a side. Pick a smaller Scale in the Export menu, or a smaller canvas.")
            .arg(limit);
    return QStringLiteral("H.264 movies can be at most %1 pixels on a side. Pick HEVC or ProRes in the Export menu, or a smaller size.")
        .arg(limit);
}

namespace movie {

namespace {

// ProRes at a fixed quantiser: the encoder's own rate control searches every slice and is
// several times slower. 4 keeps ProRes 422 HQ's quality.
constexpr int kProResQuantiser = 4;
// Sound is written in packets of this many sample frames.
constexpr std::int64_t kSoundChunk = 4096;
// Time one turn of the loop may spend copying packets into the movie with sound.
constexpr qint64 kCopyBudgetMs = 15;

// The stored sound's codec at a depth: little-endian PCM, signed or float.
struct PcmCodec {
    AVCodecID id;
    AVSampleFormat format;
};
// FFmpeg has no 24-bit sample format, so int24 is declared as 32-bit samples while its codec id
// says that three bytes are stored. SoundMuxer::open therefore also sets the bit counts from the
// depth.
PcmCodec pcmCodec(PcmDepth depth) {
    switch (depth) {
    case PcmDepth::int16: return {AV_CODEC_ID_PCM_S16LE, AV_SAMPLE_FMT_S16};
    case PcmDepth::int24: return {AV_CODEC_ID_PCM_S24LE, AV_SAMPLE_FMT_S32};
    case PcmDepth::int32: return {AV_CODEC_ID_PCM_S32LE, AV_SAMPLE_FMT_S32};
    case PcmDepth::float32: return {AV_CODEC_ID_PCM_F32LE, AV_SAMPLE_FMT_FLT};
    case PcmDepth::float64: return {AV_CODEC_ID_PCM_F64LE, AV_SAMPLE_FMT_DBL};
    }
    return {AV_CODEC_ID_PCM_S16LE, AV_SAMPLE_FMT_S16};
}

} // namespace

// The movie header's time unit: a multiple of the frame rate (and of the sound's rate
// when there is sound), so the movie's length and the sound's start are exact in it.
int movieTimescale(int fps, int soundRate) {
    // Without sound, 1000 keeps the unit at a millisecond or finer: 30 fps gives lcm(30, 1000) =
    // 3000. With sound at 44100, 30 fps gives 44100 and 24 fps gives 88200, where a frame is 3675
    // units and a sample is 2.
    const long long other = soundRate > 0 ? soundRate : 1000;
    const long long l = std::lcm(static_cast<long long>(fps), other);
    if (l <= INT_MAX) return static_cast<int>(l);
    // The common multiple does not fit the int that is returned, so the sound's rate (or
    // milliseconds) wins and frame times may be rounded in the header.
    return soundRate > 0 ? soundRate : 1000;
}

// Creates the QuickTime output context and opens the file (file protocol only).
QString openOutput(OutputPtr& out, const QString& path, const QString& shown) {
    AVFormatContext* raw = nullptr;
    const int r = avformat_alloc_output_context2(&raw, nullptr, "mov", nullptr);
    if (r < 0 || raw == nullptr) return QStringLiteral("The movie writer cannot be made: %1.").arg(errorText(r));
    // Ownership passes to `out` at once, so the error return below frees the context. OutputCloser
    // tests pb because it is still null when the file could not be opened.
    out.reset(raw);
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const int o = avio_open2(&out->pb, fileURL(path).constData(), AVIO_FLAG_WRITE, nullptr, &opts);
    // avio_open2 leaves the options it did not use in the dictionary, so it has to be freed on
    // success and on failure alike.
    av_dict_free(&opts);
    if (o < 0) return QStringLiteral("Cannot create the movie file \u201C%1\u201D: %2.").arg(shown, errorText(o));
    return {};
}

// Call this once every stream has been added and its codec parameters are set, since the header
// describes them. The muxer may replace the streams' time bases here, which is why packets are
// rescaled to stream->time_base when they are written.
QString writeHeader(AVFormatContext* out, int timescale, const QString& shown) {
    AVDictionary* opts = nullptr;
    av_dict_set_int(&opts, "movie_timescale", timescale, 0);
    av_dict_set(&opts, "movflags", "+write_colr", 0);
    const int r = avformat_write_header(out, &opts);
    av_dict_free(&opts);
    if (r < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(shown, errorText(r));
    return {};
}

// The encoder's picture format for a codec.
AVPixelFormat moviePixelFormat(VideoCodec codec) {
    // The encoder context, the stock's pictures and the converter's output have to share this
    // format; VideoWriter::open passes one value to all three.
    return codec == VideoCodec::prores ? AV_PIX_FMT_YUV422P10LE : AV_PIX_FMT_YUV420P;
}

FramePtr FrameStock::take() {
    {
        std::lock_guard lock(mutex_);
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            // A frame is writable only when its buffers have a single reference, so a picture the
            // encoder still reads is passed over. Removing the chosen one under the lock keeps two
            // threads from getting the same picture. Its old pixels are still in it, and the
            // conversion overwrites them.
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
    // The format and size must be set before this call, as the buffer's layout is worked out from
    // them. The allocation runs outside the lock, so other threads can use the stock meanwhile.
    if (av_frame_get_buffer(f.get(), 0) < 0) return nullptr;
    return f;
}

// A picture may come back while the encoder still refers to it; take() does the check. The stock
// does not shrink, so it grows to the largest number of pictures in use at one time.
void FrameStock::give(FramePtr f) {
    if (!f) return;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(f));
}

QString FrameConverter::open(int w, int h, AVPixelFormat pix) {
    w_ = w;
    h_ = h;
    // QImage's 32-bit pixels are 0xAARRGGBB words: B, G, R, A bytes on a little-endian
    // machine. Premultiplied colour read as straight colour is the frame over black,
    // which is what a movie without alpha shows.
    const AVPixelFormat src = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    // Source and target have the same size, so the filter matters for the reduced chroma
    // resolution and not for scaling the picture.
    sws_.reset(sws_getContext(w, h, src, w, h, pix, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    if (!sws_) return QStringLiteral("The frame converter cannot be made.");
    // The 1 marks the source as full range and the 0 marks the output as limited range, matching
    // the BT.709 and MPEG range tags on the frames and the encoder. Left at swscale's default
    // BT.601 matrix, the colours would disagree with those tags. The last three values are
    // brightness 0, and contrast and saturation 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    return {};
}

QString FrameConverter::convert(const QImage& image, AVFrame* out) {
    if (!sws_) return QStringLiteral("The frame converter cannot be made.");
    // swscale trusts the sizes given to open(), so a smaller image would be read past its end and
    // another pixel format would give wrong colours.
    if (image.width() != w_ || image.height() != h_ || image.format() != QImage::Format_ARGB32_Premultiplied)
        return QStringLiteral("A frame came out at the wrong size.");
    const std::uint8_t* src[4] = {image.constBits(), nullptr, nullptr, nullptr};
    const int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // sws_scale returns the number of rows it produced; anything but the full height means an
    // incomplete picture.
    if (sws_scale(sws_.get(), src, stride, 0, h_, out->data, out->linesize) != h_)
        return QStringLiteral("A frame could not be converted.");
    return {};
}

// The order of steps matters: the encoder is opened before its parameters are copied to the
// stream, and the header is written after that because it stores them.
QString VideoWriter::open(const QString& path, VideoCodec codec, int w, int h, int fps, const QString& shownAs) {
    shown_ = shownFileName(shownAs.isEmpty() ? path : shownAs);
    const AVCodec* encoder = avcodec_find_encoder_by_name(movieEncoderName(codec));
    if (!encoder) return *missingEncoder(codec);
    if (QString e = openOutput(out_, path, shown_); !e.isEmpty()) return e;
    stream_ = avformat_new_stream(out_.get(), nullptr);
    enc_.reset(avcodec_alloc_context3(encoder));
    packet_.reset(av_packet_alloc());
    if (!stream_ || !enc_ || !packet_) return QStringLiteral("Out of memory.");

    const AVPixelFormat pix = moviePixelFormat(codec);
    enc_->width = w;
    enc_->height = h;
    // One tick is one frame, so a frame's index serves directly as its timestamp: index 45 at 30
    // fps is shown at 1.5 s.
    enc_->time_base = AVRational{1, fps};
    enc_->framerate = AVRational{fps, 1};
    enc_->sample_aspect_ratio = AVRational{1, 1};
    enc_->pix_fmt = pix;
    enc_->color_primaries = AVCOL_PRI_BT709;
    enc_->color_trc = AVCOL_TRC_BT709;
    enc_->colorspace = AVCOL_SPC_BT709;
    enc_->color_range = AVCOL_RANGE_MPEG;
    enc_->thread_count = 0; // the encoder picks its own threads
    // QuickTime keeps the codec's parameter sets in the header instead of in the packets. The flag
    // has to be set before avcodec_open2, which produces them.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) enc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (codec == VideoCodec::hevc) av_dict_set(&opts, "x265-params", "log-level=none", 0);
    if (codec == VideoCodec::prores) {
        av_dict_set(&opts, "profile", "hq", 0);
        // This flag makes the encoder use global_quality as a fixed quantiser. The field is in
        // lambda units, hence the FF_QP2LAMBDA factor.
        enc_->flags |= AV_CODEC_FLAG_QSCALE;
        enc_->global_quality = FF_QP2LAMBDA * kProResQuantiser;
    }
    const int r = avcodec_open2(enc_.get(), encoder, &opts);
    av_dict_free(&opts);
    if (r < 0) return QStringLiteral("The %1 encoder cannot start: %2.").arg(QLatin1String(encoder->name), errorText(r));
    if (avcodec_parameters_from_context(stream_->codecpar, enc_.get()) < 0) return QStringLiteral("Out of memory.");
    // Apple's players expect HEVC under this tag. It has to follow
    // avcodec_parameters_from_context, which overwrites the stream's parameters.
    if (codec == VideoCodec::hevc) stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    stream_->time_base = enc_->time_base;
    stream_->avg_frame_rate = enc_->framerate;
    if (QString e = writeHeader(out_.get(), movieTimescale(fps, 0), shown_); !e.isEmpty()) return e;

    stock_ = std::make_shared<FrameStock>(pix, w, h);
    if (QString e = converter_.open(w, h, pix); !e.isEmpty()) return e;
    // Set last, so add, encode and finish refuse a writer whose open failed part of the way.
    ready_ = true;
    return {};
}

QString VideoWriter::add(const QImage& image, std::int64_t index) {
    if (!ready_) return QStringLiteral("The movie is not open.");
    FramePtr frame = stock_->take();
    if (!frame) return QStringLiteral("Out of memory.");
    if (QString e = converter_.convert(image, frame.get()); !e.isEmpty()) {
        // The picture goes back on failure too, so that it can be used again. On success, encode()
        // takes it over and returns it.
        stock_->give(std::move(frame));
        return e;
    }
    return encode(std::move(frame), index);
}

// The encoder and the output are used without a lock, so frames must arrive one call at a time and
// in rising index order, even when several threads do the converting.
QString VideoWriter::encode(FramePtr frame, std::int64_t index) {
    if (!ready_) return QStringLiteral("The movie is not open.");
    frame->pts = index;
    const int r = avcodec_send_frame(enc_.get(), frame.get());
    // The encoder took its own reference in avcodec_send_frame, so the picture can go back at
    // once, whether or not the frame was accepted.
    stock_->give(std::move(frame));
    if (r < 0) return QStringLiteral("The encoder refused a frame: %1.").arg(errorText(r));
    // Emptying the encoder after each frame keeps it ready to accept the next one.
    return drain();
}

QString VideoWriter::finish() {
    if (!ready_) return QStringLiteral("The movie is not open.");
    // Cleared before the work starts, so no frame can follow the flush and a failed finish cannot
    // be repeated.
    ready_ = false;
    // A null frame tells the encoder that no more input comes; the drain below then gets the
    // packets it was holding back.
    const int r = avcodec_send_frame(enc_.get(), nullptr);
    if (r < 0 && r != AVERROR_EOF) return QStringLiteral("The encoder cannot finish: %1.").arg(errorText(r));
    if (QString e = drain(); !e.isEmpty()) return e;
    const int t = av_write_trailer(out_.get());
    if (t < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(shown_, errorText(t));
    // Closing flushes the last buffered bytes, so a write error can first show here. It also nulls
    // pb, which keeps OutputCloser from closing the file again.
    const int c = avio_closep(&out_->pb);
    if (c < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(shown_, errorText(c));
    return {};
}

// One frame sent may yield no packet or several, as encoders hold frames back to reorder them.
// EAGAIN means that more input is needed and EOF that the flush is complete; both are normal ends.
QString VideoWriter::drain() {
    for (;;) {
        const int r = avcodec_receive_packet(enc_.get(), packet_.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
        if (r < 0) return QStringLiteral("The encoder failed: %1.").arg(errorText(r));
        // One packet is one frame; its duration makes the last frame last too.
        packet_->duration = 1;
        // Converts the timestamps and the duration from frames to the muxer's unit: with a stream
        // time base of 1/15360 at 30 fps, frame 2 becomes 1024 and a duration of 1 becomes 512.
        av_packet_rescale_ts(packet_.get(), enc_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        const int w = av_write_frame(out_.get(), packet_.get());
        // av_write_frame leaves the packet with the caller, so it is released here before the
        // error check.
        av_packet_unref(packet_.get());
        if (w < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(shown_, errorText(w));
    }
}

// A positive offset delays the sound and a negative one skips its beginning. With 96000 samples at
// 48000 and 60 frames at 30 fps, an offset of -0.5 gives at 0, from 24000 and count 72000; an
// offset of 0.5 gives at 24000, from 0 and count 72000.
SoundPlacement placeSound(double offset, std::int64_t soundFrames, int rate, std::int64_t videoFrames, int fps) {
    SoundPlacement p;
    if (rate <= 0 || soundFrames <= 0) return p;
    if (!std::isfinite(offset)) offset = 0;
    const double at = std::max(offset, 0.0);
    const double from = std::max(-offset, 0.0);
    const double vDur = static_cast<double>(videoFrames) / fps;
    const double aDur = static_cast<double>(soundFrames) / rate;
    const double overlap = std::min(vDur - at, aDur - from);
    // An overlap of a millisecond or less gives no sound track. The negated test also catches NaN,
    // for which a plain comparison would be false.
    if (!(overlap > 0.001)) return p;
    p.at = saturatingRound<std::int64_t>(at * rate);
    p.from = saturatingRound<std::int64_t>(from * rate);
    // The movie's end in samples, exactly: frames x rate / fps, rounded down.
    const std::int64_t end = videoFrames * rate / fps;
    // Takes the smaller of the room left in the movie and the samples left in the sound. The lower
    // bound of 0 covers `at` or `from` being rounded past an end.
    p.count = std::max<std::int64_t>(0, std::min(end - p.at, soundFrames - p.from));
    return p;
}

QString SoundMuxer::open(const QString& silent, const QString& path, MovieSound sound, double offset, std::int64_t videoFrames, int fps,
                         const QString& shownAs) {
    shown_ = shownFileName(shownAs.isEmpty() ? path : shownAs);
    QString error;
    in_ = openMovie(silent, error);
    if (!in_) return error;
    for (unsigned i = 0; i < in_->nb_streams; ++i) {
        // The first video stream is kept, and the demuxer is told to skip the others.
        if (in_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIn_ < 0) videoIn_ = static_cast<int>(i);
        else in_->streams[i]->discard = AVDISCARD_ALL;
    }
    if (videoIn_ < 0) return QStringLiteral("The rendered movie has no video track.");

    sound_ = std::move(sound);
    rate_ = sound_.sampleRate;
    frameBytes_ = sound_.channels * pcmBytes(sound_.depth);
    // Decided before the output is set up, because the count settles whether there is a sound
    // track and which timescale the header gets.
    place_ = placeSound(offset, sound_.frames(), rate_, videoFrames, fps);

    // `path` must not be the silent movie itself, which is already open for reading and is still
    // needed by step().
    QFile::remove(path);
    if (QString e = openOutput(out_, path, shown_); !e.isEmpty()) return e;
    AVStream* vin = in_->streams[videoIn_];
    videoOut_ = avformat_new_stream(out_.get(), nullptr);
    // Copying the parameters carries over the codec tag and the parameter sets, so the packets can
    // be written without encoding again.
    if (!videoOut_ || avcodec_parameters_copy(videoOut_->codecpar, vin->codecpar) < 0) return QStringLiteral("Out of memory.");
    videoOut_->time_base = vin->time_base;
    videoOut_->avg_frame_rate = vin->avg_frame_rate;
    if (place_.count > 0) {
        soundOut_ = avformat_new_stream(out_.get(), nullptr);
        if (!soundOut_) return QStringLiteral("Out of memory.");
        AVCodecParameters* par = soundOut_->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        const PcmCodec pcm = pcmCodec(sound_.depth);
        par->codec_id = pcm.id;
        par->format = pcm.format;
        par->sample_rate = rate_;
        av_channel_layout_default(&par->ch_layout, sound_.channels);
        par->bits_per_coded_sample = 8 * pcmBytes(sound_.depth);
        par->bits_per_raw_sample = par->bits_per_coded_sample;
        // For PCM a block is one sample frame: 16-bit stereo takes 4 bytes, which at 48000 gives a
        // bit rate of 1536000.
        par->block_align = frameBytes_;
        par->bit_rate = static_cast<std::int64_t>(rate_) * 8 * frameBytes_;
        soundOut_->time_base = AVRational{1, rate_};
    }
    if (QString e = writeHeader(out_.get(), movieTimescale(fps, place_.count > 0 ? rate_ : 0), shown_); !e.isEmpty())
        return e;
    packet_.reset(av_packet_alloc());
    if (!packet_) return QStringLiteral("Out of memory.");
    return {};
}

QString SoundMuxer::step(bool& finished) {
    finished = false;
    QElapsedTimer clock;
    clock.start();
    // The clock is read between packets, so a slow read or write can exceed the budget. When time
    // runs out, `finished` stays false and the next call goes on from the following packet.
    while (clock.elapsed() < kCopyBudgetMs) {
        const int r = av_read_frame(in_.get(), packet_.get());
        if (r == AVERROR_EOF) {
            // Writes the sound that remains after the last video packet's time; the largest
            // possible limit lets the count alone end it.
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
            // Converts the packet's time to samples from the movie's start: 1.5 s at 48000 is
            // 72000. Decode time is preferred because packets are stored in that order, while
            // display times can jump back and forth.
            const std::int64_t upTo = av_rescale_q(ts, vin->time_base, AVRational{1, rate_});
            if (QString e = writeSoundUntil(upTo); !e.isEmpty()) {
                av_packet_unref(packet_.get());
                return e;
            }
        }
        av_packet_rescale_ts(packet_.get(), vin->time_base, videoOut_->time_base);
        packet_->stream_index = videoOut_->index;
        // The byte position belonged to the old file and means nothing in the new one.
        packet_->pos = -1;
        // av_write_frame does not reorder packets between tracks, so the order of the calls here
        // is the order in the file.
        const int w = av_write_frame(out_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (w < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(shown_, errorText(w));
    }
    return {};
}

// Call this after step() has reported finished; a trailer written earlier would complete a movie
// that lacks its remaining packets. The input stays open until close() or destruction.
QString SoundMuxer::finish() {
    const int t = av_write_trailer(out_.get());
    if (t < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(shown_, errorText(t));
    const int c = avio_closep(&out_->pb);
    if (c < 0) return QStringLiteral("Cannot complete the movie \u201C%1\u201D: %2.").arg(shown_, errorText(c));
    return {};
}

// After a successful finish() the output file is already closed and pb is null, so this just frees
// the contexts.
void SoundMuxer::close() {
    out_.reset();
    in_.reset();
}

QString SoundMuxer::writeSoundUntil(std::int64_t upTo) {
    if (!soundOut_) return {};
    // written_ carries over between calls, so each continues where the last one stopped. With `at`
    // 24000 and upTo 26000, the chunk at 24000 is written and the next, at 28096, waits. A chunk
    // starting exactly at upTo is included, and chunks are written whole even when they run past
    // it.
    while (written_ < place_.count && place_.at + written_ <= upTo) {
        // The last chunk may be shorter: a count of 10000 is written as 4096, 4096 and 1808.
        const std::int64_t n = std::min(kSoundChunk, place_.count - written_);
        const std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(frameBytes_);
        PacketPtr chunk(av_packet_alloc());
        if (!chunk || av_new_packet(chunk.get(), static_cast<int>(bytes)) < 0) return QStringLiteral("Out of memory.");
        // The samples are already little-endian, as the file stores them.
        std::memcpy(chunk->data, sound_.pcm.data() + static_cast<std::size_t>(place_.from + written_) * static_cast<std::size_t>(frameBytes_),
                    bytes);
        // The place in the movie counts from `at`, whereas the copy above reads from `from`. PCM
        // is not reordered, so both timestamps are equal.
        chunk->pts = chunk->dts = place_.at + written_;
        chunk->duration = n;
        chunk->stream_index = soundOut_->index;
        av_packet_rescale_ts(chunk.get(), AVRational{1, rate_}, soundOut_->time_base);
        const int w = av_write_frame(out_.get(), chunk.get());
        if (w < 0) return QStringLiteral("Cannot write the movie \u201C%1\u201D: %2.").arg(shown_, errorText(w));
        // Advanced only after a successful write, so the count covers just what the muxer
        // accepted.
        written_ += n;
    }
    return {};
}

} // namespace movie

struct MovieFrameWriter::Impl {
    movie::VideoWriter writer;
};

MovieFrameWriter::MovieFrameWriter() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
MovieFrameWriter::~MovieFrameWriter() = default;
QString MovieFrameWriter::open(const QString& path, VideoCodec codec, int width, int height, int fps) {
    // These checks come before any file is created. A side of 5000 is refused for H.264 but passes
    // for HEVC and ProRes, and fps must be at least 1 because it is the denominator of the
    // encoder's time base.
    if (std::min(width, height) < 2 || std::max(width, height) > maxMovieSide(codec) || fps < 1)
        return QStringLiteral("The movie size or frame rate is not usable.");
    return impl_->writer.open(path, codec, width, height, fps);
}
QString MovieFrameWriter::add(const QImage& frame, std::int64_t index) { return impl_->writer.add(frame, index); }
QString MovieFrameWriter::finish() { return impl_->writer.finish(); }

} // namespace orvane
