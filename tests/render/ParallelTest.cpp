// The worker pool's loops: every index once whatever the threads, no more threads at once
// than asked for, loops back to back never mixing their items, a loop that finishes on
// the calling thread alone while the system holds every worker, items that throw, and a
// process that ends while the workers wait or work.
#include "render/Parallel.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace orvane;

namespace {

// A few microseconds of work that the compiler cannot drop.
std::uint64_t busyWork(int i) {
    std::uint64_t x = static_cast<std::uint64_t>(i) + 1;
    for (int k = 0; k < 2000; ++k) x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    return x;
}

// The tests draw with Qt's global pool capped as the program caps it at start.
TEST(QtImageThreads, TheTestsRunWithTheProgramsCap) { EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 1); }

TEST(ParallelFor, EveryIndexRunsOnceWhateverTheThreads) {
    for (int count : {0, 1, 2, 3, 8, 63, 1000}) {
        for (int threads : {0, 1, 2, 3, 64}) {
            SCOPED_TRACE(testing::Message() << count << " items, threads " << threads);
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
            parallelFor(count, threads, [&](int i) { calls[static_cast<std::size_t>(i)].fetch_add(1); });
            for (int i = 0; i < count; ++i) ASSERT_EQ(calls[static_cast<std::size_t>(i)].load(), 1) << "index " << i;
        }
    }
}

// More items than one loop's word can count are run as several loops, every index once.
TEST(ParallelFor, MoreItemsThanOneLoopHolds) {
    const int count = (1 << 24) + 3;
    std::vector<std::uint8_t> calls(static_cast<std::size_t>(count), 0);
    parallelFor(count, 0, [&](int i) { ++calls[static_cast<std::size_t>(i)]; });
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::uint8_t{1}), count);
}

TEST(ParallelFor, NoMoreThreadsAtOnceThanAskedFor) {
    for (int threads : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads);
        for (int round = 0; round < 50; ++round) {
            std::atomic<int> inside{0}, most{0};
            std::vector<std::thread::id> who(64);
            std::atomic<std::uint64_t> sink{0};
            parallelFor(64, threads, [&](int i) {
                const int now = inside.fetch_add(1) + 1;
                for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) {
                }
                who[static_cast<std::size_t>(i)] = std::this_thread::get_id();
                sink.fetch_add(busyWork(i), std::memory_order_relaxed);
                inside.fetch_sub(1);
            });
            std::sort(who.begin(), who.end());
            const auto distinct = std::unique(who.begin(), who.end()) - who.begin();
            ASSERT_LE(most.load(), threads);
            ASSERT_LE(distinct, threads);
        }
    }
}

// Workers that wake late for a loop must not take items of the next one: each loop has
// its own function and its own cells, written exactly once each.
TEST(ParallelFor, LoopsBackToBackNeverShareItems) {
    std::vector<int> cells;
    for (int loop = 0; loop < 3000; ++loop) {
        const int count = 1 + (loop * 7) % 41;
        const int threads = loop % 3 == 0 ? 0 : 2 + loop % 3;
        cells.assign(static_cast<std::size_t>(count), -1);
        std::atomic<int> calls{0};
        parallelFor(count, threads, [&, loop](int i) {
            int& cell = cells[static_cast<std::size_t>(i)];
            cell = cell == -1 ? loop : -2;
            calls.fetch_add(1, std::memory_order_relaxed);
        });
        ASSERT_EQ(calls.load(), count) << "loop " << loop;
        for (int i = 0; i < count; ++i) ASSERT_EQ(cells[static_cast<std::size_t>(i)], loop) << "loop " << loop;
    }
}

