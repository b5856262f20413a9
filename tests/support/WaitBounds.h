#pragma once
// How long a test waits for what it waits on before it calls it missing. Every wait ends as
// soon as its condition holds, so a bound costs a test nothing where things go well; it is
// only the time a failing check takes to say so. One bound for every windowed wait, set
// for the slowest machine the suite runs on (two cores, the whole suite at once, the
// program starting, painting and writing its files under that load), so a check holds
// wherever the README's test command runs.

namespace orvane::test {

// What a program on a test X server, or a window of this process, is waited for: to start,
// show a window or a title, repaint, take a key, write its session or a movie, end.
inline constexpr int kWindowWaitMs = 60000;

} // namespace orvane::test
