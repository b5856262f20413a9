#pragma once
// The live canvas's frames, drawn beside the window. The window's thread takes what a
// frame is drawn from (a frame snapshot: immutable and shared, so the drawing never
// touches the live models) and one drawing thread of its own rasterises it, on the render
// pool, with the renderer the exports use; the finished picture comes back through the
// window's event loop. The window shows the newest finished frame and never waits for one.
//
// A snapshot may leave the curves the layers have not cached (FrameData::buildLeavingCurves):
// the drawing thread works them out, and they come back with the frame for the layers'
// caches, so the window's thread never computes a layer's geometry.
//
// Latest wins. An edit of what the picture shows supersedes a frame still drawing: that
// frame is told to stop, is never shown, and the new one starts as soon as the thread is
// free. While the clock plays only the playhead moves on: the frame drawing then finishes
// and is shown, and one frame of the newest inputs follows it, so playback shows frames
// as they finish and drops, rather than waits for, the ones in between.
//
// The drawing thread lives as long as this object (its working pictures and planes with
// it, as a render thread of an export keeps them from frame to frame); going, this tells a
// frame still drawing to stop and waits for the thread, which stops at the next layer.

#include "Frame.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvane {

class LiveFrames : public QObject {
    Q_OBJECT
public:
    // What one frame is drawn from. The snapshot is handed over whole: the window's thread
    // keeps nothing of it until it comes back with the picture.
    struct Inputs {
        std::shared_ptr<FrameData> frame; // none: there is nothing to draw (an empty size)
        QSize pixels;                     // the picture, in device pixels
        double pixelRatio = 1;            // the ratio of the screen it is shown on
    };
    // Draws `in` into `image` (reused when it suits); false with a null image when it
    // cannot. Called on the drawing thread; stops early, its picture unused, once `stop`
    // is set.
    using Draw = std::function<bool(Inputs& in, QImage& image, const std::atomic<bool>& stop)>;
    // Gets each snapshot back on the window's thread once its frame is done with (shown or
    // not), with the curves the drawing worked out.
    using Back = std::function<void(const FrameData& frame)>;

    // `inputs` is asked, on the window's thread, for what the next frame is drawn from,
    // when that frame can start.
    explicit LiveFrames(std::function<Inputs()> inputs, Back back = nullptr, QObject* parent = nullptr,
                        Draw draw = drawLiveFrame);
    ~LiveFrames() override;
    LiveFrames(const LiveFrames&) = delete;
    LiveFrames& operator=(const LiveFrames&) = delete;

    // What the picture is drawn from has changed. `supersede`: a frame still drawing is
    // out of date (given up, never shown) and a new one starts at once; otherwise (the
    // playing clock) the frame drawing is shown when it finishes and a new one follows it.
    void inputsChanged(bool supersede);

    // The newest finished frame (null before the first, and for an empty size), with the
    // screen's ratio it was asked at.
    const QImage& image() const { return image_; }
    // Whether the frame of the inputs last taken is shown and no newer one is due.
    bool current() const { return !drawing_ && !due_; }
    // Frames asked of the drawing thread (the inputs taken), and frames shown.
    int started() const { return started_; }
    int shownFrames() const { return shown_; }

    // The curves left out worked out, then the renderer of the exports at the inputs'
    // size, the picture carrying their ratio.
    static bool drawLiveFrame(Inputs& in, QImage& image, const std::atomic<bool>& stop);

signals:
    // A newer frame is shown (image() holds it).
    void shown();

private:
    struct Job {
        Inputs inputs;
        std::shared_ptr<std::atomic<bool>> stop;
        std::uint64_t serial = 0;
    };
    struct Result {
        QImage image;
        std::shared_ptr<FrameData> frame;
        std::uint64_t serial = 0;
        bool drawn = false;
        bool stopped = false;
    };

    // Takes the inputs now and hands them to the drawing thread.
    void start();
    void show(QImage image, bool drawn);
    Q_INVOKABLE void take();
    void drawLoop();

    std::function<Inputs()> inputs_;
    Back back_;
    Draw draw_;
    QImage image_;
    bool drawing_ = false; // a frame handed to the thread has not come back
    bool due_ = false;     // the inputs changed while it draws: a frame follows it
    std::uint64_t serial_ = 0;               // of the frame drawing (the newest started)
    std::shared_ptr<std::atomic<bool>> stop_; // of the frame drawing
    int started_ = 0;
    int shown_ = 0;

    // Shared with the drawing thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;      // to be drawn
    std::vector<Result> results_;  // drawn (or stopped), not yet taken
    QImage spare_;                 // pixels to draw into again
    bool quit_ = false;
    std::thread thread_; // started with the first frame
};

} // namespace orvane
