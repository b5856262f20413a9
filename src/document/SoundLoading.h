#pragma once
// How a project gets its sound. Two kinds of request reach it: a record names a sound (opening a
// file, undo and redo, restoring the session, a new project), and the user adds one. Either
// is loaded at once (the default: headless runs, tests, the self test) or, for the window's
// project, on a thread of its own (BackgroundSoundLoad) while the window goes on; the track
// is installed here, on the main thread, when it arrives.
//
// The latest request wins. A record replaces the project's sound at once: until its file
// has loaded the project holds no track, but the record's path and offset stay the
// project's (snapshotProject writes them), so saving, the session and undo never lose
// them, and the track's arrival changes nothing they hold. A recorded sound that does not
// load stays the project's too, as its unplayable sound with the reason; a later record
// naming it tries its file again. A record also gives up a sound still being added: the
// project it was added to is gone. An added sound changes nothing until it has loaded;
// then it replaces whatever sound there is, a recorded one still loading or an unplayable
// one included; one that does not load is reported in the project's alert text. A result
// that is no longer wanted is never installed.
//
// A loaded sound is installed only while the window is ready for it (setReadyToApply):
// the sound's row and card are made or redrawn as it comes, so it waits while a menu, a
// popup or a dialog is open, and comes once it closes.
//
// The project's sound can also be read again from its file (the file changed on the disk,
// went or came back: SoundFileWatch). Meanwhile the project keeps what it has, the track or
// the reason there is none; the new track then takes its place at the same offset, or the
// sound becomes unplayable with the reason. Nothing the project's record holds changes, so
// no undo step appears and the project is not edited.

#include "document/ArrivalGate.h"
#include "model/ProjectModel.h"
#include "sound/Audio.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class BackgroundSoundLoad;

// What loading a sound file gave: a track, or none and why (a loader may not say).
struct LoadedSound {
    std::shared_ptr<AudioTrack> track;
    QString error;

    LoadedSound() = default;
    // A loader that gives only a track (or none) says nothing of why.
    LoadedSound(std::shared_ptr<AudioTrack> t) : track(std::move(t)) {} // NOLINT(google-explicit-constructor)
    LoadedSound(std::nullptr_t) {}                                      // NOLINT(google-explicit-constructor)
    static LoadedSound failed(QString why) {
        LoadedSound out;
        out.error = std::move(why);
        return out;
    }
};

// Why the sound at `path` did not load, as shown: the loader's reason, bounded, or when it
// gave none the plain fact with the file's name.
QString soundNotLoadedText(const QString& path, const QString& error);

// Loads the sound file at a path.
using SoundLoader = std::function<LoadedSound(const QString& path)>;
// Puts a sound the user added into the project.
using SoundInstaller = std::function<void(ProjectModel&, std::shared_ptr<AudioTrack>)>;

class SoundLoading : public QObject {
    Q_OBJECT
public:
    // The loading of `project`'s sound, made on first use and owned by the project.
    static SoundLoading& of(ProjectModel& project);
    // The same, when it exists.
    static const SoundLoading* find(const ProjectModel& project);

    explicit SoundLoading(ProjectModel& project);
    ~SoundLoading() override;

    // From now on, sounds load on a thread of their own (the window's project).
    void setInBackground(bool on) { background_ = on; }
    bool inBackground() const { return background_; }
    // Asked before a sound loaded in the background is installed (or its failure told):
    // false while the window is not ready for it; it is then asked again a little later.
    void setReadyToApply(std::function<bool()> ready) { arrivals_.setReady(std::move(ready)); }

    // The sound a record names (none: no sound) at its offset. With a `loader`, that loads
    // it at once; without, the sound loads in the background when so set, else at once
    // with the default loader. A sound already there or on its way is not loaded again.
    void applyRecorded(const std::optional<QString>& path, double offset, const SoundLoader& loader);
    // A sound the user chose: loaded for `output`, then handed to `install` unless a later
    // request came first. When it does not load, the project's sound stays as it was and
    // the reason becomes the project's alert text (`exportError`).
    void add(const QString& path, PlayerOutput output, SoundInstaller install);
    // Reads the project's sound again from its file: a recorded sound still loading starts
    // again; a loaded or unplayable one is read anew, and the project keeps it until the new
    // try ends. A sound being added is not touched; without a sound nothing happens.
    void reload();
    // A copy of a project (an export's) waits for the recorded sound its original is still
    // loading, or for the sound it is reading again, sharing the one load.
    void shareRecorded(const SoundLoading& original);

    // The recorded sound still loading.
    struct Recorded {
        QString path;
        double offset = 0;
    };
    std::optional<Recorded> recorded() const;
    // Whether the project's sound is being read again.
    bool isReloading() const { return reloaded_.has_value(); }
    // Whether any sound is loading.
    bool isBusy() const { return recorded_.has_value() || added_.has_value() || reloaded_.has_value(); }
    // Gives every load up (quitting): the workers are told to stop, and nothing waits for
    // them here (SoundWorkers: stopEveryWorker does).
    void stop();
    // Waits until no worker decodes for this project, without installing anything: what
    // they made still arrives with the event loop (and is installed if still wanted).
    void waitForWorkers();

signals:
    void busyChanged(bool busy);
    // The recorded sound still loading changed: another path or offset, or none any more.
    // What the project's record holds changes with it, while no field of the project does.
    void recordedChanged();

private:
    struct Load {
        std::shared_ptr<BackgroundSoundLoad> load;
        QMetaObject::Connection arrival;
    };
    struct RecordedLoad : Load {
        QString path;
        double offset = 0;
    };
    struct AddedLoad : Load {
        SoundInstaller install;
    };
    struct ReloadedLoad : Load {
        QString path;
    };

    Load follow(std::shared_ptr<BackgroundSoundLoad> load, void (SoundLoading::*arrived)(BackgroundSoundLoad*));
    void recordedArrived(BackgroundSoundLoad* load);
    void addedArrived(BackgroundSoundLoad* load);
    void reloadedArrived(BackgroundSoundLoad* load);
    // The sound at `path` read again: installed, or unplayable with `error`, while the
    // project still names that file.
    void installReloaded(const QString& path, std::shared_ptr<AudioTrack> track, const QString& error);
    // Gives the recorded sound up; `quietly` (the project is going) tells nobody.
    void dropRecorded(bool quietly = false);
    void dropAdded();
    void dropReloaded();
    // The recorded sound at `path` did not load: the project keeps naming it, at `offset`.
    void keepUnplayable(const QString& path, double offset, const QString& error);
    void busyMayHaveChanged();

    ProjectModel& project_;
    ArrivalGate arrivals_; // loads that ended, waiting for the window
    bool background_ = false;
    bool wasBusy_ = false;
    std::optional<RecordedLoad> recorded_;
    std::optional<AddedLoad> added_;
    std::optional<ReloadedLoad> reloaded_;
};

} // namespace orvane
