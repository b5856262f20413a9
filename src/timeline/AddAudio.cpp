#include "AddAudio.h"

#include "timeline/rules/SoundRow.h"

#include "document/SoundFileWatch.h"
#include "document/SoundLoading.h"
#include "editor/UserHold.h"
#include "model/ProjectModel.h"

#include <QCursor>
#include <QGuiApplication>

namespace orvane {

namespace {

// The wait cursor for the length of a scope, when there is a GUI application.
class BusyCursor {
public:
    explicit BusyCursor(bool wanted = true)
        : on_(wanted && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (on_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor() {
        if (on_) QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool on_;
};

// The busy cursor while any sound of a project loads in the background: the window still
// answers, so it is the pointer with a busy mark rather than the wait cursor. A child of the
// project's SoundLoading, it takes the cursor back when that goes too.
class LoadingCursor : public QObject {
public:
    explicit LoadingCursor(SoundLoading& sounds) : QObject(&sounds) {
        connect(&sounds, &SoundLoading::busyChanged, this, &LoadingCursor::show);
        show(sounds.isBusy());
    }
    ~LoadingCursor() override { show(false); }

private:
    void show(bool busy) {
        if (busy == shown_ || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
        shown_ = busy;
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    }

    bool shown_ = false;
};

} // namespace

bool addAudioFromPath(ProjectModel& project, const QString& path, PlayerOutput output) {
    AudioResult<std::unique_ptr<AudioTrack>> loaded;
    {
        BusyCursor busy;
        loaded = loadAudioTrack(path, kWaveformBuckets, output);
    }
    if (!loaded.ok() || !loaded.value) {
        // The user chose this file: say why it is not the project's sound.
        project.setExportError(soundNotLoadedText(path, loaded.error), ErrorSubject::addingSound);
        return false;
    }
    installSound(project, std::shared_ptr<AudioTrack>(std::move(loaded.value)));
    return true;
}

bool addAudio(ProjectModel& project, const SoundPathChooser& choose, PlayerOutput output) {
    const std::optional<QString> path = choose ? choose() : std::nullopt;
    if (!path || path->isEmpty()) return false;
    return addAudioFromPath(project, *path, output);
}

void startAddingAudio(ProjectModel& project, const QString& path, PlayerOutput output) {
    SoundLoading& sounds = SoundLoading::of(project);
    const BusyCursor busy(!sounds.inBackground()); // a load in the background shows its own
    sounds.add(path, output, installSound);
}

AddAudioCommand addAudioCommand(FilePanels& panels, PlayerOutput output) {
    return [&panels, output](ProjectModel& project) {
        const std::optional<QString> path = panels.chooseSoundOpenPath(project);
        if (path && !path->isEmpty()) startAddingAudio(project, *path, output);
    };
}

void loadSoundsInBackground(ProjectModel& project) {
    SoundLoading& sounds = SoundLoading::of(project);
    if (sounds.inBackground()) return;
    sounds.setInBackground(true);
    // A sound's row and card come with it: never under an open menu or a drag.
    sounds.setReadyToApply([] { return !userHoldsSomething(); });
    new LoadingCursor(sounds);
    SoundFileWatch::follow(project);
}

} // namespace orvane
