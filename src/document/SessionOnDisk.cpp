#include "document/SessionOnDisk.h"

#include "document/Document.h"
#include "document/SessionCopies.h"
#include "model/ShownText.h"
#include "model/SystemError.h"

#include <QByteArray>

#include <cstring>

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
    known_.reset();
    unreadable_.clear();
}

void SessionOnDisk::read(const QString& path, const FileIdentity& identity) {
    at(path);
    known_ = identity;
    unreadable_.clear();
}

void SessionOnDisk::forget(const QString& path) {
    at(path);
    known_.reset();
    unreadable_.clear();
}

void SessionOnDisk::unreadable(const QString& path, std::string reason) {
    at(path);
    known_.reset();
    unreadable_ = reason.empty() ? std::string("it cannot be read") : std::move(reason);
}

SessionOnDisk::Ready SessionOnDisk::prepare(const QString& path) {
    at(path);
    int error = 0;
    std::optional<FileIdentity> there = fileIdentity(path, &error);
    if (!unreadable_.empty() && there) {
        // Read again: once it can be, it is a file this window did not restore (below).
        QByteArray bytes;
        std::string why;
        if (!readFileBounded(path, projectTextLimit(), bytes, &why)) {
            unreadable_ = why;
            return {unreadableSessionText(why), {}};
        }
    }
    unreadable_.clear();
    if (error != 0) return {"its file there cannot be looked at (" + systemErrorText(error).toStdString() + ")", {}};
    if (!there || (known_ && *known_ == *there)) return {};
    const MovedAside moved = moveAside(path, kKeptCopy);
    if (!moved.name)
        return {"its file there is not the one this window read or wrote, and it cannot be put aside (" + moved.error + ")",
                {}};
    known_.reset();
    return {{}, moved.name};
}

void SessionOnDisk::wrote(const QString& path) {
    at(path);
    known_ = fileIdentity(path);
}

} // namespace orvane
