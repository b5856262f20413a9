#pragma once
// File reading with a size bound and atomic file writing.

#include "model/AtomicWrite.h"
#include "model/FileVersion.h"
#include "model/RegularFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// How a bounded read of a file ended.
struct BoundedRead {
    enum class End {
        read,       // the whole file is in `bytes`
        missing,    // no file there
        unreadable, // there, but not read: not a regular file, or the system refused
        tooLarge,   // its bytes can be read (its start was), but there are more than the
                    // bound: none are kept
    };
    End end = End::missing;
    QByteArray bytes;
    std::string error;   // why it was not read whole; empty when it was
    FileVersion version; // of the file that was opened, when one was
    bool ok() const { return end == End::read; }
};

// Reads the whole of a regular file, of at most `maxBytes` bytes (see RegularFile: a FIFO
// or device never blocks or streams forever, even one swapped in at the last moment; a
// file held under a lease is waited for, `leaseWait` at most). A file larger than the
// bound is not taken into memory: only its start is read, to tell a file that can be read
// from one that cannot. A read on a thread of its own gives up between its pieces, or
// while it waits for a lease, once `cancel` is set (it ends unread).
BoundedRead readBounded(const QString& path, std::size_t maxBytes, const std::atomic<bool>* cancel = nullptr,
                        std::chrono::milliseconds leaseWait = kLeaseWait);

// readBounded into `out`: false, with `error` set, when it was not read whole.
bool readFileBounded(const QString& path, std::size_t maxBytes, QByteArray& out, std::string* error,
                     std::chrono::milliseconds leaseWait = kLeaseWait);

// replaceFileAtomically (model/AtomicWrite.h), creating the parent folder when missing
// ("NAME: cannot create the folder FOLDER" when it cannot be).
WriteOutcome writeFileAtomically(const QString& path, QByteArrayView bytes, std::string* error);
// The same for bytes given as pieces, written one after another.
WriteOutcome writeFileAtomically(const QString& path, std::span<const std::string_view> pieces, std::string* error);

// "300 MB"-style size text used in messages (whole megabytes, rounded up).
std::string megabytesText(std::size_t bytes);

} // namespace orvane
