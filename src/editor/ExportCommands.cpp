#include "ExportCommands.h"

#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"
#include "document/SoundFileWatch.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"
#include "render/Exporter.h"
#include "render/Png.h"
#include "render/SVGExport.h"

#include <QEventLoop>
#include <QTimer>

namespace orvane {

namespace {

MovieExport* g_running = nullptr;

} // namespace

void saveSnapshot(ProjectModel& project, FilePanels& panels) {
    const auto png = Exporter::shared().snapshotPNG(project);
    if (!png) return;
    const auto path = panels.choosePNGSavePath(project, QStringLiteral("orvane.png"));
    if (!path) return;
    // The message names the file, as the SVG export's does.
    tellExportWrite(project, writeExportFile(*path, *png), QStringLiteral("Could not save the picture: "));
}

void exportVideo(ProjectModel& project, FilePanels& panels) {
    const auto path = panels.chooseMovieSavePath(project, QStringLiteral("orvane.mov"));
    if (!path) return;
    project.pause();
    MovieExport::start(project, *path);
}

void exportSVG(ProjectModel& project, FilePanels& panels) {
    const QString name = displayName(project);
    const QString proposed = name == QLatin1String("Untitled") ? QStringLiteral("orvane.svg") : name + QStringLiteral(".svg");
    const auto choice = panels.chooseSVGSavePath(project, proposed);
    if (!choice) return;
    SVGExport::Options options;
    options.wholeLine = choice->wholeLine;
    options.includeBackground = choice->includeBackground;
    SVGExport::save(project, choice->path, options);
}

MovieExport* MovieExport::running() { return g_running; }

MovieExport* MovieExport::start(ProjectModel& project, const QString& path) {
    // The sound file changed since the window read it and the window has not heard yet:
    // it reads it again now, and the export waits for that, so the movie carries what the
    // window then shows (never a sound the window does not show).
    if (SoundFileWatch* watch = SoundFileWatch::find(project)) watch->checkNow();
    auto copy = std::make_unique<ProjectModel>();
    // The copy shares the live sound track instead of decoding the file again, the reason
    // of a sound the project cannot play, and the load of a recorded sound still on its way.
    const auto sound = project.audio();
    const auto unplayable = project.unplayableSound();
    applyProject(*copy, snapshotProject(project), [sound, unplayable](const QString&) {
        if (sound || !unplayable) return LoadedSound(sound);
        return LoadedSound::failed(unplayable->reason);
    });
    SoundLoading::of(*copy).shareRecorded(SoundLoading::of(project));
    auto* job = new MovieExport(project, std::move(copy), path);
    job->begin();
    return job;
}

void MovieExport::begin() {
    SoundLoading& sounds = SoundLoading::of(*copy_);
    if (!sounds.isBusy()) return run();
    waiting_ = true;
    live_->setExportProgress(0);
    live_->setExportStage(ExportStage::readingSound);
    live_->setIsExporting(true);
    soundArrives_ = connect(&sounds, &SoundLoading::busyChanged, this, [this](bool busy) {
        if (busy) return;
        waiting_ = false;
        disconnect(soundArrives_);
        run();
    });
}

void MovieExport::run() {
    Exporter::shared().exportVideo(*copy_, path_, [this] { finished(); });
    // The copy starts at the stage it already had: the card's wait for the sound ends here.
    if (live_ && !done_) live_->setExportStage(copy_->exportStage());
}

MovieExport::MovieExport(ProjectModel& live, std::unique_ptr<ProjectModel> copy, const QString& path)
    : live_(&live), copy_(std::move(copy)), path_(path) {
    g_running = this;
    live.setCancelExport(false);
    using F = ProjectModel::Field;
    watchNow(this, *copy_, {F::isExporting, F::exportProgress, F::exportStage, F::exportError}, [this](F f) {
        if (!live_) return;
        switch (f) {
        case F::isExporting: live_->setIsExporting(copy_->isExporting()); break;
        case F::exportProgress: live_->setExportProgress(copy_->exportProgress()); break;
        case F::exportStage: live_->setExportStage(copy_->exportStage()); break;
        case F::exportError:
            if (copy_->exportError()) live_->setExportError(copy_->exportError(), copy_->exportErrorSubject());
            break;
        default: break;
        }
    });
    watchNow(this, live, {F::cancelExport}, [this](F) {
        if (!live_ || !live_->cancelExport()) return;
        copy_->setCancelExport(true);
        if (waiting_) finished(); // nothing was written yet
    });
}

MovieExport::~MovieExport() {
    if (g_running == this) g_running = nullptr;
}

void MovieExport::finished() {
    waiting_ = false;
    disconnect(soundArrives_);
    done_ = true;
    if (live_) {
        live_->setIsExporting(false);
        live_->setCancelExport(false);
        live_->setExportStage(ExportStage::rendering);
    }
    if (g_running == this) g_running = nullptr;
    deleteLater();
}

void MovieExport::cancelAndWait() {
    if (done_) return;
    copy_->setCancelExport(true);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // `finished` runs from the exporter on a later turn (at once for an export still
    // waiting for its sound); deleteLater then ends the loop.
    if (waiting_) QTimer::singleShot(0, this, [this] { finished(); });
    if (!done_) loop.exec();
}

} // namespace orvane
