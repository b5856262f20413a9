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
    if (!path && !unwrittenReason_.empty()) {
        if (!mayWriteAgain_ || !mayWriteAgain_()) {
            setSessionProblem(unwrittenReason_, {});
            if (mayWriteAgain_) autosaveLater();
            return false;
        }
        unwrittenReason_.clear();
        mayWriteAgain_ = {};
    }
    const QString target = path ? *path : (sessionPath_ ? *sessionPath_ : sessionURL());

    const ProjectText text = currentText();
    const SessionData around{ProjectData{}, project_.fileURL(), project_.dirty(), project_.time()};
    const std::optional<std::string> bytes = text.empty() ? std::nullopt : encoding_->sessionText(text, around);
    if (!bytes) {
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
    if (const std::string problem = readBackProblem(text, bytes->size()); !problem.empty()) {
        setSessionProblem("the session is too large to be read again (" + problem + ")", folder);
        return false;
    }
    std::string error;
    if (!writeFileAtomically(target, QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())), &error)) {
        // The work of this window would be lost with it: the window says so while it
        // lasts, and the write is tried again until it succeeds.
        if (error.empty()) error = "the file could not be written";
        setSessionProblem(std::move(error), folder);
        if (!path) autosaveLater();
        return false;
    }
    // A copy written elsewhere says nothing of the session file this window leaves alone.
    if (!path || unwrittenReason_.empty()) setSessionProblem({}, {});
    return true;
}

void History::keepSessionUnwritten(const std::string& reason, std::function<bool()> mayWriteAgain) {
    unwrittenReason_ = reason;
    mayWriteAgain_ = std::move(mayWriteAgain);
    setSessionProblem(reason, {});
}

void History::setSessionProblem(std::string reason, const QString& folder) {
    if (reason == sessionError_ && folder == sessionFolder_) return;
    sessionError_ = std::move(reason);
    sessionFolder_ = folder;
    emit sessionProblemChanged();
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
