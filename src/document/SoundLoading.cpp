/*
 * Runs up to three loads for a project, one each in recorded_, added_ and reloaded_, and puts what
 * they give into the ProjectModel. A request fills a slot through follow, which leads the load's
 * end to an arrival method by way of the arrivals_ gate. That method checks that its slot still
 * holds the very same load, then empties the slot and changes the project. busyMayHaveChanged is
 * called once the slots are settled, so replacing one load by another raises no busyChanged in
 * between.
 */
#include "document/SoundLoading.h"

#include "document/Snapshot.h"
#include "model/ShownText.h"
#include "sound/BackgroundSoundLoad.h"

namespace orvane {

namespace {

// An added sound that did not load: the user chose it, so the reason is shown.
void reportNotAdded(ProjectModel& project, const QString& path, const QString& error) {
    project.setExportError(soundNotLoadedText(path, error), ErrorSubject::addingSound);
}

} // namespace

QString soundNotLoadedText(const QString& path, const QString& error) {
    if (error.isEmpty()) return QStringLiteral("Cannot load the sound file \u201C%1\u201D.").arg(shownFileName(path));
    return boundedText(error, kReasonTextMax);
}

SoundLoading& SoundLoading::of(ProjectModel& project) {
    if (auto* s = project.findChild<SoundLoading*>(QString(), Qt::FindDirectChildrenOnly)) return *s;
    return *new SoundLoading(project);
}

const SoundLoading* SoundLoading::find(const ProjectModel& project) {
    return project.findChild<const SoundLoading*>(QString(), Qt::FindDirectChildrenOnly);
}

SoundLoading::SoundLoading(ProjectModel& project) : QObject(&project), project_(project) {}

SoundLoading::~SoundLoading() {
    // Quietly: the project is going too.
    dropRecorded(true);
    dropAdded();
    dropReloaded();
}

std::optional<SoundLoading::Recorded> SoundLoading::recorded() const {
    if (!recorded_) return std::nullopt;
    return Recorded{recorded_->path, recorded_->offset};
}

void SoundLoading::applyRecorded(const std::optional<QString>& path, double offset, const SoundLoader& loader) {
    dropAdded();
    if (!path) {
        dropRecorded();
        dropReloaded();
        if (project_.audio()) project_.setAudio(nullptr);
        project_.setUnplayableSound(std::nullopt);
        // A loader passed in skips this branch, since such a request is settled on return. An undo
        // that only moves the offset from 1.5 to 2 keeps the running load and updates recorded_.
        project_.setAudioOffset(0);
    } else if (!loader && background_ && recorded_ && recorded_->path == *path) {
        // Already on its way.
        if (recorded_->offset != offset) {
            recorded_->offset = offset;
            emit recordedChanged();
        }
        if (project_.unplayableSound()) project_.setAudioOffset(offset);
    } else if (!recorded_ && project_.audio() && project_.audio()->path == *path) {
        // The same sound stays (and goes on being read again, when it is).
        project_.setAudioOffset(offset);
    } else {
        dropRecorded();
        dropReloaded();
        if (loader || !background_) {
            const SoundLoader& load = loader ? loader : defaultSoundLoader();
            LoadedSound loaded = load ? load(*path) : LoadedSound();
            if (loaded.track) {
                project_.setAudio(std::move(loaded.track));
                project_.setAudioOffset(offset);
            } else {
                keepUnplayable(*path, offset, loaded.error);
            }
        } else {
            if (project_.audio()) project_.setAudio(nullptr);
            // The same unplayable sound tried again keeps showing why until the new try ends.
            const auto& unplayable = project_.unplayableSound();
            if (unplayable && unplayable->path != *path) project_.setUnplayableSound(std::nullopt);
            // For a new file at offset 2.5 the project gets 0 and recorded_ keeps the 2.5 until
            // the track arrives; for the same unplayable file tried again the project gets 2.5 at
            // once, as that sound is still shown.
            project_.setAudioOffset(project_.unplayableSound() ? offset : 0.0);
            RecordedLoad r;
            // Assigning through Load& fills just the base part. recorded_ is complete before the
            // signal below, since a listener such as SoundFileWatch calls recorded() from it.
            static_cast<Load&>(r) = follow(BackgroundSoundLoad::start(*path, kWaveformBuckets, PlayerOutput::defaultDevice),
                                           &SoundLoading::recordedArrived);
            r.path = *path;
            r.offset = offset;
            recorded_ = std::move(r);
            emit recordedChanged();
        }
    }
    busyMayHaveChanged();
}

void SoundLoading::keepUnplayable(const QString& path, double offset, const QString& error) {
    if (project_.audio()) project_.setAudio(nullptr);
    project_.setUnplayableSound(UnplayableSound{path, soundNotLoadedText(path, error)});
    project_.setAudioOffset(offset);
}

void SoundLoading::add(const QString& path, PlayerOutput output, SoundInstaller install) {
    dropAdded();
    if (!background_) {
        // The default loader is not used here: a SoundLoader has no parameter for the output the
        // caller chose.
        auto loaded = loadAudioTrack(path, kWaveformBuckets, output);
        if (loaded.ok() && loaded.value) {
            // Given up only after the new sound has loaded, so a failed add leaves a recorded load
            // or a new read running.
            dropRecorded();
            dropReloaded();
            install(project_, std::shared_ptr<AudioTrack>(std::move(loaded.value)));
        } else {
            reportNotAdded(project_, path, loaded.error);
        }
    } else {
        AddedLoad a;
        static_cast<Load&>(a) = follow(BackgroundSoundLoad::start(path, kWaveformBuckets, output), &SoundLoading::addedArrived);
        a.install = std::move(install);
        added_ = std::move(a);
    }
    busyMayHaveChanged();
}

void SoundLoading::reload() {
    if (recorded_) {
        // Started again from the file as it is now; the record holds the same.
        disconnect(recorded_->arrival);
        static_cast<Load&>(*recorded_) = follow(BackgroundSoundLoad::start(recorded_->path, kWaveformBuckets, PlayerOutput::defaultDevice),
                                                &SoundLoading::recordedArrived);
        return;
    }
    const auto& audio = project_.audio();
    const auto& unplayable = project_.unplayableSound();
    const QString path = audio ? audio->path : unplayable ? unplayable->path : QString();
    if (path.isEmpty()) return;
    dropReloaded();
    if (!background_) {
        const SoundLoader& load = defaultSoundLoader();
        LoadedSound loaded = load ? load(path) : LoadedSound();
        installReloaded(path, std::move(loaded.track), loaded.error);
    } else {
        ReloadedLoad r;
        static_cast<Load&>(r) = follow(BackgroundSoundLoad::start(path, kWaveformBuckets, PlayerOutput::defaultDevice),
                                       &SoundLoading::reloadedArrived);
        r.path = path;
        reloaded_ = std::move(r);
    }
    busyMayHaveChanged();
}

void SoundLoading::reloadedArrived(BackgroundSoundLoad* load) {
    // Disconnecting stops a later finished signal, but not an arrival already waiting in
    // arrivals_. Its weak pointer can still resolve when another project shares the load, so the
    // slot is compared as well.
    if (!reloaded_ || reloaded_->load.get() != load) return; // given up meanwhile
    const QString path = reloaded_->path;
    dropReloaded();
    installReloaded(path, load->track(), load->error());
    busyMayHaveChanged();
}

void SoundLoading::installReloaded(const QString& path, std::shared_ptr<AudioTrack> track, const QString& error) {
    // Only while the project still names that file (a sound removed meanwhile stays removed).
    const auto& audio = project_.audio();
    const auto& unplayable = project_.unplayableSound();
    // A read of a.wav is thrown away when the project has moved to b.wav, and also while a
    // recorded load is pending, whose result will decide the sound.
    if (recorded_ || !((audio && audio->path == path) || (unplayable && unplayable->path == path))) return;
    if (track) {
        project_.setAudio(std::move(track)); // at the offset it has
        // Played meanwhile: the new sound joins in where the playhead is.
        if (project_.isPlaying()) project_.seek(project_.time());
    } else {
        keepUnplayable(path, project_.audioOffset(), error);
    }
}

void SoundLoading::shareRecorded(const SoundLoading& original) {
    if (original.reloaded_) {
        dropReloaded();
        ReloadedLoad r;
        // The load is shared but the connection is this object's own: each project installs the
        // result itself, and dropping the load in one leaves the worker running for the other.
        static_cast<Load&>(r) = follow(original.reloaded_->load, &SoundLoading::reloadedArrived);
        r.path = original.reloaded_->path;
        reloaded_ = std::move(r);
    }
    if (original.recorded_) {
        dropRecorded();
        RecordedLoad r;
        static_cast<Load&>(r) = follow(original.recorded_->load, &SoundLoading::recordedArrived);
        r.path = original.recorded_->path;
        r.offset = original.recorded_->offset;
        recorded_ = std::move(r);
        emit recordedChanged();
    }
    busyMayHaveChanged();
}

SoundLoading::Load SoundLoading::follow(std::shared_ptr<BackgroundSoundLoad> load,
                                        void (SoundLoading::*arrived)(BackgroundSoundLoad*)) {
    BackgroundSoundLoad* raw = load.get();
    Load l;
    // The lambda lives in a connection of the load itself, so a shared pointer captured here would
    // make the load hold itself for as long as that connection stands.
    l.arrival = connect(raw, &BackgroundSoundLoad::finished, this, [this, weak = std::weak_ptr(load), arrived] {
        // Once the window is ready; a load given up meanwhile is gone by then.
        arrivals_.whenReady([this, weak, arrived] {
            // The locked pointer keeps the load alive during the call: the handlers empty their
            // slot, perhaps the last other holder, and may still read the load afterwards.
            if (const std::shared_ptr<BackgroundSoundLoad> ended = weak.lock()) (this->*arrived)(ended.get());
        });
    });
    l.load = std::move(load);
    return l;
}

void SoundLoading::recordedArrived(BackgroundSoundLoad* load) {
    if (!recorded_ || recorded_->load.get() != load) return; // given up meanwhile
    if (const std::shared_ptr<AudioTrack> track = load->track()) {
        const double offset = recorded_->offset;
        // Emptied before the track is set, because SoundFileWatch ignores the project's track
        // while recorded() has a value. The offset is copied first, as this destroys it.
        dropRecorded();
        project_.setAudio(track);
        project_.setAudioOffset(offset);
        // Played meanwhile: the sound joins in where the playhead is.
        if (project_.isPlaying()) project_.seek(project_.time());
    } else {
        // The project goes on naming it: what its record holds stays as it was.
        keepUnplayable(recorded_->path, recorded_->offset, load->error());
        // Comes last here, since keepUnplayable takes the path by reference out of recorded_.
        dropRecorded();
    }
    busyMayHaveChanged();
}

void SoundLoading::addedArrived(BackgroundSoundLoad* load) {
    if (!added_ || added_->load.get() != load) return; // given up meanwhile
    // Taken out before dropAdded destroys it. The installer runs after all three slots are empty,
    // so no older load can replace what it puts in.
    const SoundInstaller install = std::move(added_->install);
    const std::shared_ptr<AudioTrack> track = load->track();
    dropAdded();
    if (track) {
        dropRecorded(); // the added sound replaces it
        dropReloaded();
        install(project_, track);
    } else {
        reportNotAdded(project_, load->path(), load->error());
    }
    busyMayHaveChanged();
}

void SoundLoading::dropRecorded(bool quietly) {
    if (!recorded_) return;
    disconnect(recorded_->arrival);
    recorded_.reset(); // the last holder tells the worker to stop, without waiting for it
    if (!quietly) emit recordedChanged();
}

void SoundLoading::dropAdded() {
    if (!added_) return;
    disconnect(added_->arrival);
    added_.reset();
}

void SoundLoading::dropReloaded() {
    if (!reloaded_) return;
    disconnect(reloaded_->arrival);
    reloaded_.reset();
}

void SoundLoading::stop() {
    dropRecorded();
    dropAdded();
    dropReloaded();
    busyMayHaveChanged();
}

void SoundLoading::waitForWorkers() {
    if (recorded_) recorded_->load->waitForWorker();
    if (added_) added_->load->waitForWorker();
    if (reloaded_) reloaded_->load->waitForWorker();
}

void SoundLoading::busyMayHaveChanged() {
    if (isBusy() == wasBusy_) return;
    // Stored before the signal, so a listener that starts or stops a load compares with the new
    // state. Going from one load straight to another, true to true, returns above.
    wasBusy_ = isBusy();
    emit busyChanged(wasBusy_);
}

} // namespace orvane
