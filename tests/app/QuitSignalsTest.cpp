// SIGTERM, SIGINT and SIGHUP wake the event loop from a handler that leaves errno as the
// interrupted code had it and never blocks, however many signals come while the loop
// reads none (a long load on the window's thread, a stopped window).
#include "app/QuitSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>

using namespace orvane;

TEST(QuitSignals, TheHandlerKeepsErrnoAndNeverBlocksHoweverManySignalsCome) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: the handler stays installed there.
    EXPECT_EXIT(
        {
            quitOnTerminationSignals();
            // Far more signals than the socket that wakes the loop holds, none read: the
            // later ones find it full. Each comes between a call that set errno and the
            // look at it.
            auto raising = std::async(std::launch::async, [] {
                int changed = 0;
                for (int i = 0; i < 100000; ++i) {
                    errno = EDOM;
                    std::raise(SIGTERM);
                    if (errno != EDOM) ++changed;
                }
                return changed;
            });
            if (raising.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
                std::fputs("the handler blocked\n", stderr);
                std::_Exit(2);
            }
            const int changed = raising.get();
            if (changed != 0) std::fprintf(stderr, "errno changed by %d of the signals\n", changed);
            std::_Exit(changed == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
