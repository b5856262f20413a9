#include "Exporter.h"

#include "ExportFrame.h"
#include "ExportPipeline.h"
#include "MovieWriters.h"
#include "Png.h"
#include "model/AtomicWrite.h"
#include "model/Numeric.h"
#include "model/ShownText.h"
#include "model/ProjectModel.h"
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

#include <QUuid>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

using namespace media;
using namespace movie;

namespace {

const char* kFailed = "Export failed: ";
const char* kWithoutSound = "The movie was saved without sound: ";

// How long one turn of the event loop waits for the pipeline before it lets other work run.
constexpr std::chrono::milliseconds kPipelineWait{3};

// The names of an export's files, all made from one identifier: the claim and the
// temporary movie in the private folder, the partial movie beside the destination.
const QString kPrefix = QStringLiteral("orvane-");
const QString kPartialPrefix = QStringLiteral(".orvane-export-");

QString claimName(const QString& id) { return kPrefix + id + QStringLiteral(".claim"); }
QString temporaryName(const QString& id) { return kPrefix + id + QStringLiteral(".mov"); }
QString partialName(const QString& id) { return kPartialPrefix + id + QStringLiteral(".mov"); }

// An identifier as exports make them: a UUID in upper case without braces.
bool isExportId(QStringView id) {
    return id.size() == 36 && !QUuid::fromString(id).isNull() && id.toString().toUpper() == id;
}

// The claim of a running export on the files it may leave behind when it is killed: a
// file in the private folder naming its partial movie, locked while the export runs.
// The lock goes with the process, so the next start can tell a dead export's leftovers
// from a running one's (see Exporter::removeStaleTemporaries).
class ExportClaim {
public:
    ExportClaim() = default;
    ExportClaim(const ExportClaim&) = delete;
    ExportClaim& operator=(const ExportClaim&) = delete;
    ~ExportClaim() { release(); }

    // Claims the files of `id` in `folder`, naming the partial movie `partial`. False when
    // no claim could be made: the export then runs without one.
    bool make(const QString& folder, const QString& id, const QString& partial) {
        release();
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + claimName(id));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return false;
        // A start removing stale claims may have taken this one between its creation and
        // the lock: then the file is gone or locked by it, and the claim is not made.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            return false;
        }
        const QByteArray named = QFile::encodeName(partial);
        if (::write(fd, named.constData(), static_cast<std::size_t>(named.size())) != named.size()) {
            ::unlink(path.constData());
            ::close(fd);
            return false;
        }
        fd_ = fd;
        path_ = path;
        return true;
    }

    void release() {
        if (fd_ < 0) return;
        ::unlink(path_.constData());
        ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    QByteArray path_;
};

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
            fail(kFailed + QStringLiteral("Cannot write \u201C%1\u201D: %2.")
                               .arg(shownFileName(path_), boundedText(QString::fromStdString(why), kReasonTextMax)));
            return end();
        }
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        partial_ = QFileInfo(target_).absolutePath() + QLatin1Char('/') + partialName(id);
        // Without the private folder a silent export still runs; only a kill would then
        // leave its partial movie behind.
        if (!folder.isEmpty()) claim_.make(folder, id, partial_);
        if (withSound_) temp_ = folder + QLatin1Char('/') + temporaryName(id);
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
            if (commit() && !silentBecause_.isEmpty()) fail(kWithoutSound + silentBecause_);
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

    // The sound could not be added: the silent movie takes the destination's place.
    void muxFailed(const QString& why) {
        if (muxer_) muxer_->close();
        muxer_.reset();
        QFile::remove(partial_);
        QFile source(temp_);
        if (source.copy(partial_)) {
            fail(kWithoutSound + why);
            if (!cancelled()) commit();
        } else {
            fail(kFailed + QStringLiteral("Cannot write \u201C%1\u201D: %2.").arg(shownFileName(path_), source.errorString()));
        }
        end();
    }

    // The complete movie replaces the destination; a failure says so and leaves it as it was.
    bool commit() {
        std::string why;
        if (commitReplacement(partial_, target_, &why)) return true;
        fail(kFailed + QStringLiteral("Cannot write \u201C%1\u201D: %2.")
                           .arg(shownFileName(path_), boundedText(QString::fromStdString(why), kReasonTextMax)));
        return false;
    }

    void removeLeftovers() {
        if (!temp_.isEmpty()) QFile::remove(temp_);
        if (!partial_.isEmpty()) QFile::remove(partial_);
        temp_.clear();
        partial_.clear();
        claim_.release();
    }

    void end() {
        soundRead_.reset(); // a read still going is given up
        removeLeftovers();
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
    ExportClaim claim_;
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

void Exporter::removeStaleTemporaries() {
    const QString folder = temporaryFolder();
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    const auto idOf = [](const QString& name, const QString& suffix) {
        return name.startsWith(kPrefix) && name.endsWith(suffix) ? name.mid(kPrefix.size(), name.size() - kPrefix.size() - suffix.size())
                                                                  : QString();
    };
    // Claims nobody holds: their export is gone. Its partial movie goes (only a file of
    // its own name), then its temporary movie and the claim.
    for (const QString& name : dir.entryList({kPrefix + QStringLiteral("*.claim")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString id = idOf(name, QStringLiteral(".claim"));
        if (!isExportId(id)) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) { // a running export's
            ::close(fd);
            continue;
        }
        char named[PATH_MAX + 1];
        const ssize_t n = ::read(fd, named, PATH_MAX);
        if (n > 0) {
            const QByteArray partial(named, static_cast<qsizetype>(n));
            if (QFileInfo(QFile::decodeName(partial)).fileName() == partialName(id)) ::unlink(partial.constData());
        }
        ::unlink(QFile::encodeName(dir.filePath(temporaryName(id))).constData());
        ::unlink(path.constData());
        ::close(fd);
    }
    // Temporary movies without a claim: left by an export that was killed before it
    // claimed them. A running export claims its movie before it makes it.
    for (const QString& name : dir.entryList({kPrefix + QStringLiteral("*.mov")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString id = idOf(name, QStringLiteral(".mov"));
        if (isExportId(id) && !QFileInfo::exists(dir.filePath(claimName(id)))) QFile::remove(dir.filePath(name));
    }
}

QString Exporter::temporaryFolder() {
    const QString dir = QDir::tempPath() + QStringLiteral("/orvane-movies-") + QString::number(::getuid());
    return media::makePrivateDir(dir) ? dir : QString();
}

} // namespace orvane
