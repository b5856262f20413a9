/*
 * Picks a folder to start in for a kind of file, taking the first candidate that exists: the last
 * one used, the project file's own, then the user's standard place. These candidates pass through
 * isFolder, so a remembered folder that has since been deleted, or an empty path, falls through to
 * the next.
 */
#include "document/PanelFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {

namespace {

// An absolute path to a folder that exists: a relative one would be read against the
// working directory.
bool isFolder(const QString& path) { return QDir::isAbsolutePath(path) && QFileInfo(path).isDir(); }

QStandardPaths::StandardLocation locationOf(FileKind kind) {
    switch (kind) {
    case FileKind::picture: return QStandardPaths::PicturesLocation;
    case FileKind::movie: return QStandardPaths::MoviesLocation;
    case FileKind::sound: return QStandardPaths::MusicLocation;
    // Neither kind has a standard place of its own here, so both go to Documents.
    case FileKind::project:
    case FileKind::svg: break;
    }
    return QStandardPaths::DocumentsLocation;
}

} // namespace

QString fileKindKey(FileKind kind) {
    switch (kind) {
    case FileKind::project: return QStringLiteral("project");
    case FileKind::picture: return QStringLiteral("picture");
    case FileKind::movie: return QStringLiteral("movie");
    case FileKind::svg: return QStringLiteral("svg");
    case FileKind::sound: return QStringLiteral("sound");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("project");
}

FolderMemory::~FolderMemory() = default;

QString InMemoryFolders::lastFolder(FileKind kind) const {
    const auto it = folders_.find(kind);
    return it == folders_.end() ? QString() : it->second;
}

void InMemoryFolders::setLastFolder(FileKind kind, const QString& folder) { folders_[kind] = folder; }

QString userFolder(FileKind kind) {
    for (const auto location : {locationOf(kind), QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (isFolder(folder)) return QDir::cleanPath(folder);
    }
    // The last resort, returned without the check above.
    return QDir::homePath();
}

QString startFolder(FileKind kind, const QString& lastUsed, const std::optional<QString>& projectFile) {
    if (isFolder(lastUsed)) return QDir::cleanPath(lastUsed);
    if (projectFile && QDir::isAbsolutePath(*projectFile)) {
        // Drops the file name: /a/b/c gives /a/b. The file itself need not exist, only its folder.
        const QString folder = QFileInfo(*projectFile).absolutePath();
        if (isFolder(folder)) return folder;
    }
    return userFolder(kind);
}

} // namespace orvane
