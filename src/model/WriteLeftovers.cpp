#include "model/WriteLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

std::int64_t nowNanoseconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const std::int64_t g_processStart = nowNanoseconds();

bool isTempLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Removes one candidate when it is a leftover: checked on the open file, locked so no
// writer holds it, and still the same file under its name when it goes.
bool removeIfLeftover(const QByteArray& path, std::int64_t olderThanNs) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        const std::int64_t written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        struct stat named {};
        if (written < olderThanNs && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == st.st_dev && named.st_ino == st.st_ino)
            removed = ::unlink(path.constData()) == 0;
    }
    ::close(fd); // releases the lock
    return removed;
}

} // namespace

std::int64_t processStartNanoseconds() { return g_processStart; }

bool isWriteLeftoverName(const QString& name, const QString& fileName) {
    // "." + fileName + "." + XXXXXX, as mkostemp fills it.
    const qsizetype stem = 1 + fileName.size() + 1;
    if (fileName.isEmpty() || name.size() != stem + 6) return false;
    if (!name.startsWith(QLatin1Char('.')) || QStringView(name).mid(1, fileName.size()) != fileName ||
        name.at(stem - 1) != QLatin1Char('.'))
        return false;
    for (qsizetype i = stem; i < name.size(); ++i)
        if (!isTempLetter(name.at(i))) return false;
    return true;
}

int removeWriteLeftovers(const QString& path, std::int64_t olderThanNs) {
    // A write of a link replaces the file it leads to, with its temporary file beside that.
    QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (target.isEmpty()) return 0;
        info = QFileInfo(target);
    }
    const QString fileName = info.fileName();
    const QDir folder(info.absolutePath());
    int removed = 0;
    // Matched by hand, not by a name filter: the file's own name may hold '*' or '['.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!isWriteLeftoverName(name, fileName)) continue;
        if (removeIfLeftover(QFile::encodeName(folder.filePath(name)), olderThanNs)) ++removed;
    }
    return removed;
}

} // namespace orvane
