#include "InstancePlaces.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

QString privateName() { return QStringLiteral("orvane-") + QString::number(::getuid()); }

} // namespace

QString instanceLockPath(const QString& sessionPath) { return sessionPath + QStringLiteral(".lock"); }

QString waitingNoteLockPath(const QString& lockPath) { return lockPath + QStringLiteral(".note"); }

QString privateFolderIn(const QString& base) {
    if (base.isEmpty()) return {};
    const QString folder = base + QStringLiteral("/") + privateName();
    const QByteArray bytes = QFile::encodeName(folder);
    ::mkdir(bytes.constData(), 0700); // there already, or not possible: the checks below decide
    struct stat st {};
    // lstat: a link planted there by someone else leads elsewhere and is never followed.
    if (::lstat(bytes.constData(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return {};
    return folder;
}

bool prepareSocketFolder(const QString& socketPath) {
    const QFileInfo socket(socketPath);
    const QString folder = socket.path();
    if (QFileInfo(folder).fileName() != privateName()) return true; // the runtime folder
    return privateFolderIn(QFileInfo(folder).path()) == folder;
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
    // The private folders, made by prepareSocketFolder when one is tried.
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        const QString path = base + QStringLiteral("/") + privateName() + QStringLiteral("/") + hash + QStringLiteral(".sock");
        if (fits(path) && !places.contains(path)) places << path;
    }
    return places;
}

} // namespace orvane
