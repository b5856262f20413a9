/*
 * Turns file system notices and changes of the project's sound into one look at the file after a
 * quiet time. Both restart the same single-shot timer, and its timeout runs checkNow, which
 * compares the file's version with seen_ and calls SoundLoading::reload when they differ. retarget
 * takes path_ and seen_ from the project's sound; rewatch derives the watched paths from path_, so
 * path_ has to be set first.
 */
#include "document/SoundFileWatch.h"

#include "document/SoundLoading.h"
#include "model/ProjectModel.h"

#include <QFileInfo>

namespace orvane {

void SoundFileWatch::follow(ProjectModel& project) {
    // The new watch is a child of the project's SoundLoading, which deletes it and is where find
    // looks.
    if (find(project) == nullptr) new SoundFileWatch(project, SoundLoading::of(project));
}

SoundFileWatch* SoundFileWatch::find(ProjectModel& project) {
    return SoundLoading::of(project).findChild<SoundFileWatch*>(QString(), Qt::FindDirectChildrenOnly);
}

SoundFileWatch::SoundFileWatch(ProjectModel& project, SoundLoading& sounds)
    : QObject(&sounds), project_(project), sounds_(sounds) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuiet);
    connect(&quiet_, &QTimer::timeout, this, [this] { checkNow(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &SoundFileWatch::heard);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &SoundFileWatch::heard);
    connect(&project_, &ProjectModel::changed, this, [this](ProjectModel::Field f) {
        if (f == ProjectModel::Field::audio || f == ProjectModel::Field::unplayableSound) retarget();
    });
    connect(&sounds_, &SoundLoading::recordedChanged, this, &SoundFileWatch::retarget);
    retarget();
}

QString SoundFileWatch::namedPath() const {
    // Asked first: while a recorded sound loads, the project may still hold an unplayable one.
    if (const auto recorded = sounds_.recorded()) return recorded->path;
    if (const auto& audio = project_.audio()) return audio->path;
    if (const auto& unplayable = project_.unplayableSound()) return unplayable->path;
    return {};
}

void SoundFileWatch::retarget() {
    const QString path = namedPath();
    const std::shared_ptr<AudioTrack> audio = sounds_.recorded() ? nullptr : project_.audio();
    if (audio && audio->version.exists()) {
        // The version the track was read from, which the file may have left already.
        seen_ = audio->version;
    } else if (path != path_) {
        seen_ = currentFileVersion(path);
    }
    // Else the same file, tried again and not playable: the version tried stays.
    path_ = path;
    rewatch();
    // A change between the read and now was heard by nobody.
    if (!path_.isEmpty()) quiet_.start();
}

void SoundFileWatch::rewatch() {
    QStringList wanted;
    if (!path_.isEmpty()) {
        const QFileInfo file(path_);
        if (file.exists()) wanted << file.absoluteFilePath();
        QString folder = file.absolutePath();
        // With only /a present, /a/b/mix.wav leads from /a/b to /a. A root is its own parent,
        // which ends the loop when no folder exists.
        while (!QFileInfo(folder).isDir()) {
            const QString above = QFileInfo(folder).absolutePath();
            if (above == folder) break;
            folder = above;
        }
        if (QFileInfo(folder).isDir()) wanted << folder;
    }
    const QStringList files = watcher_.files();
    const QStringList folders = watcher_.directories();
    for (const QString& p : files + folders)
        if (!wanted.contains(p)) watcher_.removePath(p);
    for (const QString& p : wanted)
        if (!files.contains(p) && !folders.contains(p)) watcher_.addPath(p);
}

void SoundFileWatch::heard() {
    // A file renamed over the watched one, or one that came back, is watched again at once.
    rewatch();
    quiet_.start();
}

bool SoundFileWatch::checkNow() {
    quiet_.stop();
    rewatch();
    if (path_.isEmpty()) return false;
    const FileVersion now = currentFileVersion(path_);
    if (now == seen_) return false;
    // Stored before reload, which can install at once and so enter retarget: a file that fails to
    // load is then tried once per version, not at every check.
    seen_ = now;
    sounds_.reload();
    return true;
}

} // namespace orvane
