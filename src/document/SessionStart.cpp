#include "document/SessionStart.h"

#include "document/History.h"
#include "document/SessionCopies.h"
#include "model/ShownText.h"
#include "model/WriteLeftovers.h"

namespace orvane {

SessionStart restoreSessionAtStart(History& history, const QString& path) {
    // No write of this process has begun yet: whatever temporary file is older and not
    // locked was left by a killed one.
    removeWriteLeftovers(path, processStartNanoseconds());
    SessionStart start;
    const History::SessionRead read = history.restoreSessionFile(path);
    start.restored = read.found == History::SessionFound::restored;
    if (read.found != History::SessionFound::damaged) return start;
    start.damage = QString::fromStdString(read.reason);
    // Moved aside, not copied: the bytes stay exactly as they were, and the next session
    // write cannot replace them.
    const MovedAside moved = moveAside(path, kDamagedCopy);
    if (moved.name) {
        start.keptAs = moved.name;
        history.sessionFileGone(path);
    } else {
        start.keepError = QString::fromStdString(moved.error);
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
