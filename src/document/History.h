#pragma once
// Undo and redo by whole-project encodings, the housekeeping timer that turns changes
// into undo steps, and the autosaved session file.
//
// No editing operation records undo steps itself. Every 0.3 s the housekeeping step
// takes the project's canonical encoding and compares it with the last committed one; a
// difference becomes one undo step (200 kept). Nothing happens while a mouse button is
// held, while housekeeping is held (a dialog previewing its edit live, a wheel gesture on a
// focused control) or while an export runs, so a drag, a dialog's visit or a wheel gesture
// of any length is one step. The same step writes the
// session file (the project, its file, its dirty flag and its playhead) when a change is
// pending and more than 2 s have passed since the last write.
//
// The encoding costs what changed, not the project: LiveEncoding marks what the model's
// notifications touch and writes only that again, and an encoding is a list of pieces
// (ProjectText) that the steps share. With nothing changed a tick compares two pointers,
// and when neither a change nor a session write is pending the timer rests until the
// next change, which wakes it on the grid of ticks it would have kept. Undo and redo
// apply the pieces' records and contents; nothing is read back from text.
//
// A project whose state cannot be encoded (a non-finite number somewhere) never stops
// the history: housekeeping keeps the last good state committed and leaves the autosave
// pending until the project can be encoded again.
//
// The history of a project is a child object of it (History::of), so it lives and dies
// with the project. Session writes to the default location happen only after
// setSessionEnabled(true), which only the application's shared project gets; every other
// project (tests, headless runs, the self test) writes a session only where told.

#include "document/Document.h"
#include "document/LiveEncoding.h"
#include "document/ProjectText.h"
#include "document/SessionOnDisk.h"
#include "document/Snapshot.h"
#include "model/ProjectModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace orvane {

class History : public QObject {
    Q_OBJECT
public:
    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;
    // Whether a mouse button is held right now.
    using MouseProbe = std::function<bool()>;

    static constexpr std::size_t kMaxUndoSteps = 200;
    static constexpr int kHousekeepingIntervalMs = 300;
    static constexpr double kAutosaveInterval = 2.0; // seconds, strictly more between writes
    // After a failed write of the session to its default place the write is tried again,
    // this long after the failure (a full disk is not rewritten every 2 s).
    static constexpr double kSessionRetryInterval = 10.0;

    // The history of `project`, made on first use and owned by the project.
    static History& of(ProjectModel& project);

    explicit History(ProjectModel& project);
    ~History() override;

    ProjectModel& project() const { return project_; }

    // Commits the current state and starts the repeating housekeeping timer (replacing
    // one that runs). The timer rests while there is nothing to do (houseTimer() is then
    // not active) and wakes at the next change.
    void startHousekeeping();
    // One housekeeping step.
    void housekeeping(bool mouseDown);
    // Both first run a housekeeping step, so a change not yet committed becomes a step
    // of its own and is never lost.
    void undo();
    void redo();
    // Holds housekeeping as a held mouse button does, until every hold is released: an
    // edit previewed live over many turns (a colour dialog's visit) becomes one undo step
    // at most, and none when it ends where it began. See HousekeepingHold.
    void holdHousekeeping() { ++holds_; }
    void releaseHousekeeping() {
        if (holds_ > 0) --holds_;
    }
    bool housekeepingHeld() const { return holds_ > 0; }
    // Holds the housekeeping of every project, as a held mouse button does: a gesture that
    // holds no button (the turns of one wheel gesture on a focused control) and knows no
    // project becomes one undo step.
    static void holdEveryHousekeeping();
    static void releaseEveryHousekeeping();
    static bool everyHousekeepingHeld();
    // Empties both stacks and commits the current state; says restarted().
    void resetHistory();
    // Commits the current state without recording a step (after the project was written
    // to its file, so changes of the last moments do not become a step of their own).
    void commitCurrent();
    // The canonical encoding of the project as it is now; empty when it cannot be
    // encoded (encodeError() says why).
    ProjectText currentText();
    // The live encoding (opening a file hands it the file's own layer texts).
    LiveEncoding& encoding() const { return *encoding_; }

    // Writes the session record atomically to `path`, or to the default location when
    // none is given and session saving is enabled. True when a file was written. At the
    // default location a file is written over only while it is still the one this window
    // restored or last wrote; any other file there is first moved aside as a kept copy
    // (sessionNote() names it), and one that could not be read is left as it is and not
    // written over while it cannot be read (sessionError() says so; the write is tried
    // again). A session put in place whose folder could not be synced is written, and
    // this window's from then on; the window says nothing of it (the next autosave
    // syncs the folder again).
    bool saveSession(const std::optional<QString>& path = std::nullopt);

    // What restoring a session file found there.
    enum class SessionFound {
        restored,   // a session, now the project's
        missing,    // no file
        unreadable, // a file that could not be read (reason)
        damaged,    // bytes read and found not to be a session (reason)
        empty,      // a session whose project has no layers: read, and ignored
    };
    struct SessionRead {
        SessionFound found = SessionFound::missing;
        std::string reason;
    };
    // Restores a session file (the project is untouched unless it was restored), and
    // remembers which file it read for later writes to that place (see saveSession).
    SessionRead restoreSessionFile(const QString& path);
    // restoreSessionFile(path) restored a session.
    bool restoreSession(const QString& path) { return restoreSessionFile(path).found == SessionFound::restored; }
    // The file at `path` is gone (moved aside): a later write there makes a new one.
    void sessionFileGone(const QString& path) { onDisk_.forget(path); }

