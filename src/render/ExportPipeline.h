#pragma once
// The movie export's pipeline: render threads draw and convert whole frames side by side
// while one encoder thread writes them in order. Internal to the export.

#include "Frame.h"
#include "MovieWriters.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvane::movie {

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
    ~FramePipeline();

    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Hands frame `index` over. False when the pipeline stayed full for `wait`, or it has
    // stopped (see error()); the frame then stays with the caller.
    bool offer(FrameData& frame, std::int64_t index, std::chrono::milliseconds wait);

    // After the frames handed over, flushes the encoder and completes the file.
    void finish();

    // True once the movie is complete or something has failed; waits up to `wait`.
    bool stopped(std::chrono::milliseconds wait);

    // The first failure, in frame order; empty while it works and after a completed movie.
    QString error();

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

    void renderLoop();

    void encodeLoop();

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
int exportRenderers(int w, int h);

} // namespace orvane::movie
