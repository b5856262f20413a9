/*
 * Looks up faults in a text table named by an environment variable. The lookups read the table
 * afresh, which lets the waits notice when a line is removed. Ordinary operations match a path
 * exactly through faultIn(), while lock faults match a folder and everything below it. In each
 * case 0 means that no fault applies.
 */
#include "model/FileFaults.h"

#include <QFile>

#include <chrono>
#include <thread>

namespace orvane {

namespace {

// The table's text; empty without one.
QByteArray faultTable() {
    const QByteArray table = qgetenv(fileFaultsVariable);
    if (table.isEmpty()) return {};
    QFile file(QFile::decodeName(table));
    // A table that cannot be opened counts as empty, so no fault applies.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The number of the table's line for `operation` on `path`, or 0.
int faultIn(const QByteArray& table, const char* operation, const QString& path) {
    if (table.isEmpty()) return 0;
    // The trailing space makes the whole word match: "hold" does not pick up a "hold-replace"
    // line.
    const QByteArray wanted = QByteArray(operation) + ' ';
    const QByteArray target = QFile::encodeName(path);
    for (const QByteArray& line : table.split('\n')) {
        if (!line.startsWith(wanted)) continue;
        const QByteArray rest = line.sliced(wanted.size());
        const qsizetype space = rest.indexOf(' ');
        // Only the first space after the operation separates, so the path itself may contain
        // spaces.
        if (space <= 0 || rest.sliced(space + 1) != target) continue;
        bool ok = false;
        const int error = rest.left(space).toInt(&ok);
        // A line whose number is unreadable, zero or negative is passed over, and a later line can
        // still match.
        if (ok && error > 0) return error;
    }
    return 0;
}

} // namespace

int injectedFileFault(const char* operation, const QString& path) { return faultIn(faultTable(), operation, path); }

ReadFault injectedReadFault(const QString& path) {
    // The table is read once here: a test may hold the program at that very moment.
    const QByteArray table = faultTable();
    return {faultIn(table, "read", path), faultIn(table, "hold", path)};
}

namespace {

// Waits while the line of `operation` on `path` is in the table, `seconds` at most.
void waitWhileInTable(const char* operation, const QString& path, int seconds) {
    if (seconds <= 0) return;
    // The steady clock keeps the limit right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (injectedFileFault(operation, path) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

void waitWhileReadHeld(const QString& path, int seconds) { waitWhileInTable("hold", path, seconds); }

void waitWhileReplaceHeld(const QString& path) {
    // The line's number serves as the time limit; without a line it is 0 and the wait returns at
    // once.
    waitWhileInTable("hold-replace", path, injectedFileFault("hold-replace", path));
}

int injectedLockFault(const QByteArray& path) {
    if (qEnvironmentVariableIsEmpty(fileFaultsVariable)) return 0;
    const QByteArray table = faultTable();
    const QByteArray wanted = QByteArrayLiteral("nolocks ");
    for (const QByteArray& line : table.split('\n')) {
        if (!line.startsWith(wanted)) continue;
        const QByteArray rest = line.sliced(wanted.size());
        const qsizetype space = rest.indexOf(' ');
        if (space <= 0) continue;
        QByteArray folder = rest.sliced(space + 1);
        while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
        // The added slash keeps "/a/b" from matching "/a/bc". The root needs its own case, since
        // appending a slash to it would give "//".
        const bool under = folder == "/" || path == folder || path.startsWith(folder + '/');
        bool ok = false;
        const int error = rest.left(space).toInt(&ok);
        if (under && ok && error > 0) return error;
    }
    return 0;
}

} // namespace orvane
