#include "document/ProjectOpening.h"

#include "sound/SoundWorkers.h"

#include <exception>
#include <new>
#include <utility>

namespace orvane {

// What a read and its worker share: the result passes through here, under the link's lock.
struct ProjectOpening::Shared : ResultLink<Read> {};

namespace {

// Why a read that threw, or found no thread to run on, gave no project.
ProjectOpening::Read readFailed(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return {std::nullopt, "there is not enough memory to read it"};
    return {std::nullopt, std::string("reading it failed (") + e.what() + ")"};
}

} // namespace

ProjectOpening& ProjectOpening::of(ProjectModel& project) {
    if (ProjectOpening* o = find(project)) return *o;
    return *new ProjectOpening(project);
}

ProjectOpening* ProjectOpening::find(const ProjectModel& project) {
    return project.findChild<ProjectOpening*>(QString(), Qt::FindDirectChildrenOnly);
}

ProjectOpening::ProjectOpening(ProjectModel& project) : QObject(&project) {}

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
    // What it gives, or why there is none (no thread to run on included), comes through
    // the event loop.
    startResultWorker<Shared, Read>(
        shared, [path, limit](const std::atomic<bool>& cancel) { return readProjectFileText(path, limit, &cancel); },
        readFailed);
    shared_ = std::move(shared);
    arrived_ = std::move(arrived);
    setOpening(path);
}

void ProjectOpening::cancel() {
    if (shared_) shared_->giveUp();
    shared_.reset();
    result_.reset(); // what waits at the gate then finds nothing to hand over
    arrived_ = nullptr;
    setOpening(std::nullopt);
}

void ProjectOpening::take() {
    // A call from a read given up finds nothing of its own here.
    if (!shared_) return;
    std::optional<Read> read = shared_->take();
    if (!read) return;
    result_ = std::move(read);
    shared_.reset();
    gate_.whenReady([this] { handOver(); });
}

void ProjectOpening::handOver() {
    if (!result_) return;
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
