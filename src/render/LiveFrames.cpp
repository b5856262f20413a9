#include "LiveFrames.h"

#include "ExportFrame.h"

#include <QMetaObject>

#include <system_error>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace orvane {

LiveFrames::LiveFrames(std::function<Inputs()> inputs, Back back, QObject* parent, Draw draw)
    : QObject(parent), inputs_(std::move(inputs)), back_(std::move(back)), draw_(std::move(draw)) {}

LiveFrames::~LiveFrames() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
        next_.reset();
        if (stop_) stop_->store(true);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool LiveFrames::drawLiveFrame(Inputs& in, QImage& image, const std::atomic<bool>& stop) {
    if (!in.frame || !in.frame->completeCurves(&stop)) return false;
    if (!renderExportFrame(*in.frame, in.pixels.width(), in.pixels.height(), image, &stop)) return false;
    // Set here, while nobody else holds the picture (setting it on a shared one copies it).
    image.setDevicePixelRatio(in.pixelRatio);
    return true;
}

void LiveFrames::inputsChanged(bool supersede) {
    if (!drawing_) {
        start();
        return;
    }
    if (!supersede) {
        due_ = true;
        return;
    }
    // The frame drawing is out of date: it stops at its next layer, and whatever it still
    // hands back is not the newest frame asked for, so it is dropped (see take()).
    stop_->store(true);
    start();
}

void LiveFrames::start() {
    due_ = false;
    Job job{inputs_(), std::make_shared<std::atomic<bool>>(false), ++serial_};
    ++started_;
    if (!job.inputs.frame) {
        // Nothing to draw: no picture, at once.
        drawing_ = false;
        stop_.reset();
        show(QImage(), false);
        return;
    }
    stop_ = job.stop;
    drawing_ = true;
    {
        const std::lock_guard lock(mutex_);
        next_ = std::move(job); // a frame waiting and not yet begun is superseded
    }
    wake_.notify_one();
    if (thread_.joinable()) return;
    try {
        thread_ = std::thread([this] { drawLoop(); });
    } catch (const std::system_error&) {
        // The system starts no thread: the frame is drawn here, as it would be without one.
        std::optional<Job> here;
        {
            const std::lock_guard lock(mutex_);
            here = std::exchange(next_, std::nullopt);
        }
        QImage image;
        const bool drawn = here && draw_(here->inputs, image, *here->stop);
        drawing_ = false;
        if (here && here->inputs.frame && back_) back_(*here->inputs.frame);
        show(std::move(image), drawn);
    }
}

void LiveFrames::drawLoop() {
#if defined(__linux__)
    // Named so that a profiler, a debugger or a test can tell it.
    pthread_setname_np(pthread_self(), "orvane canvas");
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || next_; });
        if (quit_) return;
        Job job = std::move(*next_);
        next_.reset();
        QImage image = std::exchange(spare_, QImage());
        lock.unlock();
        bool drawn = false;
        try {
            drawn = draw_(job.inputs, image, *job.stop);
        } catch (...) {
            image = QImage(); // out of memory: this frame is not shown, the next one may be
        }
        lock.lock();
        if (quit_) return;
        // The result passes under our own lock and the call carries nothing: the thread
        // sanitizer cannot see the locks of Qt's event queue. A frame that was told to stop
        // comes back too, without its picture, for the curves it worked out.
        Result result{QImage(), std::move(job.inputs.frame), job.serial, drawn, job.stop->load()};
        if (result.stopped) {
            if (spare_.isNull()) spare_ = std::move(image);
        } else {
            result.image = std::move(image);
        }
        results_.push_back(std::move(result));
        QMetaObject::invokeMethod(this, "take", Qt::QueuedConnection);
    }
}

void LiveFrames::take() {
    std::vector<Result> results;
    {
        const std::lock_guard lock(mutex_);
        results.swap(results_);
    }
    for (Result& result : results) {
        if (result.frame && back_) back_(*result.frame);
        result.frame.reset();
        if (result.stopped || !drawing_ || result.serial != serial_) {
            // Told to stop, or finished just as a newer frame was asked for: never shown.
            const std::lock_guard lock(mutex_);
            if (spare_.isNull()) spare_ = std::move(result.image);
            continue;
        }
        drawing_ = false;
        stop_.reset();
        show(std::move(result.image), result.drawn);
        if (due_) start();
    }
}

void LiveFrames::show(QImage image, bool drawn) {
    QImage old = std::exchange(image_, drawn ? std::move(image) : QImage());
    {
        // The picture shown until now is drawn into again once nobody holds it.
        const std::lock_guard lock(mutex_);
        if (spare_.isNull()) spare_ = std::move(old);
    }
    ++shown_;
    emit shown();
}

} // namespace orvane
