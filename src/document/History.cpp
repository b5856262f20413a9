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

} // namespace

History& History::of(ProjectModel& project) {
    if (auto* h = project.findChild<History*>(QString(), Qt::FindDirectChildrenOnly)) return *h;
    return *new History(project);
}

History::History(ProjectModel& project)
    : QObject(&project),
      project_(project),
      lastAutosave_(-std::numeric_limits<double>::infinity()),
      clock_(steadySeconds),
      mouseProbe_(guiMouseButtonHeld) {}

History::~History() = default;

void History::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(steadySeconds); }

void History::setMouseProbe(MouseProbe probe) {
    mouseProbe_ = probe ? std::move(probe) : MouseProbe(guiMouseButtonHeld);
}

std::string History::encodeNow() {
    JsonEncoded e = encodeProjectChecked(snapshotProject(project_));
    encodeError_ = std::move(e.error);
    return std::move(e.text);
}

void History::startHousekeeping() {
    committed_ = encodeNow();
    delete houseTimer_;
    houseTimer_ = new QTimer(this);
    houseTimer_->setInterval(kHousekeepingIntervalMs);
    connect(houseTimer_, &QTimer::timeout, this, [this] { housekeeping(mouseProbe_()); });
    houseTimer_->start();
}

void History::housekeeping(bool mouseDown) {
    if (mouseDown || holds_ > 0 || project_.isExporting()) return;
    const std::string bytes = encodeNow();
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
        needsAutosave_ = true;
        project_.setCanUndo(true);
        project_.setCanRedo(false);
    }
    if (needsAutosave_ && now() - lastAutosave_ > kAutosaveInterval) saveSession();
}

void History::applyEntry(const ProjectData& data, std::string entry) {
    applyProject(project_, data, soundLoader_);
    // What the project now holds may differ from the entry (a sound file that has gone
    // missing): commit what is really there, so no phantom step follows.
    std::string fresh = encodeNow();
    committed_ = fresh.empty() ? std::move(entry) : std::move(fresh);
}

void History::undo() {
    housekeeping(false);
    if (undoStack_.empty()) return;
    std::string entry = std::move(undoStack_.back());
    undoStack_.pop_back();
    const auto decoded = decodeProject(entry);
    if (!decoded.ok()) return;
    if (committed_) redoStack_.push_back(std::move(*committed_));
    applyEntry(*decoded.value, std::move(entry));
    project_.setDirty(true);
    needsAutosave_ = true;
    project_.setCanUndo(!undoStack_.empty());
    project_.setCanRedo(true);
}

void History::redo() {
    housekeeping(false);
    if (redoStack_.empty()) return;
    std::string entry = std::move(redoStack_.back());
    redoStack_.pop_back();
    const auto decoded = decodeProject(entry);
    if (!decoded.ok()) return;
    if (committed_) undoStack_.push_back(std::move(*committed_));
    applyEntry(*decoded.value, std::move(entry));
    project_.setDirty(true);
    needsAutosave_ = true;
    project_.setCanUndo(true);
    project_.setCanRedo(!redoStack_.empty());
}

void History::resetHistory() {
    undoStack_.clear();
    redoStack_.clear();
    committed_ = encodeNow();
    project_.setCanUndo(false);
    project_.setCanRedo(false);
}

void History::commitCurrent() {
    std::string bytes = encodeNow();
    if (!bytes.empty() || !committed_) committed_ = std::move(bytes);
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
    const QString target = path ? *path : (sessionPath_ ? *sessionPath_ : sessionURL());

    SessionData s;
    s.project = snapshotProject(project_);
    s.filePath = project_.fileURL();
    s.dirty = project_.dirty();
    s.time = project_.time();
    const JsonEncoded e = encodeSession(s);
    if (!e.ok()) {
        // Nothing good to write yet: keep the write pending for when there is.
        encodeError_ = e.error;
        needsAutosave_ = true;
        return false;
    }
    // A session that could not be read back would be lost at the next start: keep the
    // last one that can. The next change asks again.
    if (const std::string problem = readBackProblem(s.project, e.text.size()); !problem.empty()) {
        sessionError_ = "the session is too large to be read again (" + problem + ")";
        return false;
    }
    sessionError_.clear();
    return writeFileAtomically(target, QByteArrayView(e.text.data(), static_cast<qsizetype>(e.text.size())),
                               &sessionError_);
}

bool History::restoreSession(const QString& path) {
    const auto decoded = readSessionFile(path);
    if (!decoded.ok()) return false;
    const SessionData& s = *decoded.value;
    if (s.project.layers.empty()) return false;
    applyProject(project_, s.project, soundLoader_);
    project_.setSelectedID(project_.layers().front()->id());
    project_.setFileURL(s.filePath);
    project_.setDirty(s.dirty);
    project_.setTime(clampTo(s.time, 0, project_.duration()));
    resetHistory();
    return true;
}

} // namespace orvane
