#include "Exporter.h"

#include "ExportFrame.h"
#include "ExportPipeline.h"
#include "MovieWriters.h"
#include "Png.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "sound/Audio.h"
#include "sound/MediaFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

#include <unistd.h>

namespace orvane {

using namespace media;
using namespace movie;

namespace {

const char* kFailed = "Export failed: ";
const char* kWithoutSound = "The movie was saved without sound: ";

// How long one turn of the event loop waits for the pipeline before it lets other work run.
constexpr std::chrono::milliseconds kPipelineWait{3};

// One movie export, stepped by the event loop.
class ExportJob : public QObject {
public:
    ExportJob(ProjectModel& project, QString path, std::function<void()> done)
        : project_(&project), path_(std::move(path)), done_(std::move(done)) {}

    ~ExportJob() override {
        // Whatever happens, no temporary movie outlives its export.
        pipeline_.reset();
        muxer_.reset();
        if (!temp_.isEmpty()) QFile::remove(temp_);
    }

    void start() {
        project_->setIsExporting(true);
        project_->setExportProgress(0);
        project_->setExportError(std::nullopt);
        project_->setCancelExport(false);
        next(&ExportJob::begin);
    }

private:
    using Step = void (ExportJob::*)();

    void next(Step step) {
        QTimer::singleShot(0, this, [this, step] { (this->*step)(); });
    }

    bool cancelled() const { return !project_ || project_->cancelExport(); }

    void fail(const QString& text) {
        if (project_) project_->setExportError(text);
    }

    void begin() {
        if (!project_) return end();
        const PixelSize size = project_->exportSize();
        fps_ = std::max(1, project_->fps());
        codec_ = project_->exportCodec();
        w_ = size.w;
        h_ = size.h;
        const int limit = maxMovieSide(codec_);
        if (std::max(w_, h_) > limit) {
            fail(kFailed + tooBigDescription(limit));
            return end();
        }
        if (auto missing = missingEncoder(codec_)) {
            fail(kFailed + *missing);
            return end();
        }
        frames_ = std::max<std::int64_t>(1, saturatingRound<std::int64_t>(static_cast<double>(fps_) * project_->duration()));
        withSound_ = project_->audio() != nullptr;
        QString target = path_;
        if (withSound_) {
            const QString folder = Exporter::temporaryFolder();
            if (folder.isEmpty()) {
                fail(kFailed + QStringLiteral("The folder for temporary movies cannot be made."));
                return end();
            }
            temp_ = folder + QStringLiteral("/orvane-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                    QStringLiteral(".mov");
            target = temp_;
        } else {
            QFile::remove(path_);
        }
        auto writer = std::make_unique<VideoWriter>();
        if (QString e = writer->open(target, codec_, w_, h_, fps_); !e.isEmpty()) {
            writer.reset();
            fail(kFailed + e);
            return end();
        }
        pipeline_ = std::make_unique<FramePipeline>(std::move(writer), w_, h_, codec_, fps_, exportRenderers(w_, h_));
        next(&ExportJob::frame);
    }

    // Takes the snapshot of frame index_ (once) and hands it to the pipeline; when the
    // pipeline is full the snapshot waits for a later turn.
    void frame() {
        if (cancelled()) {
            // The movie is thrown away, so the encoder's queued frames are not finished.
            pipeline_.reset();
            if (!withSound_) QFile::remove(path_);
            return end();
        }
        if (QString e = pipeline_->error(); !e.isEmpty()) return pipelineFailed(e);
        if (!pending_) pending_ = FrameData::build(*project_, static_cast<double>(index_) / fps_, true);
        if (!pipeline_->offer(*pending_, index_, kPipelineWait)) {
            if (QString e = pipeline_->error(); !e.isEmpty()) return pipelineFailed(e);
            return next(&ExportJob::frame);
        }
        pending_.reset();
        ++index_;
        project_->setExportProgress(static_cast<double>(index_) / static_cast<double>(frames_));
        if (index_ < frames_) return next(&ExportJob::frame);
        pipeline_->finish();
        next(&ExportJob::finishVideo);
    }

    // Waits, a turn at a time, for the encoder to complete the movie.
    void finishVideo() {
        if (cancelled()) {
            pipeline_.reset();
            if (!withSound_) QFile::remove(path_);
            return end();
        }
        if (!pipeline_->stopped(kPipelineWait)) return next(&ExportJob::finishVideo);
        const QString e = pipeline_->error();
        pipeline_.reset();
        if (!e.isEmpty()) {
            fail(kFailed + e);
            return end();
        }
        if (!withSound_) return end();
        next(&ExportJob::openMux);
    }

    void pipelineFailed(const QString& e) {
        pipeline_.reset();
        fail(kFailed + e);
        end();
    }

    void openMux() {
        if (cancelled()) return end();
        const auto audio = project_->audio();
        if (!audio) {
            // The sound was taken away while the frames were written: the movie is silent.
            QFile::remove(path_);
            if (!QFile::copy(temp_, path_)) fail(kFailed + QStringLiteral("Cannot write \u201C%1\u201D.").arg(fileName(path_)));
            return end();
        }
        const AudioResult<DecodedSound> sound = decodeSoundFile(audio->path);
        if (!sound.ok()) return muxFailed(sound.error);
        muxer_ = std::make_unique<SoundMuxer>();
        if (QString e = muxer_->open(temp_, path_, sound.value, project_->audioOffset(), frames_, fps_); !e.isEmpty())
            return muxFailed(e);
        next(&ExportJob::mux);
    }

    void mux() {
        if (cancelled()) {
            muxer_.reset();
            QFile::remove(path_);
            return end();
        }
        bool finished = false;
        QString e = muxer_->step(finished);
        if (e.isEmpty() && finished) e = muxer_->finish();
        if (!e.isEmpty()) return muxFailed(e);
        if (!finished) return next(&ExportJob::mux);
        muxer_.reset();
        if (cancelled()) QFile::remove(path_);
        end();
    }

    void muxFailed(const QString& why) {
        if (muxer_) muxer_->close();
        muxer_.reset();
        QFile::remove(path_);
        QFile source(temp_);
        if (source.copy(path_)) {
            fail(kWithoutSound + why);
            if (cancelled()) QFile::remove(path_);
        } else {
            fail(kFailed + QStringLiteral("Cannot write \u201C%1\u201D: %2.").arg(fileName(path_), source.errorString()));
        }
        end();
    }

    void end() {
        if (!temp_.isEmpty()) QFile::remove(temp_);
        temp_.clear();
        if (project_) project_->setIsExporting(false);
        if (done_) done_();
        emit Exporter::shared().exportFinished(path_);
        deleteLater();
    }

    QPointer<ProjectModel> project_;
    QString path_;
    std::function<void()> done_;
    QString temp_;
    int fps_ = 1;
    int w_ = 0, h_ = 0;
    VideoCodec codec_ = VideoCodec::h264;
    std::int64_t frames_ = 1;
    std::int64_t index_ = 0;
    bool withSound_ = false;
    std::optional<FrameData> pending_; // not yet taken by the pipeline
    std::unique_ptr<FramePipeline> pipeline_;
    std::unique_ptr<SoundMuxer> muxer_;
};

} // namespace

Exporter& Exporter::shared() {
    static Exporter* exporter = new Exporter; // lives for the whole process
    return *exporter;
}

std::optional<QByteArray> Exporter::snapshotPNG(ProjectModel& project) const { return orvane::snapshotPNG(project); }

void Exporter::exportVideo(ProjectModel& project, const QString& path, std::function<void()> done) {
    auto* job = new ExportJob(project, path, std::move(done));
    // Owned by the application, so quitting mid-export still removes the temporary movie.
    if (QCoreApplication* app = QCoreApplication::instance()) job->setParent(app);
    job->start();
}

void Exporter::exportVideoAndWait(ProjectModel& project, const QString& path) {
    QEventLoop loop;
    bool finished = false;
    exportVideo(project, path, [&] {
        finished = true;
        loop.quit();
    });
    if (!finished) loop.exec();
}

QString Exporter::temporaryFolder() {
    const QString dir = QDir::tempPath() + QStringLiteral("/orvane-movies-") + QString::number(::getuid());
    return media::makePrivateDir(dir) ? dir : QString();
}

} // namespace orvane
