#include "document/SessionStart.h"

#include "document/Document.h"
#include "document/History.h"
#include "model/ShownText.h"
#include "model/SystemError.h"
#include "model/WriteLeftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstdio>

namespace orvane {

namespace {

QString damagedPrefix(const QFileInfo& info) { return info.completeBaseName() + QStringLiteral(".damaged-"); }

// Keeps the newest kKeptDamagedSessions damaged copies beside `info`'s file.
void dropOldDamagedCopies(const QFileInfo& info) {
    QDir folder(info.absolutePath());
    const QString prefix = damagedPrefix(info);
    const QString suffix = QLatin1Char('.') + info.suffix();
    QStringList kept;
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name))
        if (name.startsWith(prefix) && name.endsWith(suffix) && name.size() > prefix.size() &&
            name.at(prefix.size()).isDigit())
            kept << name;
    // The names carry the time they were kept: in name order, the oldest come first.
    for (qsizetype i = 0; i + kKeptDamagedSessions < kept.size(); ++i) folder.remove(kept.at(i));
}

} // namespace

QString damagedSessionName(const QString& path) {
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + damagedPrefix(info) +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString suffix = QLatin1Char('.') + info.suffix();
    QString name = stem + suffix;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + suffix;
    return name;
}

SessionStart restoreSessionAtStart(History& history, const QString& path) {
    // No write of this process has begun yet: whatever temporary file is older and not
    // locked was left by a killed one.
    removeWriteLeftovers(path, processStartNanoseconds());
    SessionStart start;
    start.restored = history.restoreSession(path);
    if (start.restored || !QFileInfo(path).isFile()) return start;
    const auto decoded = readSessionFile(path);
    // A readable session that was only refused (no layers) is not damaged.
    if (decoded.ok()) return start;
    start.damage = QString::fromStdString(decoded.error);
    // Moved aside, not copied: the bytes stay exactly as they were, and the next session
    // write cannot replace them.
    const QString kept = damagedSessionName(path);
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) == 0) {
        start.keptAs = kept;
        dropOldDamagedCopies(QFileInfo(path));
    } else {
        start.keepError = systemErrorText(errno);
    }
    return start;
}

QString SessionStart::message(const QString& sessionPath) const {
    if (!damage) return {};
    const QString why = QStringLiteral("The last session could not be restored (") + boundedText(*damage) + QStringLiteral(").");
    if (keptAs) return why + QStringLiteral(" Its file was kept as \u201C") + boundedText(*keptAs) + QStringLiteral("\u201D.");
    return why + QStringLiteral(" Its file stays at \u201C") + boundedText(sessionPath) +
           QStringLiteral("\u201D: it could not be kept under another name (") + boundedText(keepError) +
           QStringLiteral(").");
}

} // namespace orvane
