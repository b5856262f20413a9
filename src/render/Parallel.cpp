#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <cstdlib>
#include <vector>

#include <QThreadPool>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace orvane {

namespace {

thread_local bool tInWorker = false;

using Clock = std::chrono::steady_clock;

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Sleeping on a 32-bit word until it no longer holds `value` (or spuriously), and waking
// up to `n` threads that sleep on it.
void sleepWhile(std::atomic<std::uint32_t>& word, std::uint32_t value) {
#if defined(__linux__)
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
#else
    word.wait(value, std::memory_order_seq_cst);
#endif
}

void wake(std::atomic<std::uint32_t>& word, int n) {
#if defined(__linux__)
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
#else
    (void)n;
    word.notify_all();
#endif
}

// Whether other programs have lately kept tasks waiting for a processor: the share of
// the last ten seconds in which some task waited (the system's processor pressure) is
// 10 % or more. Looked at no more than four times a second, by whichever thread asks
// first; false where the system does not say.
bool machineBusy() {
#if defined(__linux__)
    static std::atomic<std::int64_t> nextLook{0};
    static std::atomic<bool> busy{false};
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    std::int64_t next = nextLook.load(std::memory_order_relaxed);
    if (now >= next && nextLook.compare_exchange_strong(next, now + 250, std::memory_order_relaxed)) {
        double share = 0;
        if (const int fd = ::open("/proc/pressure/cpu", O_RDONLY | O_CLOEXEC); fd >= 0) {
            char text[256];
            const ssize_t n = ::read(fd, text, sizeof text);
            ::close(fd);
            constexpr std::string_view kSome = "some avg10=";
            const std::string_view read(text, n > 0 ? static_cast<std::size_t>(n) : 0);
            if (const std::size_t at = read.find(kSome); at != std::string_view::npos)
                std::from_chars(read.data() + at + kSome.size(), read.data() + read.size(), share);
        }
        busy.store(share >= 10, std::memory_order_relaxed);
    }
    return busy.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// How long a thread that is about to wait spins first. Spinning saves the time the
// system takes to wake a sleeping thread and give it a processor again, which can be
// longer than the work between a frame's loops; but it pays only while the next loop
// comes soon, and spinning long pays only while the thread has a processor to itself.
// On a quiet machine a thread spins for up to 200 microseconds when one of its last few
// waits ended within that. On a busy one (other programs kept tasks waiting for a
// processor lately, or the system took this thread's processor from it in the last
// 100 ms) a spin takes time from the programs that wanted the processor and counts
// against this thread when its work comes, so it spins only for loops that follow each
// other at once: for up to 20 microseconds, when at least four of its last eight waits
// ended within that.
// A loop's caller keeps the quiet machine's rule on a busy one too: a caller that sleeps
// there waits, once its loop is done, for the system to give it a processor back, often
// far longer than the loop it waited on, and the frame waits with it; one thread spinning
// while the workers sleep costs the other programs little.
class Pacing {
public:
    static constexpr std::chrono::microseconds kWindow{200};
    static constexpr std::chrono::microseconds kBusyWindow{20};

    explicit Pacing(bool caller) : caller_(caller) {}

    // The longest this thread should spin now (zero: sleep at once).
    std::chrono::microseconds window() {
        if (caller_) return calmWindow();
        const Clock::time_point now = Clock::now();
        if (preemptedSinceLastLook()) calmFrom_ = now + kBackOff;
        if (now < calmFrom_ || machineBusy())
            return std::popcount(shortBusy_) >= 4 ? kBusyWindow : std::chrono::microseconds{0};
        return calmWindow();
    }
    // How long the wait that window() preceded lasted.
    void waited(Clock::duration d) {
        shortCalm_ = static_cast<std::uint8_t>(shortCalm_ << 1 | (d <= kWindow ? 1u : 0u));
        shortBusy_ = static_cast<std::uint8_t>(shortBusy_ << 1 | (d <= kBusyWindow ? 1u : 0u));
    }

private:
    std::chrono::microseconds calmWindow() const {
        return (shortCalm_ & 0xFu) != 0 ? kWindow : std::chrono::microseconds{0};
    }

    // After being made to give up its processor a thread counts the machine as busy for
    // this long (and one look a loop at its switches is cheap).
    static constexpr std::chrono::milliseconds kBackOff{100};

    bool preemptedSinceLastLook() {
#if defined(__linux__) && defined(RUSAGE_THREAD)
        rusage usage{};
        if (::getrusage(RUSAGE_THREAD, &usage) != 0) return false;
        const bool switched = usage.ru_nivcsw != switches_;
        switches_ = usage.ru_nivcsw;
        return switched;
#else
        return false;
#endif
    }

    bool caller_;
    long switches_ = 0;
    Clock::time_point calmFrom_{};
    // Whether each of the last eight waits ended within the window, the newest lowest.
    std::uint8_t shortCalm_ = 1, shortBusy_ = 0xFF;
};

// Spins until `done` says so, at most `window` (checking the clock now and then).
template <class Done>
bool spinUntil(std::chrono::microseconds window, Done done) {
    if (window.count() <= 0) return false;
    const Clock::time_point until = Clock::now() + window;
    for (int spins = 1;; ++spins) {
        if (done()) return true;
        cpuRelax();
        if (spins % 64 == 0 && Clock::now() >= until) return false;
    }
}

// A loop's items are claimed one at a time from one word that also names the loop and
// holds the seats left for workers, so a worker that wakes late, or was paused by the
// system between its look at the word and its claim, can never take an item of another
// loop (unless paused for four billion loops): its claim fails and it looks again. The
// caller waits for its loop's items to be finished, never for workers that have not
// claimed one: a worker the system has paused holds up a loop only while it holds an
// item, and every other item goes to whoever comes for it (the calling thread does all
// of them when no worker comes at all). Waiting threads spin for a while when that pays
// (see Pacing) and otherwise sleep until they are woken. An item that throws ends the
// loop: the items no one has claimed yet are dropped, and the caller, once the claimed
// ones are finished, throws the first exception.
class Pool {
public:
    // Items a loop may have (larger loops are run as several).
    static constexpr int kMaxItems = (1 << 24) - 1;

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
        // A loop that the items start on this thread runs on it alone (it must not come
        // back here for the lock this thread holds).
        const InlineLoops nested;
        for (int base = 0; base < count; base += kMaxItems) {
            const int n = std::min(count - base, kMaxItems);
            if (base == 0 && n == count) {
                runLoop(n, helpers, f);
            } else {
                const std::function<void(int)> part = [&](int i) { f(base + i); };
                runLoop(n, helpers, part);
            }
        }
    }

private:
    // work_: the loop's serial number, the seats left for workers, the items left. The
    // items are handed out from the last: item count_ - left.
    static constexpr int kSeatShift = 24;
    static constexpr int kSerialShift = 32;
    static constexpr std::uint64_t kItemsMask = (std::uint64_t(1) << kSeatShift) - 1;
    static constexpr std::uint64_t kOneSeat = std::uint64_t(1) << kSeatShift;
    static constexpr int kMaxSeats = 255;

    static int itemsLeft(std::uint64_t w) { return static_cast<int>(w & kItemsMask); }
    static int seatsLeft(std::uint64_t w) { return static_cast<int>((w >> kSeatShift) & 0xFF); }
    static std::uint32_t serialOf(std::uint64_t w) { return static_cast<std::uint32_t>(w >> kSerialShift); }

    void runLoop(int count, int helpers, const std::function<void(int)>& f) {
        static thread_local Pacing pacing{true};
        fn_ = &f;
        count_ = count;
        done_.store(0, std::memory_order_relaxed);
        failed_.store(false, std::memory_order_relaxed);
        const std::uint32_t serial = ++serial_;
        helpers = std::clamp(helpers, 0, kMaxSeats);
        // Publishes the loop: fn_ and count_ are read only by a worker that has claimed an item.
        work_.store(std::uint64_t(serial) << kSerialShift | std::uint64_t(helpers) << kSeatShift |
                        static_cast<std::uint64_t>(count),
                    std::memory_order_release);
        signal_.fetch_add(1, std::memory_order_seq_cst);
        // Awake workers find the loop themselves; as many sleepers are woken as seats are left.
        const int sleeping = sleepers_.load(std::memory_order_seq_cst);
        const int needed = std::min(sleeping, helpers - (size() - sleeping));
        if (needed > 0) wake(signal_, needed);

        const std::uint32_t mine = takeItems(work_.load(std::memory_order_relaxed), serial);
        const std::uint32_t all = static_cast<std::uint32_t>(count);
        if (done_.fetch_add(mine, std::memory_order_acq_rel) + mine != all) {
            const Clock::time_point t0 = Clock::now();
            const bool spun = spinUntil(pacing.window(), [&] { return done_.load(std::memory_order_acquire) == all; });
            if (!spun) {
                waiting_.store(true, std::memory_order_seq_cst);
                for (std::uint32_t d; (d = done_.load(std::memory_order_seq_cst)) != all;) sleepWhile(done_, d);
                waiting_.store(false, std::memory_order_relaxed);
            }
            pacing.waited(Clock::now() - t0);
        }
        fn_ = nullptr;
        if (failed_.load(std::memory_order_relaxed)) {
            std::exception_ptr error = std::move(error_);
            error_ = nullptr;
            std::rethrow_exception(error);
        }
    }

    // Claims items of loop `serial` (w: the loop's word as last seen) and runs them until
    // none is left; returns how many this thread finished, counting those it dropped.
    std::uint32_t takeItems(std::uint64_t w, std::uint32_t serial) {
        std::uint32_t finished = 0;
        for (;;) {
            const int left = itemsLeft(w);
            if (serialOf(w) != serial || left == 0) return finished;
            if (!work_.compare_exchange_weak(w, w - 1, std::memory_order_acquire, std::memory_order_relaxed))
                continue;
            // The loop cannot end before this item is finished, so its function and count
            // are still the ones published with it.
            try {
                (*fn_)(count_ - left);
            } catch (...) {
                if (!failed_.exchange(true, std::memory_order_relaxed)) error_ = std::current_exception();
                finished += dropItems(serial);
            }
            ++finished;
            w = work_.load(std::memory_order_relaxed);
        }
    }

    // Takes every item of loop `serial` that no one has claimed yet; how many it took.
    std::uint32_t dropItems(std::uint32_t serial) {
        std::uint64_t w = work_.load(std::memory_order_relaxed);
        while (serialOf(w) == serial && itemsLeft(w) > 0)
            if (work_.compare_exchange_weak(w, w & ~kItemsMask, std::memory_order_relaxed))
                return static_cast<std::uint32_t>(itemsLeft(w));
        return 0;
    }

    // Takes a seat in the loop now running, if one is left, and then items until none is.
    void join() {
        std::uint64_t w = work_.load(std::memory_order_relaxed);
        for (;;) {
            if (seatsLeft(w) == 0 || itemsLeft(w) == 0) return;
            if (work_.compare_exchange_weak(w, w - kOneSeat, std::memory_order_relaxed)) break;
        }
        const std::uint32_t serial = serialOf(w);
        const std::uint32_t finished = takeItems(w - kOneSeat, serial);
        if (finished == 0) return;
        // The loop cannot end before these items are counted, so count_ is still its count.
        const std::uint32_t all = static_cast<std::uint32_t>(count_);
        if (done_.fetch_add(finished, std::memory_order_seq_cst) + finished == all &&
            waiting_.load(std::memory_order_seq_cst))
            wake(done_, 1);
    }

    void work() {
        tInWorker = true;
#if defined(__linux__)
        // Named so that a profiler, a debugger or a test can tell the pool's threads.
        pthread_setname_np(pthread_self(), "orvane pool");
#endif
        Pacing pacing{false};
        std::uint32_t seen = signal_.load(std::memory_order_acquire);
        for (;;) {
            const Clock::time_point t0 = Clock::now();
            const auto moved = [&] { return signal_.load(std::memory_order_acquire) != seen; };
            if (!spinUntil(pacing.window(), moved)) {
                sleepers_.fetch_add(1, std::memory_order_seq_cst);
                while (signal_.load(std::memory_order_seq_cst) == seen) sleepWhile(signal_, seen);
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
            }
            pacing.waited(Clock::now() - t0);
            // Read before the loop's word, so a loop published after it is not slept through.
            seen = signal_.load(std::memory_order_acquire);
            join();
        }
    }

    std::vector<std::thread> threads_;
    std::mutex submit_; // one loop at a time
    const std::function<void(int)>* fn_ = nullptr;
    int count_ = 0;
    std::uint32_t serial_ = 0;
    alignas(64) std::atomic<std::uint64_t> work_{0};
    alignas(64) std::atomic<std::uint32_t> done_{0};   // items finished
    std::atomic<bool> waiting_{false};                  // the caller sleeps on done_
    std::atomic<bool> failed_{false};                   // an item threw: error_ holds what
    std::exception_ptr error_;
    alignas(64) std::atomic<std::uint32_t> signal_{0}; // moves on with every loop
    std::atomic<int> sleepers_{0};                      // workers asleep on signal_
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

// This holds for Qt 6.4, whose picture code (QImage conversions and smooth scaling, the
// raster engine's large fills) hands its bands of rows to this global pool. A Qt that
// gives that work a pool of its own is not reached here, and the cap then only limits
// what else runs on the global pool, which in this program is nothing. The test main
// applies the same cap, so the tests draw as the program does.
void keepQtImageWorkOnOneThread() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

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
