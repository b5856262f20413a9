#include "document/SessionCopies.h"

#include "model/RenameNoReplace.h"
#include "model/SystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace orvane {

namespace {

// The copies of `kind` beside `path` (regular files only), with their numbers.
std::vector<std::pair<long long, QString>> copiesOf(const QString& path, const QString& kind) {
    const QFileInfo info(path);
    std::vector<std::pair<long long, QString>> copies;
    for (const QString& name : QDir(info.absolutePath()).entryList(QDir::Files | QDir::NoSymLinks))
        if (const long long n = copyNumber(name, path, kind); n > 0) copies.emplace_back(n, name);
    std::sort(copies.begin(), copies.end());
    return copies;
}

} // namespace

long long copyNumber(const QString& name, const QString& path, const QString& kind) {
    const QFileInfo info(path);
    const QRegularExpression form(QStringLiteral("^%1\\.%2-([1-9][0-9]{0,15})-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{6}\\.%3$")
                                      .arg(QRegularExpression::escape(info.completeBaseName()),
                                           QRegularExpression::escape(kind),
                                           QRegularExpression::escape(info.suffix())));
    const QRegularExpressionMatch match = form.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

MovedAside moveAside(const QString& path, const QString& kind) {
    const QFileInfo info(path);
    const auto copies = copiesOf(path, kind);
    long long number = copies.empty() ? 1 : copies.back().first + 1;
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    MovedAside moved;
    // Another start may take a number at the same moment: the next one is tried.
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        const QString name = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + kind +
                             QLatin1Char('-') + QString::number(number) + QLatin1Char('-') + date + QLatin1Char('.') +
                             info.suffix();
        if (renameNoReplace(from, QFile::encodeName(name))) {
            moved.name = name;
            return moved;
        }
        if (errno != EEXIST) break;
    }
    moved.error = systemErrorText(errno).toStdString();
    return moved;
}

void dropOldCopies(const QString& path, const QString& kind, int keep) {
    const auto copies = copiesOf(path, kind);
    const QDir folder(QFileInfo(path).absolutePath());
    for (std::size_t i = 0; i + static_cast<std::size_t>(std::max(keep, 0)) < copies.size(); ++i)
        QFile::remove(folder.filePath(copies[i].second));
}

} // namespace orvane
