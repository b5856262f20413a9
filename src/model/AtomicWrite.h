#pragma once
// Writing a whole file atomically: the bytes go to a temporary file beside the target,
// reach the disk, and only then replace it; the folder is synced after the rename. A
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

} // namespace orvane
