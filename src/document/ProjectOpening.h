#pragma once
// Reading a project file for the window without holding it: the file is read and decoded
// on a thread of its own, which takes only the path and the size bound and gives back the
// decoded record or why there is none (one of the sound layer's workers, SoundWorkers, so
// quitting stops it with theirs and waits for it a bounded time); what it gave is handed
// over on the window's thread, through its event loop (where the system starts no thread,
// the read fails with its reason, as a sound load does). Meanwhile the window answers and
// says which file it opens (`opening()`). Headless runs, tests and the self test read at
// once (the default); the window's project reads in the background.
//
// The latest request wins: a later read, or giving the read up (a new project), drops the
// read still running (its worker is told to stop, and not waited for) and what it gave is
// never handed over. What arrives while the window is not ready for it (a dialog is open,
// which may be asking about the project it would replace) waits until it is.

#include "document/ArrivalGate.h"
#include "document/Document.h"
#include "model/ProjectModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ProjectOpening : public QObject {
    Q_OBJECT
public:
    // What a read gave: the file's record, or why there is none.
    using Read = JsonDecoded<ProjectFileText>;
    // Told, on the window's thread, what the read gave.
    using Arrived = std::function<void(Read& read)>;

    // The opening of `project`'s files, made on first use and owned by the project.
    static ProjectOpening& of(ProjectModel& project);
    // The same, when it exists.
    static ProjectOpening* find(const ProjectModel& project);

    explicit ProjectOpening(ProjectModel& project);
    // Gives up a read still running.
    ~ProjectOpening() override;

    // From now on, files are read on a thread of their own (the window's project).
    void setInBackground(bool on) { background_ = on; }
    bool inBackground() const { return background_; }
    // Asked before what a read gave is handed over: false while the window is not ready
    // for it; it is then asked again a little later.
    void setReadyToApply(std::function<bool()> ready) { gate_.setReady(std::move(ready)); }

    // Reads the file at `path`, at once or in the background, giving up the read before
    // it; `arrived` is told what it gave.
    void read(const QString& path, Arrived arrived);
    // The file being read in the background, or whose record waits for the window; none
    // otherwise.
    const std::optional<QString>& opening() const { return path_; }
    // Gives the read up: nothing of it is handed over.
    void cancel();

signals:
    // opening() changed.
    void openingChanged();

private:
    struct Shared;

    // Takes what the worker left in the shared state (called through the event loop).
    Q_INVOKABLE void take();
    void handOver();
    void setOpening(std::optional<QString> path);

    bool background_ = false;
    std::shared_ptr<Shared> shared_; // with the worker of the read running
    std::optional<QString> path_;
    Arrived arrived_;
    std::optional<Read> result_; // arrived, waiting for the window
    ArrivalGate gate_;           // where it waits while the window is not ready
};

} // namespace orvane
