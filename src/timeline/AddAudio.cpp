#include "AddAudio.h"

#include "timeline/rules/SoundRow.h"

#include "model/ProjectModel.h"

#include <QCursor>
#include <QGuiApplication>

namespace orvane {

namespace {

// The wait cursor for the length of a scope, when there is a GUI application.
class BusyCursor {
public:
    BusyCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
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

} // namespace

bool addAudioFromPath(ProjectModel& project, const QString& path, PlayerOutput output) {
    AudioResult<std::unique_ptr<AudioTrack>> loaded;
    {
        BusyCursor busy;
        loaded = loadAudioTrack(path, kWaveformBuckets, output);
    }
    if (!loaded.ok() || !loaded.value) return false;
    installSound(project, std::shared_ptr<AudioTrack>(std::move(loaded.value)));
    return true;
}

bool addAudio(ProjectModel& project, const SoundPathChooser& choose, PlayerOutput output) {
    const std::optional<QString> path = choose ? choose() : std::nullopt;
    if (!path || path->isEmpty()) return false;
    return addAudioFromPath(project, *path, output);
}

AddAudioCommand addAudioCommand(FilePanels& panels, PlayerOutput output) {
    return [&panels, output](ProjectModel& project) {
        addAudio(project, [&panels, &project] { return panels.chooseSoundOpenPath(project); }, output);
    };
}

} // namespace orvane
