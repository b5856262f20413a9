#include "InstancePlaces.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

QString instanceLockPath(const QString& sessionPath) { return sessionPath + QStringLiteral(".lock"); }

QString privateFolderIn(const QString& base) {
    if (base.isEmpty()) return {};
    const QString folder = base + QStringLiteral("/orvane-") + QString::number(::getuid());
    const QByteArray bytes = QFile::encodeName(folder);
    ::mkdir(bytes.constData(), 0700); // there already, or not possible: the checks below decide
    struct stat st {};
    // lstat: a link planted there by someone else leads elsewhere and is never followed.
    if (::lstat(bytes.constData(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return {};
    return folder;
}

QStringList instanceSocketPlaces(const QString& lockPath) {
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(lockPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const auto fits = [](const QString& path) { return QFile::encodeName(path).size() <= kMaxSocketPath; };
    QStringList places;
    // The runtime folder is the user's own already (Qt checks its owner and mode).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QString path = runtime + QStringLiteral("/orvane-") + hash + QStringLiteral(".sock");
        if (fits(path) && ::access(QFile::encodeName(runtime).constData(), W_OK | X_OK) == 0) places << path;
    }
    // The private folders are made only when they are needed and short enough.
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        const QString path = base + QStringLiteral("/orvane-") + QString::number(::getuid()) + QStringLiteral("/") + hash +
                             QStringLiteral(".sock");
        if (!fits(path) || places.contains(path)) continue;
        if (!privateFolderIn(base).isEmpty()) places << path;
    }
    return places;
}

} // namespace orvane
