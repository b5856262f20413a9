#pragma once
// The window follows the file of its project's sound. When the file changes on the disk
// (rewritten in place, or a new one renamed over it, as a mix rendered again often is),
// goes, or comes back, the sound is read again (SoundLoading::reload): the window then
// shows and plays the new sound, with its waveform, bands and spectrum, or says why it
// cannot. Reading it again changes nothing the project's record holds: no undo step, no
// edit.
//
// The file is watched, and so is its folder (a file renamed over it ends a watch of the
// file; one that comes back appears in its folder), or the nearest folder above it that
// exists (a folder moved away, a drive not mounted). Changes are taken once the file has
// been quiet a moment, and only a file whose version (SoundLoading's track knows the one
// it read) differs from what the window holds is read again.

#include "model/AudioRecords.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

namespace orvane {

class ProjectModel;
class SoundLoading;

class SoundFileWatch : public QObject {
    Q_OBJECT
public:
    // How long the file must be quiet before it is looked at.
    static constexpr std::chrono::milliseconds kQuiet{300};

    // From now on `project`'s sound file is followed (once per project).
    static void follow(ProjectModel& project);
    // The watch of `project`, when it is followed.
    static SoundFileWatch* find(ProjectModel& project);

    // Looks at the file now: when it is not the version the project holds (or last tried),
    // it is read again. True when a new read started.
    bool checkNow();
    // A change was heard (or the sound was retargeted) and the file will be looked at once
    // it has been quiet for kQuiet; checkNow() does it at once.
    bool checkPending() const { return quiet_.isActive(); }

private:
    SoundFileWatch(ProjectModel& project, SoundLoading& sounds);
    // The file the project names: the recorded one still loading, the loaded one, or the
    // one it cannot play; empty without any.
    QString namedPath() const;
    // The project's sound changed: what is followed, and the version it holds.
    void retarget();
    // Watches the file and its folder (or the nearest folder above that exists).
    void rewatch();
    void heard();

    ProjectModel& project_;
    SoundLoading& sounds_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QString path_;
    FileVersion seen_; // of the file as the project holds it, or as last tried
};

} // namespace orvane
