#pragma once
// File reading with a size bound and atomic file writing.

#include "model/AtomicWrite.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// Which file a name leads to, and as it was written: another file put in its place, or
// the same file written again, gives another identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t writtenNs = 0; // last written, nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` leads to (through links); none when there is no file
// there, not even its folder (`error` 0), or when it cannot be looked at (`error` the
// system's error number).
std::optional<FileIdentity> fileIdentity(const QString& path, int* error = nullptr);

// Reads the whole of a regular file into `out`. Refuses (false, `error` set) a path that
// is not a regular file (so a FIFO or device never blocks or streams forever) and a file
// of more than `maxBytes` bytes, before reading it. `identity`, when given, gets the
// identity of the file that was read.
bool readFileBounded(const QString& path, std::size_t maxBytes, QByteArray& out, std::string* error,
                     FileIdentity* identity = nullptr);

// replaceFileAtomically (model/AtomicWrite.h), creating the parent folder when missing.
WriteOutcome writeFileAtomically(const QString& path, QByteArrayView bytes, std::string* error);

// "300 MB"-style size text used in messages (whole megabytes, rounded up).
std::string megabytesText(std::size_t bytes);

} // namespace orvane
