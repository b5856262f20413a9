#pragma once
// What the windowed program's start does with its session file: it removes what killed
// writes of the session left beside it, restores the session, and when the file is there
// but damaged (cut short, not a session) keeps it under a name that says so instead of
// letting the first edit replace it, and says where it went.

#include <QString>

#include <optional>

namespace orvane {

class History;

struct SessionStart {
    bool restored = false;
    // The session file was there but could not be read: why, and the name it was kept
    // under (none when it could not be moved aside, see message()).
    std::optional<QString> damage;
    std::optional<QString> keptAs;
    QString keepError; // why it could not be moved aside
    // What the window says about a damaged session; empty when there is nothing to say.
    QString message(const QString& sessionPath) const;
};

// Damaged sessions kept beside the session file; the oldest beyond these go.
inline constexpr int kKeptDamagedSessions = 3;

// Restores the session at `path` into `history`'s project (see above).
SessionStart restoreSessionAtStart(History& history, const QString& path);

// "session.damaged-2026-12-17-124642.json" beside "session.json", for the local time now
// (a number added when that name is taken).
QString damagedSessionName(const QString& path);

} // namespace orvane
