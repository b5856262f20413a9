#include "SoundWorkers.h"

#include <QMetaObject>

#include <algorithm>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace orvane {

namespace {

// Every running worker of the process by its link. Made once and never destroyed: a
// worker still ending while the program goes down finds it.
struct Workers {
    std::mutex mutex;
    std::condition_variable none;
    std::vector<std::shared_ptr<WorkerLink>> running;
};
Workers& workers() {
    static Workers* w = new Workers;
    return *w;
}

void leave(const WorkerLink* link) {
    Workers& all = workers();
    const std::lock_guard lock(all.mutex);
    std::erase_if(all.running, [link](const auto& l) { return l.get() == link; });
    if (all.running.empty()) all.none.notify_all();
}

} // namespace

void WorkerLink::handOver(const std::function<void()>& store) {
    const std::lock_guard lock(mutex);
    // The owner hears of it through its event loop: when the owner goes first, the event
    // goes with it.
    if (owner == nullptr || cancel.load()) return;
    store();
    QMetaObject::invokeMethod(owner, "take", Qt::QueuedConnection);
}

void WorkerLink::giveUp() {
    const std::lock_guard lock(mutex);
    cancel.store(true);
    owner = nullptr;
}

void WorkerLink::waitUntilDone() {
    std::unique_lock lock(mutex);
    ended.wait(lock, [this] { return done; });
}

void startWorker(const std::shared_ptr<WorkerLink>& link, std::function<void()> work) {
    Workers& all = workers();
    {
        const std::lock_guard lock(all.mutex);
        all.running.push_back(link);
    }
    // The worker's own copies of all it needs; they go before it says it is done.
    struct Task {
        std::shared_ptr<WorkerLink> link;
        std::function<void()> work;
    };
    auto task = std::make_unique<Task>(Task{link, std::move(work)});
    try {
        std::thread([task = std::move(task)]() mutable {
            const WorkerLink* id = task->link.get();
            {
                const std::unique_ptr<Task> own = std::move(task);
#ifdef __linux__
                // Below the window's thread: on a busy machine the window goes on painting
                // first (threads started from this one inherit it).
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
#endif
                own->work();
                own->work = nullptr; // what it held goes before the worker says it is done
                WorkerLink& l = *own->link;
                const std::lock_guard lock(l.mutex);
                l.done = true;
                l.ended.notify_all();
            }
            leave(id); // the last thing it does
        }).detach();
    } catch (...) {
        leave(link.get());
        throw;
    }
}

bool stopEveryWorker(std::chrono::milliseconds bound) {
    Workers& all = workers();
    std::unique_lock lock(all.mutex);
    for (const auto& link : all.running) link->cancel.store(true);
    return all.none.wait_for(lock, bound, [&all] { return all.running.empty(); });
}

bool anyWorkerRunning() {
    Workers& all = workers();
    const std::lock_guard lock(all.mutex);
    return !all.running.empty();
}

} // namespace orvane