TEST(ParallelFor, ALoopInsideALoopOrUnderInlineLoopsRunsOnItsThread) {
    std::atomic<int> strays{0}, calls{0};
    parallelFor(16, 0, [&](int) {
        const auto self = std::this_thread::get_id();
        parallelFor(16, 0, [&](int) {
            calls.fetch_add(1);
            if (std::this_thread::get_id() != self) strays.fetch_add(1);
        });
    });
    EXPECT_EQ(calls.load(), 256);
    EXPECT_EQ(strays.load(), 0);

    InlineLoops inlineLoops;
    EXPECT_TRUE(parallelLoopsInline(0));
    const auto self = std::this_thread::get_id();
    parallelFor(64, 0, [&](int) {
        if (std::this_thread::get_id() != self) strays.fetch_add(1);
    });
    EXPECT_EQ(strays.load(), 0);
}

TEST(ParallelFor, TwoCallingThreadsAtOnce) {
    std::atomic<int> wrong{0};
    const auto caller = [&] {
        for (int loop = 0; loop < 500; ++loop) {
            const int count = 1 + loop % 37;
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
            parallelFor(count, 0, [&](int i) { calls[static_cast<std::size_t>(i)].fetch_add(1); });
            for (auto& c : calls)
                if (c.load() != 1) wrong.fetch_add(1);
        }
    };
    std::thread a(caller), b(caller);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Holds threads as the system does when it gives their processors to others: a signal
// whose handler waits until released.
class Holder {
public:
    Holder() {
        struct sigaction action {};
        action.sa_handler = &Holder::hold;
        sigemptyset(&action.sa_mask);
        sigaction(signal(), &action, &previous_);
    }
    ~Holder() {
        release();
        sigaction(signal(), &previous_, nullptr);
    }

    // Waits until the pool's threads all carry their name (a thread names itself once it
    // runs, which on a busy machine can come after the loop that started it has ended).
    static void waitForWorkers(int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (static_cast<int>(workerThreads().size()) < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Holds every pool worker; the number held.
    int holdWorkers() {
        held_.store(0);
        released_.store(false);
        int sent = 0;
        for (pid_t tid : workerThreads())
            if (::syscall(SYS_tgkill, ::getpid(), tid, signal()) == 0) ++sent;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (held_.load() < sent && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return held_.load() == sent ? sent : -1;
    }
    // Lets the held threads go, and waits until they have left the handler.
    void release() {
        released_.store(true);
        while (inside_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    static int signal() { return SIGRTMIN + 5; }

    static void hold(int) {
        inside_.fetch_add(1);
        held_.fetch_add(1);
        const timespec pause{0, 1000000};
        while (!released_.load()) nanosleep(&pause, nullptr);
        inside_.fetch_sub(1);
    }

    // The pool's threads, by the name they carry.
    static std::vector<pid_t> workerThreads() {
        std::vector<pid_t> tids;
        DIR* dir = opendir("/proc/self/task");
        if (!dir) return tids;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == "orvane pool") tids.push_back(static_cast<pid_t>(std::stoi(entry->d_name)));
        }
        closedir(dir);
        return tids;
    }

    static inline std::atomic<int> held_{0};
    static inline std::atomic<int> inside_{0};
    static inline std::atomic<bool> released_{false};
    struct sigaction previous_ {};
};

TEST(ParallelFor, LoopsFinishOnTheCallingThreadWhileTheSystemHoldsEveryWorker) {
    parallelFor(64, 0, [](int) {}); // the workers exist
    Holder::waitForWorkers(parallelThreads(0) - 1);
    for (int round = 0; round < 20; ++round) {
        // Loops just before the hold leave the workers anywhere between loops: spinning,
        // going to sleep, asleep or just woken.
        for (int k = 0; k < round % 5; ++k) parallelFor(8 + k, 0, [](int) {});
        Holder holder;
        const int held = holder.holdWorkers();
        ASSERT_EQ(held, parallelThreads(0) - 1) << "round " << round;
        const auto self = std::this_thread::get_id();
        for (int count : {2, 7, 100}) {
            std::vector<int> calls(static_cast<std::size_t>(count), 0);
            bool strays = false;
            parallelFor(count, 0, [&](int i) {
                ++calls[static_cast<std::size_t>(i)];
                if (std::this_thread::get_id() != self) strays = true;
            });
            ASSERT_FALSE(strays) << "round " << round;
            for (int c : calls) ASSERT_EQ(c, 1) << "round " << round;
        }
        holder.release();
        // Released, the workers take part again.
        std::vector<std::atomic<int>> calls(500);
        parallelFor(500, 0, [&](int i) { calls[static_cast<std::size_t>(i)].fetch_add(1); });
        for (auto& c : calls) ASSERT_EQ(c.load(), 1) << "round " << round;
    }
}

// The call returns only when every item it started has finished, also when an item
// throws: then the items no thread has claimed are not run, none runs twice, the caller
// gets the first exception, and the next loop runs whole.
TEST(ParallelFor, AnItemThatThrowsEndsTheLoopAndReachesTheCaller) {
    enum class Throws { never, firstItem, lastItem, everyItem, onAWorker };
    struct Case {
        const char* what;
        int count, threads;
        Throws throws;
    };
    const Case cases[] = {
        {"no item throws", 40, 0, Throws::never},
        {"the first item (the caller's) throws", 40, 0, Throws::firstItem},
        {"the last item throws", 40, 0, Throws::lastItem},
        {"every item throws", 40, 0, Throws::everyItem},
        {"an item on a worker throws", 40, 0, Throws::onAWorker},
        {"an item on the one worker throws", 40, 2, Throws::onAWorker},
        {"one item, it throws", 1, 0, Throws::firstItem},
        {"one thread, the first item throws", 40, 1, Throws::firstItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool threw = false;
        // A worker may not come for a loop on a busy machine: a few tries.
        for (int attempt = 0; attempt < 200 && !threw; ++attempt) {
            const auto caller = std::this_thread::get_id();
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(c.count));
            std::atomic<int> started{0}, finished{0};
            const auto item = [&](int i) {
                started.fetch_add(1);
                calls[static_cast<std::size_t>(i)].fetch_add(1);
                const bool fail = c.throws == Throws::everyItem || (c.throws == Throws::firstItem && i == 0) ||
                                  (c.throws == Throws::lastItem && i == c.count - 1) ||
                                  (c.throws == Throws::onAWorker && std::this_thread::get_id() != caller);
                if (!fail) std::this_thread::sleep_for(std::chrono::microseconds(300));
                finished.fetch_add(1);
                if (fail) throw std::runtime_error("item " + std::to_string(i));
            };
            try {
                parallelFor(c.count, c.threads, item);
            } catch (const std::runtime_error& e) {
                threw = true;
                EXPECT_EQ(std::string(e.what()).rfind("item ", 0), 0u) << e.what();
            }
            EXPECT_EQ(started.load(), finished.load()) << "returned before every started item finished";
            for (auto& n : calls) ASSERT_LE(n.load(), 1);
            if (c.throws == Throws::never) {
                EXPECT_EQ(finished.load(), c.count);
                break;
            }
            if (c.throws != Throws::onAWorker) {
                EXPECT_TRUE(threw);
            }
        }
        EXPECT_EQ(threw, c.throws != Throws::never);
        std::vector<std::atomic<int>> calls(500);
        parallelFor(500, 0, [&](int i) { calls[static_cast<std::size_t>(i)].fetch_add(1); });
        for (auto& n : calls) ASSERT_EQ(n.load(), 1);
    }
}

// The pool's threads never hold the process up as it ends, whatever they are doing.
TEST(ParallelFor, TheProcessEndsWhileTheWorkersWaitOrWork) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::atomic<std::uint64_t> sink{0};
    const auto loops = [&](int n) {
        for (int k = 0; k < n; ++k) parallelFor(64, 0, [&](int i) { sink.fetch_add(busyWork(i), std::memory_order_relaxed); });
    };
    // Right after a loop the workers look for the next one.
    EXPECT_EXIT(
        {
            loops(20);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // A while later they sleep.
    EXPECT_EXIT(
        {
            loops(20);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Another thread is in the middle of its loops.
    EXPECT_EXIT(
        {
            std::thread([&] { loops(1 << 30); }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
