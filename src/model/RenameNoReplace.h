#pragma once
// Moving a file to a new name without ever replacing what has that name: a copy put
// aside must never take the place of another file, whoever made it and whenever.

#include <QByteArray>

namespace orvane {

// Renames `from` to `to`; false with errno set when it cannot, EEXIST when something is
// at `to` (it stays as it was). On a file system that cannot rename without replacing
// (exFAT and FAT through FUSE, some network shares, which refuse hard links as well), the
// new name is first made as an empty file of this process's own, which fails when the
// name is taken, and the file is renamed over that placeholder while it is still the one
// made. Nothing is ever removed but that placeholder: a file renamed into `from`
// meanwhile is the one moved, and kept.
bool renameNoReplace(const QByteArray& from, const QByteArray& to);

} // namespace orvane
