#pragma once
// What a window knows of the session file at its place, so that it writes over only the
// file it read or last wrote. Any other file there (written by another window since, or
// there before this window looked) is put aside as a kept copy before the window writes
// its own, and the window says where it went. A file there that could not be read is
// left as it is and not written over, until it can be read (and is then put aside too).

#include "model/FileVersion.h"

#include <QString>

#include <optional>
#include <string>

namespace orvane {

class SessionOnDisk {
public:
    // The file at `path` was read whole: `version` is the file that was read.
    void read(const QString& path, const FileVersion& version);
    // This window holds nothing of the file at `path` (none was there, it was moved aside,
    // or it was no session): any file found there later is put aside before a write.
    void forget(const QString& path);
    // The file at `path` could not be read, for `reason`.
    void unreadable(const QString& path, std::string reason);

    struct Ready {
        std::string problem;           // why the session must not be written now (empty: it may)
        std::optional<QString> keptAs; // the file put aside to make way, when one was
    };
    // Before writing the session at `path`: makes way for it as above.
    Ready prepare(const QString& path);
    // The session was written at `path`.
    void wrote(const QString& path);

private:
    // Switches to `path`: of a place never looked at, nothing is known.
    void at(const QString& path);

    QString path_;
    FileVersion known_; // none (not existing) when the window holds nothing of it
    std::string unreadable_;
};

// Why the session is not written while the file at its place cannot be read for `reason`.
std::string unreadableSessionText(const std::string& reason);

// What the window says once a session file that was not its own was moved aside as
// `keptAs` to make way for its session.
QString keptSessionNote(const QString& keptAs);

} // namespace orvane
