#pragma once
// File reading with a size bound and atomic file writing.

#include "model/AtomicWrite.h"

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

// replaceFileAtomically (model/AtomicWrite.h), creating the parent folder when missing.
bool writeFileAtomically(const QString& path, QByteArrayView bytes, std::string* error);

// "300 MB"-style size text used in messages (whole megabytes, rounded up).
std::string megabytesText(std::size_t bytes);

} // namespace orvane