    // "session.json" in the folder "Orvane" of the user's XDG data folder; the folder is
    // created on every call (a failure is ignored).
    static QString sessionURL();

    // --- State (unobserved; `dirty`, `canUndo` and `canRedo` live in the project) ---
    const std::deque<ProjectText>& undoStack() const { return undoStack_; }
    const std::deque<ProjectText>& redoStack() const { return redoStack_; }
    // The bytes of the committed encoding (a copy). None until startHousekeeping() or
    // resetHistory() first runs. Empty text when the project could not be encoded at
    // that moment.
    std::optional<std::string> committed() const;
    const std::optional<ProjectText>& committedText() const { return committed_; }
    QTimer* houseTimer() const { return houseTimer_; }
    bool needsAutosave() const { return needsAutosave_; }
    double lastAutosave() const { return lastAutosave_; }
    bool sessionEnabled() const { return sessionEnabled_; }
    // Switched on once at start-up for the application's project; never off again.
    void setSessionEnabled() { sessionEnabled_ = true; }
    // Asked before every write of the session to its default place: empty when this
    // window may write it there now, else why not (another window may write it). While it
    // refuses, saveSession() without a path writes nothing there, sessionError() says why
    // and the write is tried again. It is asked once at once, so the window says why from
    // the start.
    using SessionGuard = std::function<std::string()>;
    void setSessionGuard(SessionGuard guard);
    // Why the project could not be encoded at the last attempt; empty when it could.
    const std::string& encodeError() const { return encodeError_; }
    // Why the last session write that got as far as writing did not happen (a session too
    // large to be read again, a failed write); empty when it was written.
    // sessionProblemChanged() tells when it changes.
    const std::string& sessionError() const { return sessionError_; }
    // The folder of the session file that last failed to be written (empty when none did).
    const QString& sessionFolder() const { return sessionFolder_; }
    // What the window says after a session file that was not its own was moved aside to
    // make way for its session: where it went. Empty until that happens; it stays, since
    // it names where another window's work now is. sessionProblemChanged() tells.
    const QString& sessionNote() const { return sessionNote_; }

    // --- Injection (tests, headless runs) ---
    void setClock(Clock clock);
    void setMouseProbe(MouseProbe probe);
    // Replaces the default session location for this project.
    void setSessionPath(const QString& path) { sessionPath_ = path; }
    // The loader used when undo, redo and restore apply a record.
    void setSoundLoader(SoundLoader loader) { soundLoader_ = std::move(loader); }
    const SoundLoader& soundLoader() const { return soundLoader_; }

    double now() const { return clock_(); }

signals:
    // sessionError(), sessionFolder() or sessionNote() changed: a write failed, or
    // succeeded after one failed, or a file was moved aside to make way for one.
    void sessionProblemChanged();
    // The history started over from the project as it is now (resetHistory: a new or an
    // opened project, a restored session).
    void restarted();

private:
    // Records the outcome of a session write for sessionError().
    void setSessionProblem(std::string reason, const QString& folder);
    // Keeps the default session file unwritten for `reason` (the notice says it) and tries
    // the write again later.
    void refuseDefaultWrite(std::string reason, const QString& folder);
    // Where the session is written when no path is given.
    QString defaultSessionPath() const { return sessionPath_ ? *sessionPath_ : sessionURL(); }
    // Asks the guard; false (the problem recorded, the write kept pending) when it refuses.
    bool guardAllows();
    // Replaces the project's content with a step's and commits what it then holds.
    void applyEntry(ProjectText entry);
    // A timer tick: one housekeeping step, then a rest when nothing is pending.
    void tick();
    // After a rest, the timer starts again at the next tick of its grid.
    void wake();
    // A session write is pending.
    void autosaveLater();

    ProjectModel& project_;
    LiveEncoding* encoding_;
    std::deque<ProjectText> undoStack_;
    std::deque<ProjectText> redoStack_;
    std::optional<ProjectText> committed_;
    QTimer* houseTimer_ = nullptr;
    QTimer* wakeTimer_ = nullptr;
    QElapsedTimer grid_; // ticks fall on whole intervals since the timer started
    bool parked_ = false;
    bool needsAutosave_ = false;
    double lastAutosave_;
    bool sessionEnabled_ = false;
    std::string encodeError_;
    std::string sessionError_;
    SessionGuard sessionGuard_;
    // The last write to the default place was refused (by the guard, or a file left
    // alone): a copy written elsewhere says nothing of it.
    bool defaultRefused_ = false;
    SessionOnDisk onDisk_;
    QString sessionFolder_;
    QString sessionNote_;
    Clock clock_;
    MouseProbe mouseProbe_;
    std::optional<QString> sessionPath_;
    SoundLoader soundLoader_;
    int holds_ = 0;
};

// Holds a project's housekeeping for as long as it lives, or until released; harmless
// when the project (and its history) went first.
class HousekeepingHold {
public:
    explicit HousekeepingHold(History& history) : history_(&history) { history.holdHousekeeping(); }
    ~HousekeepingHold() { release(); }
    HousekeepingHold(const HousekeepingHold&) = delete;
    HousekeepingHold& operator=(const HousekeepingHold&) = delete;
    void release() {
        if (history_) history_->releaseHousekeeping();
        history_ = nullptr;
    }

private:
    QPointer<History> history_;
};

} // namespace orvane
