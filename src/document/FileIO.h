#pragma once
// File reading with a size bound and atomic file writing.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <string>

namespace orvane {

// Reads the whole of a regular file into `out`. Refuses (false, `error` set) a path that
// is not a regular file (so a FIFO or device never blocks or streams forever) and a file
// of more than `maxBytes` bytes, before reading it.
bool readFileBounded(const QString& path, std::size_t maxBytes, QByteArray& out, std::string* error);

// Writes `bytes` to `path` through a temporary file that replaces the target only when
// everything was written and synced, so a failure leaves any previous file untouched;
// the folder is synced after the rename. Creates the parent folder when missing. The
// file keeps the permissions of the one it replaces. On failure `error` holds the
// system's reason, e.g. "No space left on device".
bool writeFileAtomically(const QString& path, QByteArrayView bytes, std::string* error);

// "300 MB"-style size text used in messages (whole megabytes, rounded up).
std::string megabytesText(std::size_t bytes);

} // namespace orvane
