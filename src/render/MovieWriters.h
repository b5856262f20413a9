#pragma once
// The movie export's FFmpeg writers: the pictures in the encoder's format and their
// conversion from premultiplied ARGB, the video writer (QuickTime, the codec's settings,
// every packet with its duration) and the sound muxer that copies a silent movie's
// packets and adds the sound at its place. Internal to the export.

#include "model/CanvasPresets.h"
#include "sound/Audio.h"
#include "sound/MediaFiles.h"
#include "sound/MovieSound.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane::movie {

using namespace media;

// The movie header's time unit: a multiple of the frame rate (and of the sound's rate
// when there is sound), so the movie's length and the sound's start are exact in it.
int movieTimescale(int fps, int soundRate);

struct OutputCloser {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

// Creates the QuickTime output context and opens the file (file protocol only); a
// failure's text calls the movie `shown`.
QString openOutput(OutputPtr& out, const QString& path, const QString& shown);

// Writes the movie header with this time unit.
QString writeHeader(AVFormatContext* out, int timescale, const QString& shown);

// The encoder's picture format for a codec.
AVPixelFormat moviePixelFormat(VideoCodec codec);

// Pictures in the encoder's format, handed out for converting into and taken back once
// sent. A picture the encoder still holds (it keeps references to frames it has not
// finished) stays in stock until it lets go, so nothing is ever copied or written while
// in use; new pictures are made only while all the stocked ones are held. Shared by the
// threads of an export.
class FrameStock {
public:
    FrameStock(AVPixelFormat pix, int w, int h) : pix_(pix), w_(w), h_(h) {}

    // A picture nobody else holds; null when the memory cannot be had.
    FramePtr take();

    void give(FramePtr f);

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
    QString open(int w, int h, AVPixelFormat pix);

    QString convert(const QImage& image, AVFrame* out);

private:
    int w_ = 0, h_ = 0;
    SwsPtr sws_;
};

// Encodes frames into a QuickTime movie of one video track.
class VideoWriter {
public:
    // Messages name the movie by the file name of `shownAs` (of `path` when empty): an
    // export writes a partial file beside the movie the user chose.
    QString open(const QString& path, VideoCodec codec, int w, int h, int fps, const QString& shownAs = {});

    // The pictures this writer encodes from; converted ones go back through encode().
    std::shared_ptr<FrameStock> stock() const { return stock_; }

    // Converts and encodes frame `index` (shown at index / fps) on the calling thread.
    QString add(const QImage& image, std::int64_t index);

    // Encodes frame `index`, already converted into a picture of stock(), and gives the
    // picture back to the stock.
    QString encode(FramePtr frame, std::int64_t index);

    // Flushes the encoder and completes the file.
    QString finish();

private:
    QString drain();

    QString shown_; // the movie's name in messages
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

// Where the sound goes for a sound of soundFrames at `rate` starting at `offset` seconds in
// a movie of videoFrames at fps.
SoundPlacement placeSound(double offset, std::int64_t soundFrames, int rate, std::int64_t videoFrames, int fps);

// Copies the video packets of a finished movie into a new movie and adds the sound at its
// place, as PCM of the sound's own rate and depth. Works in steps so the event loop keeps
// turning.
class SoundMuxer {
public:
    QString open(const QString& silent, const QString& path, MovieSound sound, double offset, std::int64_t videoFrames, int fps,
                 const QString& shownAs = {});

    // Copies packets for a short while; `finished` when everything is written.
    QString step(bool& finished);

    QString finish();

    // Closes both files without completing the new one.
    void close();

private:
    // Writes the sound chunks that start before movie sample `upTo`.
    QString writeSoundUntil(std::int64_t upTo);

    QString shown_; // the movie's name in messages
    InputPtr in_;
    OutputPtr out_;
    int videoIn_ = -1;
    AVStream* videoOut_ = nullptr;
    AVStream* soundOut_ = nullptr;
    PacketPtr packet_;
    MovieSound sound_;
    int frameBytes_ = 0; // of one sample frame of the sound
    int rate_ = 0;
    SoundPlacement place_;
    std::int64_t written_ = 0;
};

} // namespace orvane::movie
