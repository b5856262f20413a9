#pragma once
// What the windowed program's start does with its session file: it removes what killed
// writes of the session left beside it, restores the session, and when the file is there
// but damaged (its bytes were read and are not a session, or more of them than any
// session has) moves it whole under a name that says so instead of letting the first edit
// replace it, says where it went, and goes on keeping the session. Every such copy stays
// until the user removes it. A file that could not be read is not damaged: it stays where
// it is, and the window does not write over it while it cannot be read (History says so
// in the window).

#include <QString>

#include <optional>

namespace orvane {

class History;

struct SessionStart {
    bool restored = false;
    // The session file was read and found damaged: why, and the name it was kept under
    // (none when it could not be moved aside, see message()).
    std::optional<QString> damage;
    std::optional<QString> keptAs;
    QString keepError; // why it could not be moved aside
    // What the window says about a damaged session; empty when there is nothing to say.
    QString message(const QString& sessionPath) const;
};

// Restores the session at `path` into `history`'s project (see above).
SessionStart restoreSessionAtStart(History& history, const QString& path);

} // namespace orvane
