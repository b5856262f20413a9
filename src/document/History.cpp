#include "document/History.h"

#include "document/FileIO.h"
#include "model/FrameClock.h"
#include "model/Numeric.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <limits>

namespace orvane {

namespace {

// The playhead's monotonic clock, in seconds.
constexpr auto steadySeconds = &monotonicSeconds;

bool guiMouseButtonHeld() {
    // Only a GUI application knows the buttons; a console run never holds one.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

int& everyHolds() {
    static int holds = 0;
    return holds;
}

} // namespace

void History::holdEveryHousekeeping() { ++everyHolds(); }

void History::releaseEveryHousekeeping() {
    if (everyHolds() > 0) --everyHolds();
}

bool History::everyHousekeepingHeld() { return everyHolds() > 0; }

History& History::of(ProjectModel& project) {
    if (auto* h = project.findChild<History*>(QString(), Qt::FindDirectChildrenOnly)) return *h;
    return *new History(project);
}

History::History(ProjectModel& project)
    : QObject(&project),
      project_(project),
      encoding_(new LiveEncoding(project, this)),
      lastAutosave_(-std::numeric_limits<double>::infinity()),
      clock_(steadySeconds),
      mouseProbe_(guiMouseButtonHeld) {
    connect(encoding_, &LiveEncoding::marked, this, &History::wake);
}

History::~History() = default;

void History::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(steadySeconds); }

void History::setMouseProbe(MouseProbe probe) {
    mouseProbe_ = probe ? std::move(probe) : MouseProbe(guiMouseButtonHeld);
}

ProjectText History::currentText() {
    std::string error;
    ProjectText text = encoding_->current(&error);
    encodeError_ = text.empty() ? std::move(error) : std::string();
    return text;
}

std::optional<std::string> History::committed() const {
    if (!committed_) return std::nullopt;
    return committed_->str();
}

void History::startHousekeeping() {
    committed_ = currentText();
    delete houseTimer_;
    delete wakeTimer_;
    houseTimer_ = new QTimer(this);
    houseTimer_->setInterval(kHousekeepingIntervalMs);
    connect(houseTimer_, &QTimer::timeout, this, &History::tick);
    wakeTimer_ = new QTimer(this);
    wakeTimer_->setSingleShot(true);
    connect(wakeTimer_, &QTimer::timeout, this, [this] {
        houseTimer_->start();
        tick();
    });
    parked_ = false;
    grid_.start();
    houseTimer_->start();
}

void History::tick() {
    housekeeping(mouseProbe_());
    // Until something the encoding holds changes, or a session write is due, every tick
    // would find nothing to do: the timer rests (an idle window stays idle) and wakes on
    // the same grid of ticks it would have kept.
    if (!encoding_->changed() && !needsAutosave_) {
        houseTimer_->stop();
        parked_ = true;
    }
}

void History::wake() {
    if (!parked_) return;
    parked_ = false;
    const qint64 interval = houseTimer_->interval();
    const qint64 elapsed = grid_.elapsed();
    wakeTimer_->start(static_cast<int>((elapsed / interval + 1) * interval - elapsed));
}

void History::autosaveLater() {
    needsAutosave_ = true;
    wake();
}

void History::housekeeping(bool mouseDown) {
    if (mouseDown || holds_ > 0 || everyHousekeepingHeld() || project_.isExporting()) return;
    const ProjectText bytes = currentText();
    if (bytes.empty()) {
        // Not encodable now: keep the last good state and let the autosave wait for it.
    } else if (committed_ && committed_->empty()) {
        // There was no good state to go back to; this one becomes it.
        committed_ = bytes;
    } else if (committed_ && *committed_ != bytes) {
        if (undoStack_.size() >= kMaxUndoSteps) undoStack_.pop_front();
        undoStack_.push_back(std::move(*committed_));
        redoStack_.clear();
        committed_ = bytes;
        project_.setDirty(true);
        autosaveLater();
        project_.setCanUndo(true);
        project_.setCanRedo(false);
    }
    const double wait = sessionError_.empty() ? kAutosaveInterval : kSessionRetryInterval;
    if (needsAutosave_ && now() - lastAutosave_ > wait) saveSession();
}

void History::applyEntry(ProjectText entry) {
    // New layer objects every time, made from what the step keeps of each layer.
    std::vector<LayerPtr> layers;
    layers.reserve(entry.layers().size());
    for (const LayerPiecePtr& piece : entry.layers()) layers.push_back(makeLayer(piece->content));
    applyProject(project_, entry.fields()->fields, std::move(layers), soundLoader_);
    encoding_->adopt(entry);
    // What the project now holds may differ from the entry (a sound file that has gone
    // missing): commit what is really there, so no phantom step follows.
    ProjectText fresh = currentText();
    committed_ = fresh.empty() ? std::move(entry) : std::move(fresh);
}

void History::undo() {
    housekeeping(false);
    if (undoStack_.empty()) return;
    ProjectText entry = std::move(undoStack_.back());
    undoStack_.pop_back();
    // A step that holds no project (it could not be encoded) is dropped.
    if (entry.empty()) return;
    if (committed_) redoStack_.push_back(std::move(*committed_));
    applyEntry(std::move(entry));
    project_.setDirty(true);
    autosaveLater();
    project_.setCanUndo(!undoStack_.empty());
    project_.setCanRedo(true);
}

void History::redo() {
    housekeeping(false);
    if (redoStack_.empty()) return;
    ProjectText entry = std::move(redoStack_.back());
    redoStack_.pop_back();
    if (entry.empty()) return;
    if (committed_) undoStack_.push_back(std::move(*committed_));
    applyEntry(std::move(entry));
    project_.setDirty(true);
    autosaveLater();
    project_.setCanUndo(true);
    project_.setCanRedo(!redoStack_.empty());
}

void History::resetHistory() {
    undoStack_.clear();
    redoStack_.clear();
    committed_ = currentText();
    project_.setCanUndo(false);
    project_.setCanRedo(false);
    emit restarted();
}

void History::commitCurrent() {
    ProjectText text = currentText();
    if (!text.empty() || !committed_) committed_ = std::move(text);
}

QString History::sessionURL() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + QStringLiteral("/Orvane");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/session.json");
}

