#pragma once
// Moving a file to a new name without ever replacing what has that name: a copy put
// aside must never take the place of another file, whoever made it and whenever.

#include <QByteArray>

namespace orvane {

// Renames `from` to `to`; false with errno set when it cannot, EEXIST when something is
// at `to` (it stays as it was). On a file system that cannot rename without replacing,
// the file gets its new name as a second link, which never replaces either, and then
// loses its old one.
bool renameNoReplace(const QByteArray& from, const QByteArray& to);

} // namespace orvane
