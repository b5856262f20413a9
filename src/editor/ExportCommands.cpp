#include "ExportCommands.h"

#include "document/FileIO.h"
#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"
#include "render/Exporter.h"
#include "render/SVGExport.h"

#include <QEventLoop>

namespace orvane {

namespace {

MovieExport* g_running = nullptr;

} // namespace

void saveSnapshot(ProjectModel& project, FilePanels& panels) {
    const auto png = Exporter::shared().snapshotPNG(project);
    if (!png) return;
    const auto path = panels.choosePNGSavePath(project, QStringLiteral("orvane.png"));
    if (!path) return;
    std::string error;
    if (!writeFileAtomically(*path, *png, &error))
        project.setExportError(QStringLiteral("Could not save the picture: ") +
                               boundedText(QString::fromStdString(error), kReasonTextMax));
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
    auto copy = std::make_unique<ProjectModel>();
    // The copy shares the live sound track instead of decoding the file again.
    const auto sound = project.audio();
    applyProject(*copy, snapshotProject(project),
                 [sound](const QString&) { return sound; });
    auto* job = new MovieExport(project, std::move(copy));
    Exporter::shared().exportVideo(*job->copy_, path, [job] { job->finished(); });
    return job;
}

MovieExport::MovieExport(ProjectModel& live, std::unique_ptr<ProjectModel> copy)
    : live_(&live), copy_(std::move(copy)) {
    g_running = this;
    live.setCancelExport(false);
    using F = ProjectModel::Field;
    watchNow(this, *copy_, {F::isExporting, F::exportProgress, F::exportError}, [this](F f) {
        if (!live_) return;
        switch (f) {
        case F::isExporting: live_->setIsExporting(copy_->isExporting()); break;
        case F::exportProgress: live_->setExportProgress(copy_->exportProgress()); break;
        case F::exportError: if (copy_->exportError()) live_->setExportError(copy_->exportError()); break;
        default: break;
        }
    });
    watchNow(this, live, {F::cancelExport}, [this](F) {
        if (live_ && live_->cancelExport()) copy_->setCancelExport(true);
    });
}

MovieExport::~MovieExport() {
    if (g_running == this) g_running = nullptr;
}

void MovieExport::finished() {
    done_ = true;
    if (live_) {
        live_->setIsExporting(false);
        live_->setCancelExport(false);
    }
    if (g_running == this) g_running = nullptr;
    deleteLater();
}

void MovieExport::cancelAndWait() {
    if (done_) return;
    copy_->setCancelExport(true);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // `finished` runs from the exporter on a later turn; deleteLater then ends the loop.
    if (!done_) loop.exec();
}

} // namespace orvane
