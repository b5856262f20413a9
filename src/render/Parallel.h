#pragma once
// A small pool of worker threads shared by the drawing and compositing code, so that a
// frame's many short parallel loops do not each start and join their own threads; with
// the large buffers and the choice of vector units that code shares.

#include <cstddef>
#include <functional>

namespace orvane {

// Calls f(i) once for every i in [0, count), on the calling thread and up to
// `threads` - 1 pooled workers (threads 0: one per core). Returns when every call has
// finished. Which thread runs which index varies from run to run, so f must make its
// result depend on the index only. Called from inside a pooled job, or while another
// thread's job runs, the loop simply runs on the calling thread. Indices are handed to
// whichever thread comes for the next one, and the call waits only for those already
// started: a worker the system has paused holds it up only while it runs an index. When
// f throws, the indices not yet started are not run, and the call throws the first
// exception once those started have finished.
void parallelFor(int count, int threads, const std::function<void(int)>& f);

// Gives Qt's global thread pool a single thread. Qt splits some large picture operations
// (format conversions, smooth scaling) into bands of rows, one per pool thread, and waits
// for the last band. A frame is already drawn on every core by the pool above, so those
// threads only compete with it, and on a busy machine the window's thread waits for
// whichever band's thread the system paused. The bands give the same pixels on any
// number of threads. Call once, before the first picture is drawn.
void keepQtImageWorkOnOneThread();

// Large buffers for pictures and their working copies: aligned for huge pages and backed
// by them where the system allows, which saves most of the cost of first touching
// megabytes of fresh memory and of walking their page tables. Contents are unspecified.
class LargeBuffer {
public:
    LargeBuffer() = default;
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // At least `bytes` bytes, reallocated (contents lost) when it has fewer; null when
    // the memory cannot be had.
    void* reserve(std::size_t bytes);

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// While one lives, parallelFor on this thread runs its loops on this thread alone. For
// threads that each work on a whole picture of their own (several frames of a movie at
// once): they gain nothing from splitting their loops, and would only wait on each
// other for the pool.
class InlineLoops {
public:
    InlineLoops();
    ~InlineLoops();
    InlineLoops(const InlineLoops&) = delete;
    InlineLoops& operator=(const InlineLoops&) = delete;

private:
    bool was_;
};

// True when parallelFor called on this thread with `threads` would run every index on
// this thread itself.
bool parallelLoopsInline(int threads);

// Whether drawing may take its paths for the wider vector units (AVX2, AVX-512) where the
// processor has them. Those paths give the same pixels as the narrower ones; turning
// them off lets a test check that on a machine that has them. On by default.
bool wideVectorsAllowed();
void allowWideVectors(bool allowed);

// The number of threads parallelFor uses for `threads` (0: one per core), at least 1.
int parallelThreads(int threads);

} // namespace orvane

// Builds a function once for each of the listed processors (and "default"), the loader
// picking one for the machine; every build gives the same results. Under
// ThreadSanitizer the function is built once, plainly: the loader runs the picker before
// the sanitizer's runtime is set up, and the instrumented picker would crash there.
#if defined(__SANITIZE_THREAD__)
#define ORVANE_CLONES(...)
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVANE_CLONES(...)
#endif
#endif
#ifndef ORVANE_CLONES
#define ORVANE_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif
