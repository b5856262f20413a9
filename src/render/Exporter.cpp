#include "Exporter.h"

#include "ExportFrame.h"
#include "ExportPipeline.h"
#include "MovieWriters.h"
#include "Png.h"
#include "model/AtomicWrite.h"
#include "model/Numeric.h"
#include "model/ShownText.h"
#include "model/ProjectModel.h"
#include "model/SystemError.h"
#include "model/WriteFailure.h"
#include "model/WriteLeftovers.h"
#include "sound/Audio.h"
#include "sound/MediaFiles.h"
#include "sound/MovieSoundRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <cerrno>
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

// One movie export, stepped by the event loop. The movie is written to a partial file
// beside the destination (with a sound, first to a temporary movie in the private
// folder) and takes the destination's place only when it is complete: a failed or
// cancelled export leaves the destination as it was.
class ExportJob : public QObject {
public:
    ExportJob(ProjectModel& project, QString path, std::function<void()> done)
        : project_(&project), path_(std::move(path)), done_(std::move(done)) {}

    ~ExportJob() override {
        // Whatever happens, no temporary or partial movie outlives its export.
        soundRead_.reset();
        pipeline_.reset();
        muxer_.reset();
        removeLeftovers();
    }

    void start() {
        project_->setIsExporting(true);
        project_->setExportProgress(0);
        project_->setExportError(std::nullopt);
        project_->setCancelExport(false);
        project_->setExportStage(ExportStage::rendering);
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
        const std::shared_ptr<AudioTrack> sound = project_->audio();
        withSound_ = sound != nullptr;
        // A sound the project names but cannot play: the movie is made without it, and says so.
        if (!withSound_ && project_->unplayableSound()) silentBecause_ = project_->unplayableSound()->reason;
        const QString folder = Exporter::temporaryFolder();
        if (withSound_ && folder.isEmpty()) {
            fail(kFailed + QStringLiteral("The folder for temporary movies cannot be made."));
            return end();
        }
        // The movie replaces what the destination names as every written file does: a
        // symbolic link is written through, the partial movie beside the file it leads to.
        std::string why;
        if (!fileToReplace(path_, target_, &why)) {
            fail(kFailed + boundedText(QString::fromStdString(why), kReasonTextMax) + QLatin1Char('.'));
            return end();
        }
        // The partial movie is made beside the file it replaces, named and locked as every
        // write's temporary file is; then the claim names it and the temporary movie, which
        // is made (and locked) only once claimed. A start after a kill removes what the
        // claim names. Without the private folder a silent export runs unclaimed, its
        // partial movie locked all the same, and only the next export to the same
        // destination then removes what a kill left.
        partialFile_ = std::make_unique<WriteTemporary>();
        if (!partialFile_->make(target_)) {
            fail(kFailed + writeErrorText(shownFileName(path_), QFileInfo(target_).absolutePath(), partialFile_->error()) +
                 QLatin1Char('.'));
            return end();
        }
        ::close(partialFile_->takeDescriptor());
        partial_ = QFile::decodeName(partialFile_->path());
        if (!folder.isEmpty() && !claimFiles(folder)) return end();
        if (withSound_) {
            temporaryFile_ = std::make_unique<WriteTemporary>();
            if (!temporaryFile_->makeAt(temp_)) {
                temp_.clear(); // not made here: not this export's to remove
                fail(kFailed + QStringLiteral("The temporary movie cannot be made: %1.").arg(systemErrorText(temporaryFile_->error())));
                return end();
            }
            ::close(temporaryFile_->takeDescriptor());
        }
        auto writer = std::make_unique<VideoWriter>();
        if (QString e = writer->open(withSound_ ? temp_ : partial_, codec_, w_, h_, fps_, path_); !e.isEmpty()) {
            writer.reset();
            fail(kFailed + e);
            return end();
        }
        pipeline_ = std::make_unique<FramePipeline>(std::move(writer), w_, h_, codec_, fps_, exportRenderers(w_, h_));
        // The sound as the project holds it now, read while the frames are drawn: the file
        // of the track at its offset, and only the version of the file it was loaded from.
        if (withSound_) {
            offset_ = project_->audioOffset();
            soundRead_ = MovieSoundRead::start(sound->path, sound->version);
        }
        next(&ExportJob::frame);
    }

    // Claims the partial movie and the temporary one (named now, made after) in `folder`.
    // A start removing stale claims may take a claim as it is made: another identifier
    // then does. An export whose files cannot be claimed does not run: another start's
    // sweep would take them from under it.
    bool claimFiles(const QString& folder) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QString id = LeftoverClaim::newId();
            temp_ = withSound_ ? folder + QLatin1Char('/') + LeftoverClaim::fileName(id, QStringLiteral(".mov")) : QString();
            if (claim_.make(folder, id, withSound_ ? QStringList{partial_, temp_} : QStringList{partial_})) return true;
            temp_.clear();
            if (claim_.error() != EWOULDBLOCK) break;
        }
        fail(kFailed + QStringLiteral("The folder for temporary movies cannot be used: %1.").arg(systemErrorText(claim_.error())));
        return false;
    }

    // Takes the snapshot of frame index_ (once) and hands it to the pipeline; when the
    // pipeline is full the snapshot waits for a later turn.
    void frame() {
        if (cancelled()) {
            // The movie is thrown away, so the encoder's queued frames are not finished.
            pipeline_.reset();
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
            return end();
        }
        if (!pipeline_->stopped(kPipelineWait)) return next(&ExportJob::finishVideo);
        const QString e = pipeline_->error();
        pipeline_.reset();
        if (!e.isEmpty()) {
            fail(kFailed + e);
            return end();
        }
        if (!withSound_) {
            // Said before the commit, which words a failure instead or adds its note.
            if (!silentBecause_.isEmpty()) fail(kWithoutSound + silentBecause_);
            commit();
            return end();
        }
        next(&ExportJob::awaitSound);
    }

    void pipelineFailed(const QString& e) {
        pipeline_.reset();
        fail(kFailed + e);
        end();
    }

    // The frames are written; the sound, read meanwhile, may not be in yet. Then the card
    // says so, the window goes on, and Cancel ends the export at once.
    void awaitSound() {
        if (cancelled()) return end();
        if (soundRead_->isFinished()) return openMux();
        project_->setExportStage(ExportStage::readingSound);
        const auto stopWaiting = [this] {
            for (const QMetaObject::Connection& c : waits_) disconnect(c);
            waits_.clear();
        };
        waits_.push_back(connect(soundRead_.get(), &MovieSoundRead::finished, this, [this, stopWaiting] {
            stopWaiting();
            next(&ExportJob::openMux);
        }));
        waits_.push_back(connect(project_, &ProjectModel::changed, this, [this, stopWaiting](ProjectModel::Field f) {
            if (f != ProjectModel::Field::cancelExport || !cancelled()) return;
            stopWaiting();
            end();
        }));
        waits_.push_back(connect(project_, &QObject::destroyed, this, [this, stopWaiting] {
            stopWaiting();
            end();
        }));
    }

    void openMux() {
        if (cancelled()) return end();
        project_->setExportStage(ExportStage::rendering);
        AudioResult<MovieSound> sound = soundRead_->takeResult();
        soundRead_.reset();
        if (!sound.ok()) return muxFailed(sound.error);
        muxer_ = std::make_unique<SoundMuxer>();
        if (QString e = muxer_->open(temp_, partial_, std::move(sound.value), offset_, frames_, fps_, path_); !e.isEmpty())
            return muxFailed(e);
        next(&ExportJob::mux);
    }

    void mux() {
        if (cancelled()) {
            muxer_.reset();
            return end();
        }
        bool finished = false;
        QString e = muxer_->step(finished);
        if (e.isEmpty() && finished) e = muxer_->finish();
        if (!e.isEmpty()) return muxFailed(e);
        if (!finished) return next(&ExportJob::mux);
        muxer_.reset();
        if (!cancelled()) commit();
        end();
    }

    // The sound could not be added: the silent movie takes the destination's place. It is
    // copied into the partial movie, the file made, claimed and locked at the start, so
    // no sweep can take it meanwhile and nothing but the partial movie is ever made
    // beside the destination.
    void muxFailed(const QString& why) {
        if (muxer_) muxer_->close();
        muxer_.reset();
        int err = 0;
        if (const int fd = partialFile_->openEmptied(); fd < 0) {
            err = partialFile_->error();
        } else {
            err = copyFileInto(temp_, fd);
            if (::close(fd) != 0 && err == 0) err = errno;
        }
        if (err != 0) {
            fail(kFailed + writeErrorText(shownFileName(path_), QFileInfo(target_).absolutePath(), err) + QLatin1Char('.'));
        } else {
            fail(kWithoutSound + why);
            if (!cancelled()) commit();
        }
        end();
    }

    // The complete movie replaces the destination; a failure says so and leaves it as it
    // was. A movie in place whose folder could not be synced is saved, and the error
    // text says so too (after what it says already).
    void commit() {
        std::string why;
        const WriteOutcome outcome = commitReplacement(partial_, target_, shownFileName(path_), &why);
        partial_.clear(); // renamed, or removed when nothing was replaced
        const QString said = boundedText(QString::fromStdString(why), kReasonTextMax);
        switch (outcome) {
        case WriteOutcome::done: return;
        case WriteOutcome::notDurable: {
            const std::optional<QString> before = project_ ? project_->exportError() : std::nullopt;
            return fail(before ? *before + QLatin1Char('\n') + said : said);
        }
        case WriteOutcome::notReplaced: break;
        }
        fail(kFailed + said + QLatin1Char('.'));
    }

    void removeLeftovers() {
        if (!temp_.isEmpty()) QFile::remove(temp_);
        if (!partial_.isEmpty()) QFile::remove(partial_);
        temp_.clear();
        partial_.clear();
        partialFile_.reset();
        temporaryFile_.reset();
        claim_.release();
    }

    void end() {
        soundRead_.reset(); // a read still going is given up
        removeLeftovers();
        // What killed exports to this destination left beside it goes too.
        if (!target_.isEmpty()) sweepWriteLeftoversLater(target_);
        if (project_) project_->setIsExporting(false);
        if (done_) done_();
        emit Exporter::shared().exportFinished(path_);
        deleteLater();
    }

    QPointer<ProjectModel> project_;
    QString path_;
    QString target_; // the file the movie replaces: path_, or the file a link there leads to
    std::function<void()> done_;
    QString temp_;    // the silent movie before the sound is added, in the private folder
    QString partial_; // the movie being written beside the destination
    std::unique_ptr<WriteTemporary> partialFile_;   // holds its lock while it is written
    std::unique_ptr<WriteTemporary> temporaryFile_; // the same for the temporary movie
    LeftoverClaim claim_;
    int fps_ = 1;
    int w_ = 0, h_ = 0;
    VideoCodec codec_ = VideoCodec::h264;
    std::int64_t frames_ = 1;
    std::int64_t index_ = 0;
    bool withSound_ = false;
    double offset_ = 0;     // of the sound in the movie
    std::shared_ptr<MovieSoundRead> soundRead_;
    std::vector<QMetaObject::Connection> waits_; // for the sound read, while the frames are done
    QString silentBecause_; // why the project's sound cannot be in the movie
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

void Exporter::removeStaleTemporaries() { removeUnclaimedLeftovers(temporaryFolder()); }

QString Exporter::temporaryFolder() {
    const QString dir = QDir::tempPath() + QStringLiteral("/orvane-movies-") + QString::number(::getuid());
    return media::makePrivateDir(dir) ? dir : QString();
}

} // namespace orvane
