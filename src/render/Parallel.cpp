#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

namespace orvane {

namespace {

thread_local bool tInWorker = false;

// Workers that have just finished a job look for the next one for a while before
// sleeping: a frame runs a dozen or more short parallel loops back to back, and waking
// sleeping threads through the kernel for each would cost more than some of the loops.
class Pool {
public:
    explicit Pool(int workers) {
        threads_.reserve(static_cast<std::size_t>(workers));
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    }
    // The pool lives for the whole process (it is never destroyed), so its threads
    // never outlive the objects they use.

    int size() const { return static_cast<int>(threads_.size()); }

    void run(int count, int helpers, const std::function<void(int)>& f) {
        std::unique_lock submit(submit_, std::try_to_lock);
        if (!submit.owns_lock()) {
            for (int i = 0; i < count; ++i) f(i);
            return;
        }
        fn_ = &f;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        // Publishes the job: a worker reads fn_ and count_ only after taking a slot.
        slots_.store(helpers, std::memory_order_release);
        generation_.fetch_add(1, std::memory_order_seq_cst);
        if (sleepers_.load(std::memory_order_seq_cst) > 0) {
            std::lock_guard lk(m_);
            wake_.notify_all();
        }
        for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count;) f(i);
        // Late workers stay out; those inside finish their items.
        slots_.store(kClosed, std::memory_order_seq_cst);
        for (int spins = 0; busy_.load(std::memory_order_acquire) != 0; ++spins) relax(spins);
        fn_ = nullptr;
    }

private:
    static constexpr int kClosed = -(1 << 30);
    static constexpr int kSpins = 400; // a few microseconds
    // How long a worker that has finished a loop looks for the next one before sleeping
    // (waking a sleeping thread can take longer than the work between a frame's loops).
    static constexpr std::chrono::microseconds kAwake{200};

    static void relax(int spins) {
        if (spins < kSpins) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }

    void work() {
        tInWorker = true;
        std::uint64_t seen = 0;
        for (;;) {
            // A while awake, then asleep until the next job.
            std::uint64_t g = generation_.load(std::memory_order_seq_cst);
            if (g == seen) {
                const auto until = std::chrono::steady_clock::now() + kAwake;
                for (int spins = 0; g == seen; ++spins) {
                    relax(0);
                    g = generation_.load(std::memory_order_seq_cst);
                    if (spins % 32 == 31 && std::chrono::steady_clock::now() >= until) break;
                }
            }
            if (g == seen) {
                std::unique_lock lk(m_);
                sleepers_.fetch_add(1, std::memory_order_seq_cst);
                wake_.wait(lk, [&] { return generation_.load(std::memory_order_seq_cst) != seen; });
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
                g = generation_.load(std::memory_order_seq_cst);
            }
            seen = g;
            // Counted busy before taking a slot, so that the submitter, once it has closed
            // the slots and sees no one busy, knows no one will touch the job again.
            busy_.fetch_add(1, std::memory_order_seq_cst);
            if (slots_.fetch_sub(1, std::memory_order_seq_cst) > 0) {
                const std::function<void(int)>* f = fn_;
                const int count = count_;
                for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count;) (*f)(i);
            }
            busy_.fetch_sub(1, std::memory_order_release);
        }
    }

    std::vector<std::thread> threads_;
    std::mutex submit_; // one job at a time
    std::mutex m_;      // for sleeping only
    std::condition_variable wake_;
    const std::function<void(int)>* fn_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};
    std::atomic<int> slots_{0};
    std::atomic<int> busy_{0};
    std::atomic<int> sleepers_{0};
    std::atomic<std::uint64_t> generation_{0};
};

// The processors this process may run on (its affinity mask where the system has one),
// so that a process confined to two cores does not crowd them with eight threads.
int cores() {
    static const int n = [] {
#if defined(__linux__)
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::clamp(CPU_COUNT(&set), 1, 64);
#endif
        return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
    }();
    return n;
}

Pool& pool() {
    static Pool* p = new Pool(cores() - 1);
    return *p;
}

} // namespace

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

LargeBuffer::~LargeBuffer() { std::free(data_); }

void* LargeBuffer::reserve(std::size_t bytes) {
    if (bytes <= size_ && data_) return data_;
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + kHugePage - 1) / kHugePage * kHugePage;
    if (rounded < bytes) return nullptr;
    data_ = std::aligned_alloc(kHugePage, rounded);
    if (!data_) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    ::madvise(data_, rounded, MADV_HUGEPAGE);
#endif
    size_ = rounded;
    return data_;
}

namespace {
std::atomic<bool> gWideVectors{true};
}

bool wideVectorsAllowed() { return gWideVectors.load(std::memory_order_relaxed); }
void allowWideVectors(bool allowed) { gWideVectors.store(allowed, std::memory_order_relaxed); }

InlineLoops::InlineLoops() : was_(tInWorker) { tInWorker = true; }
InlineLoops::~InlineLoops() { tInWorker = was_; }

int parallelThreads(int threads) { return std::clamp(threads > 0 ? threads : cores(), 1, 64); }

bool parallelLoopsInline(int threads) { return parallelThreads(threads) <= 1 || tInWorker || cores() <= 1; }

void parallelFor(int count, int threads, const std::function<void(int)>& f) {
    const int n = std::min(parallelThreads(threads), count);
    if (n <= 1 || parallelLoopsInline(threads)) {
        for (int i = 0; i < count; ++i) f(i);
        return;
    }
    Pool& p = pool();
    p.run(count, std::min(n - 1, p.size()), f);
}

} // namespace orvane
