#include "document/ProjectOpening.h"

#include "sound/SoundWorkers.h"

#include <new>
#include <system_error>
#include <utility>

namespace orvane {

// What a read and its worker share: the result passes through here, under the link's lock.
struct ProjectOpening::Shared : WorkerLink {
    std::optional<Read> result; // handed over, not yet taken
};

namespace {

// Reads and decodes on the worker's thread; whatever it throws becomes the reason.
ProjectOpening::Read readOnWorker(const QString& path, std::size_t limit, const std::atomic<bool>& cancel) {
    try {
        return readProjectFileText(path, limit, &cancel);
    } catch (const std::bad_alloc&) {
        return {std::nullopt, "there is not enough memory to read it"};
    } catch (const std::exception& e) {
        return {std::nullopt, std::string("reading it failed (") + e.what() + ")"};
    } catch (...) {
        return {std::nullopt, "reading it failed"};
    }
}

} // namespace

ProjectOpening& ProjectOpening::of(ProjectModel& project) {
    if (ProjectOpening* o = find(project)) return *o;
    return *new ProjectOpening(project);
}

ProjectOpening* ProjectOpening::find(const ProjectModel& project) {
    return project.findChild<ProjectOpening*>(QString(), Qt::FindDirectChildrenOnly);
}

ProjectOpening::ProjectOpening(ProjectModel& project) : QObject(&project) {
    // While a dialog is open (see setReadyToApply), asked again this often.
    retry_.setSingleShot(true);
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &ProjectOpening::handOverWhenReady);
}

ProjectOpening::~ProjectOpening() {
    if (shared_) shared_->giveUp();
}

void ProjectOpening::read(const QString& path, Arrived arrived) {
    cancel();
    if (!background_) {
        Read read = readProjectFileText(path);
        arrived(read);
        return;
    }
    auto shared = std::make_shared<Shared>();
    shared->owner = this;
    // The bound in force now: a test may change it once the read has begun.
    const std::size_t limit = projectTextLimit();
    try {
        startWorker(shared, [shared, path, limit] {
            Read read = readOnWorker(path, limit, shared->cancel);
            shared->handOver([&] { shared->result = std::move(read); });
        });
    } catch (const std::system_error&) {
        // The system starts no thread: the file is read here, as it would be without one.
        Read read = readProjectFileText(path);
        arrived(read);
        return;
    }
    shared_ = std::move(shared);
    arrived_ = std::move(arrived);
    setOpening(path);
}

void ProjectOpening::cancel() {
    if (shared_) shared_->giveUp();
    shared_.reset();
    result_.reset();
    arrived_ = nullptr;
    retry_.stop();
    setOpening(std::nullopt);
}

void ProjectOpening::take() {
    // A call from a read given up finds nothing of its own here.
    if (!shared_) return;
    {
        const std::lock_guard lock(shared_->mutex);
        if (!shared_->result) return;
        result_ = std::move(*shared_->result);
        shared_->result.reset();
    }
    shared_.reset();
    handOverWhenReady();
}

void ProjectOpening::handOverWhenReady() {
    if (!result_) return;
    if (ready_ && !ready_()) {
        retry_.start();
        return;
    }
    Read read = std::move(*result_);
    result_.reset();
    const Arrived arrived = std::exchange(arrived_, nullptr);
    setOpening(std::nullopt);
    if (arrived) arrived(read);
}

void ProjectOpening::setOpening(std::optional<QString> path) {
    if (path == path_) return;
    path_ = std::move(path);
    emit openingChanged();
}

} // namespace orvane
