/*
 * Finds the help documents by the endings of their file names and passes the guide's text to its
 * window. Each call looks at the disk afresh, since no folder, path or text is kept here between
 * calls.
 */
#include "Docs.h"

#include "AIGuideWindow.h"
#include "document/FileIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace orvane::Docs {

namespace {

// A guide is a few dozen kilobytes; anything far beyond that is not ours.
constexpr std::size_t kGuideMaxBytes = 4 * 1024 * 1024;

} // namespace

std::optional<QString> folderFor(const QString& executableDir) {
    const QDir dir(executableDir);
    for (const QString& candidate : {dir.filePath(QStringLiteral("Docs")), dir.filePath(QStringLiteral("../share/orvane/Docs"))}) {
        // Folds the ".." by text alone: for "/usr/bin" the second candidate becomes
        // "/usr/share/orvane/Docs".
        const QString path = QDir::cleanPath(candidate);
        if (QFileInfo(path).isDir()) return path;
    }
    return std::nullopt;
}

std::optional<QString> folder() { return folderFor(QCoreApplication::applicationDirPath()); }

std::optional<QString> find(const QString& suffix, const std::optional<QString>& folder) {
    if (!folder || folder->isEmpty()) return std::nullopt;
    const QDir dir(*folder);
    if (!dir.exists()) return std::nullopt;
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    // The listing comes in no set order, so the sort decides which of two matching names wins: "A
    // Manual.html" before "B Manual.html".
    std::sort(names.begin(), names.end());
    for (const QString& name : names)
        if (name.endsWith(suffix, Qt::CaseSensitive)) return dir.filePath(name);
    return std::nullopt;
}

bool showAIGuide() { return showAIGuide(folder()); }

bool showAIGuide(const std::optional<QString>& folder) {
    const std::optional<QString> path = find(QString::fromLatin1(guideSuffix), folder);
    if (!path) return false;
    QByteArray bytes;
    if (!readFileBounded(*path, kGuideMaxBytes, bytes, nullptr, kWindowLeaseWait)) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // The decoder converts when its result is assigned to the QString, so the error flag means
    // something only after that line.
    if (utf8.hasError()) return false;
    AIGuideWindow::show(text, *path);
    return true;
}

} // namespace orvane::Docs
