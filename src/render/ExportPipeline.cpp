/*
 * Carries frames from offer() through render threads to one encoding thread, which hands them to
 * the writer in index order however the renders finish. `mutex_` guards the queues, counters and
 * flags the threads share; rendering, converting and encoding run outside it. Indices must follow
 * on without a gap, since the encoder waits for exactly `nextToEncode_`, and finish() belongs
 * after the last offer. A failure travels with its frame and stops the pipeline when its turn
 * comes.
 */
#include "ExportPipeline.h"

#include "ExportFrame.h"
#include "Parallel.h"

#include <algorithm>

namespace orvane::movie {

FramePipeline::~FramePipeline() {
    {
        // Set under the lock, so a thread that has just found its wait condition false cannot miss
        // the notification and sleep through the joins.
        std::lock_guard lock(mutex_);
        abandon_ = true;
    }
    jobs_.notify_all();
    done_.notify_all();
    for (std::thread& t : renderThreads_) t.join();
    encoder_.join();
}

bool FramePipeline::offer(FrameData& frame, std::int64_t index, std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // On a timeout or a stop `frame` has not been moved from, so the caller still holds it and can
    // offer it again.
    if (!room_.wait_for(lock, wait, [&] { return inFlight_ < depth_ || stopped_; }) || stopped_) return false;
    waiting_.push_back(Job{std::move(frame), index});
    ++inFlight_;
    lock.unlock();
    jobs_.notify_one();
    return true;
}

void FramePipeline::finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    done_.notify_all();
}

bool FramePipeline::stopped(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return room_.wait_for(lock, wait, [&] { return stopped_; });
}

QString FramePipeline::error() {
    std::lock_guard lock(mutex_);
    return error_;
}

void FramePipeline::renderLoop() {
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
        // Only the frame the encoder is waiting for wakes it. If 5 is ready before 4, it stays in
        // `converted_`; 4 wakes the encoder, which then finds 5 without sleeping.
        const bool next = index == nextToEncode_;
        lock.unlock();
        if (next) done_.notify_one();
    }
}

void FramePipeline::encodeLoop() {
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
            // A place is freed after encoding, not after rendering, so `depth_` also bounds the
            // converted pictures waiting for their turn.
            --inFlight_;
            room_.notify_all();
        } else {
            lock.unlock();
            e = writer_->finish();
            last = true;
            lock.lock();
        }
        if (!e.isEmpty() || last) {
            // Success stops the pipeline too, with `error_` empty, so error() tells the outcome
            // only once stopped() has returned true.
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

int exportRenderers(int w, int h) {
    constexpr double kBytesPerPixel = 32;
    constexpr double kBudget = 768.0 * 1024 * 1024;
    const double perThread = kBytesPerPixel * std::max(w, 1) * std::max(h, 1);
    // At 3840 x 2160 a thread counts for about 265 million bytes, so 3 fit the budget, even where
    // parallelThreads(0) is 8 and would allow 7. The lower clamp keeps one renderer for frames
    // above the budget.
    const int byMemory = static_cast<int>(std::clamp(kBudget / perThread, 1.0, 64.0));
    return std::clamp(std::max(2, parallelThreads(0) - 1), 1, byMemory);
}

} // namespace orvane::movie
