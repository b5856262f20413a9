#include "document/SessionOnDisk.h"

#include "document/FileIO.h"
#include "document/SessionCopies.h"
#include "model/ShownText.h"
#include "model/SystemError.h"

#include <utility>

namespace orvane {

std::string unreadableSessionText(const std::string& reason) {
    return "its file there cannot be read and is left as it is: " + reason;
}

QString keptSessionNote(const QString& keptAs) {
    return QStringLiteral("Another session file had taken the place of the one this window read or wrote; it was "
                          "kept as \u201C") +
           boundedText(keptAs) + QStringLiteral("\u201D, and this window\u2019s work was saved in its place.");
}

void SessionOnDisk::at(const QString& path) {
    if (path == path_) return;
    path_ = path;
    known_ = {};
    unreadable_.clear();
}

void SessionOnDisk::read(const QString& path, const FileVersion& version) {
    at(path);
    known_ = version;
    unreadable_.clear();
}

void SessionOnDisk::forget(const QString& path) {
    at(path);
    known_ = {};
    unreadable_.clear();
}

void SessionOnDisk::unreadable(const QString& path, std::string reason) {
    at(path);
    known_ = {};
    unreadable_ = reason.empty() ? std::string("it cannot be read") : std::move(reason);
}

SessionOnDisk::Ready SessionOnDisk::prepare(const QString& path) {
    at(path);
    int error = 0;
    const FileVersion there = currentFileVersion(path, &error);
    if (!unreadable_.empty() && there.exists()) {
        // Read again: once it can be, it is a file this window did not restore (below).
        // Only whether it can be read counts, so with no room for its bytes only its start
        // is read.
        // On the window's thread: a lease is waited for a short while only.
        if (const BoundedRead again = readBounded(path, 0, nullptr, kWindowLeaseWait);
            again.end == BoundedRead::End::unreadable) {
            unreadable_ = again.error;
            return {unreadableSessionText(again.error), {}};
        }
    }
    unreadable_.clear();
    if (error != 0) return {"its file there cannot be looked at (" + systemErrorText(error).toStdString() + ")", {}};
    if (!there.exists() || known_ == there) return {};
    const MovedAside moved = moveAside(path, kKeptCopy);
    if (!moved.name)
        return {"its file there is not the one this window read or wrote, and it cannot be put aside (" + moved.error + ")",
                {}};
    known_ = {};
    return {{}, moved.name};
}

void SessionOnDisk::wrote(const QString& path) {
    at(path);
    known_ = currentFileVersion(path);
}

} // namespace orvane
