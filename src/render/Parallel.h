#pragma once
// A small pool of worker threads shared by the drawing and compositing code, so that a
// frame's many short parallel loops do not each start and join their own threads.

#include <functional>

namespace orvane {

// Calls f(i) once for every i in [0, count), on the calling thread and up to
// `threads` - 1 pooled workers (threads 0: one per core). Returns when every call has
// finished. Which thread runs which index varies from run to run, so f must make its
// result depend on the index only. Called from inside a pooled job, or while another
// thread's job runs, the loop simply runs on the calling thread.
void parallelFor(int count, int threads, const std::function<void(int)>& f);

// The number of threads parallelFor uses for `threads` (0: one per core), at least 1.
int parallelThreads(int threads);

} // namespace orvane
