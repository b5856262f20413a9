#pragma once
// Writing a whole file atomically: the bytes go to a temporary file beside the target
// (named with the program's mark, model/WriteLeftovers), reach the disk, and only then
// replace it; the folder is synced after the rename. A
// failure leaves any previous file untouched and gives the system's own reason ("No
// space left on device", "File too large"). A symbolic link is written through: the file
// it leads to is replaced (the temporary file beside it) and the link stays; a link that
// leads to no file, or in a circle, is refused. Every file the program saves goes
// through it.

#include <QByteArrayView>
#include <QString>

#include <string>

namespace orvane {

// The folder must exist. False with `error` set on failure.
bool replaceFileAtomically(const QString& path, QByteArrayView bytes, std::string* error);

// For a file written by other means (a movie): the file a write to `path` replaces, as an
// absolute path: `path` itself, or the file its chain of links ends at. Its temporary file
// goes in that file's folder. False with `error` set for a link that leads nowhere.
bool fileToReplace(const QString& path, QString& target, std::string* error);

// Puts the complete file `temporary`, written in the folder of `target` (as fileToReplace
// gave it), in the place of `target` by the same rule as replaceFileAtomically: the
// replaced file's permissions (a new file's are those the user's mask gives), on the disk,
// one rename, the folder synced. On failure the temporary file is removed and `target` is
// as it was.
bool commitReplacement(const QString& temporary, const QString& target, std::string* error);

} // namespace orvane
