#pragma once
// How long a test waits for what it waits on before it calls it missing. Every wait ends as
// soon as its condition holds, so a bound costs a test nothing where things go well; it is
// only the time a failing check takes to say so. One bound for every windowed wait and one
// for every other piece of work a test starts, set for the slowest machine the suite runs
// on (two cores, the whole suite at once, the program starting, painting and writing its
// files under that load, the sanitizer builds unoptimised), so a check holds wherever the
// README's test command runs.

#include <chrono>

namespace orvane::test {

// What a program on a test X server, or a window of this process, is waited for: to start,
// show a window or a title, repaint, take a key, write its session or a movie, end.
inline constexpr int kWindowWaitMs = 60000;

// What a thread, a child process or a file operation that a test started is waited for: to
// reach the stage the test looks at, to hand over its result, to end once told to stop. The
// sound layer's threads run below the window's priority, so on a loaded machine they get
// the least of it, and a sanitizer build is many times slower again.
inline constexpr int kWorkWaitMs = 120000;
inline constexpr std::chrono::milliseconds kWorkWait{kWorkWaitMs};

} // namespace orvane::test
