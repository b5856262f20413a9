#pragma once
// Where a file panel starts: the folder a file of its kind was last chosen in, else the
// open project's folder, else the user's own folder for that kind of file. Never the
// folder the program was started from: that is wherever a terminal happened to stand.

#include <QString>

#include <map>
#include <optional>

namespace orvane {

// The kinds of file the panels ask for; each remembers a folder of its own. Exported
// lines and guide outlines are both SVG files, so they share one.
enum class FileKind { project, picture, movie, svg, sound };

// The name of a kind in the preferences.
QString fileKindKey(FileKind kind);

// Remembers the folder a file of each kind was last chosen in. The windowed program keeps
// them in its preferences; anything else keeps them in memory (InMemoryFolders).
class FolderMemory {
public:
    virtual ~FolderMemory();
    // Empty when nothing is remembered for the kind.
    virtual QString lastFolder(FileKind kind) const = 0;
    virtual void setLastFolder(FileKind kind, const QString& folder) = 0;
};

class InMemoryFolders : public FolderMemory {
public:
    QString lastFolder(FileKind kind) const override;
    void setLastFolder(FileKind kind, const QString& folder) override;

private:
    std::map<FileKind, QString> folders_;
};

// The user's own folder for a kind of file (XDG user folders): Pictures for pictures,
// Videos for movies, Music for sounds, Documents for projects and SVG files. A folder
// that does not exist gives way to Documents, then to the home folder.
QString userFolder(FileKind kind);

// The folder a panel for `kind` starts in: `lastUsed`, else the folder of `projectFile`,
// else userFolder(kind). Only absolute paths of folders that exist count.
QString startFolder(FileKind kind, const QString& lastUsed, const std::optional<QString>& projectFile);

} // namespace orvane
