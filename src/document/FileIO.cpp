#include "document/FileIO.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

std::string megabytesText(std::size_t bytes) {
    const std::size_t mb = std::size_t{1} << 20;
    return std::to_string(bytes / mb + (bytes % mb != 0 ? 1 : 0)) + " MB";
}

bool readFileBounded(const QString& path, std::size_t maxBytes, QByteArray& out, std::string* error) {
    const auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        out.clear();
        return false;
    };
    const QFileInfo info(path);
    if (!info.exists()) return fail("the file does not exist");
    if (!info.isFile()) return fail("not a regular file");
    if (info.size() < 0 || static_cast<unsigned long long>(info.size()) > maxBytes)
        return fail("the file is too large (" + megabytesText(static_cast<std::size_t>(info.size())) +
                    "; the limit is " + megabytesText(maxBytes) + ")");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString().toStdString());
    // The file may have grown since it was measured: never read past the bound.
    const qint64 limit = static_cast<qint64>(maxBytes) + 1;
    out = file.read(limit);
    if (file.error() != QFileDevice::NoError) return fail(file.errorString().toStdString());
    if (static_cast<std::size_t>(out.size()) > maxBytes)
        return fail("the file is too large (the limit is " + megabytesText(maxBytes) + ")");
    return true;
}

bool writeFileAtomically(const QString& path, QByteArrayView bytes, std::string* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) *error = "cannot create the folder " + folder.toStdString();
        return false;
    }
    return replaceFileAtomically(path, bytes, error);
}

} // namespace orvane