bool History::saveSession(const std::optional<QString>& path) {
    needsAutosave_ = false;
    lastAutosave_ = now();
    if (!path && !sessionEnabled_) return false;
    if (!path && !guardAllows()) return false;
    const QString target = path ? *path : defaultSessionPath();

    const ProjectText text = currentText();
    const SessionData around{ProjectData{}, project_.fileURL(), project_.dirty(), project_.time()};
    LiveEncoding::SessionText bytes;
    if (!encoding_->sessionText(text, around, bytes)) {
        // Nothing good to write yet: keep the write pending for when there is.
        SessionData whole = around;
        whole.project = snapshotProject(project_);
        encodeError_ = encodeSession(whole).error;
        autosaveLater();
        return false;
    }
    // A session that could not be read back would be lost at the next start: keep the
    // last one that can. The next change asks again.
    const QString folder = QFileInfo(target).absolutePath();
    if (const std::string problem = readBackProblem(text, bytes.size); !problem.empty()) {
        setSessionProblem("the session is too large to be read again (" + problem + ")", folder);
        return false;
    }
    if (!path) {
        // Only the file this window read or last wrote is written over.
        const SessionOnDisk::Ready ready = onDisk_.prepare(target);
        if (ready.keptAs) {
            sessionNote_ = keptSessionNote(*ready.keptAs);
            emit sessionProblemChanged();
        }
        if (!ready.problem.empty()) {
            refuseDefaultWrite(ready.problem, folder);
            return false;
        }
    }
    std::string error;
    const WriteOutcome outcome = writeFileAtomically(target, bytes.pieces, &error);
    // A file that took the place is this window's, even when its folder could not be
    // synced: were it not recorded, the next write would take it for another window's
    // and move the window's own session aside.
    if (!replaced(outcome)) {
        // The work of this window would be lost with it: the window says so while it
        // lasts, and the write is tried again until it succeeds.
        if (error.empty()) error = "the file could not be written";
        setSessionProblem(std::move(error), folder);
        if (!path) autosaveLater();
        return false;
    }
    if (!path) {
        onDisk_.wrote(target);
        defaultRefused_ = false;
    }
    // A copy written elsewhere says nothing of the session file this window leaves alone.
    if (!defaultRefused_) setSessionProblem({}, {});
    return true;
}

bool History::guardAllows() {
    std::string why = sessionGuard_ ? sessionGuard_() : std::string();
    if (why.empty()) return true;
    refuseDefaultWrite(std::move(why), {});
    return false;
}

void History::setSessionGuard(SessionGuard guard) {
    sessionGuard_ = std::move(guard);
    if (sessionGuard_) guardAllows();
}

void History::refuseDefaultWrite(std::string reason, const QString& folder) {
    defaultRefused_ = true;
    setSessionProblem(std::move(reason), folder);
    autosaveLater();
}

void History::setSessionProblem(std::string reason, const QString& folder) {
    if (reason == sessionError_ && folder == sessionFolder_) return;
    sessionError_ = std::move(reason);
    sessionFolder_ = folder;
    emit sessionProblemChanged();
}

History::SessionRead History::restoreSessionFile(const QString& path) {
    const BoundedRead read = readBounded(path, projectTextLimit());
    // Bytes that can be read but are more than any session this program writes or reads
    // are no session: damaged, as a text that does not decode is.
    if (read.end == BoundedRead::End::tooLarge) {
        onDisk_.forget(path);
        return {SessionFound::damaged, read.error};
    }
    if (!read.ok()) {
        // Not read is not damaged: a file that is there stays as it is, and is not
        // written over while it cannot be read.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            onDisk_.forget(path);
            return {SessionFound::missing, {}};
        }
        onDisk_.unreadable(path, read.error);
        if (sessionEnabled_ && path == defaultSessionPath()) {
            refuseDefaultWrite(unreadableSessionText(read.error), QFileInfo(path).absolutePath());
        }
        return {SessionFound::unreadable, read.error};
    }
    const auto decoded =
        decodeSession(std::string_view(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size())));
    // A damaged file is not written over either: it is put aside first (SessionStart
    // does so at once).
    if (!decoded.ok()) {
        onDisk_.forget(path);
        return {SessionFound::damaged, decoded.error};
    }
    onDisk_.read(path, read.version);
    const SessionData& s = *decoded.value;
    if (s.project.layers.empty()) return {SessionFound::empty, {}};
    applyProject(project_, s.project, soundLoader_);
    project_.setSelectedID(project_.layers().front()->id());
    project_.setFileURL(s.filePath);
    project_.setDirty(s.dirty);
    project_.setTime(clampTo(s.time, 0, project_.duration()));
    resetHistory();
    return {SessionFound::restored, {}};
}

} // namespace orvane
