#pragma once
// Copies of the session file put aside beside it, under names that say why and carry the
// order they were made in: "session.damaged-4-2026-12-17-124642.json" is the fourth
// damaged session put aside (its bytes were read and are not a session), and
// "session.kept-1-…" the first session file that was not the one this window had read
// or written, put aside before the window wrote its own. The number, not the date, tells
// which is newer: two copies made in one second, or after the clock was set back, still
// come in the order they were made.
//
// A copy is moved, never copied or written: its bytes stay exactly as they were, and no
// existing file is ever replaced by the move. Copies are rare (a damaged session, another
// window's session), and every one is kept.

#include <QString>

#include <optional>
#include <string>

namespace orvane {

inline const QString kDamagedCopy = QStringLiteral("damaged");
inline const QString kKeptCopy = QStringLiteral("kept");

struct MovedAside {
    std::optional<QString> name; // where the file went
    std::string error;           // why it could not be moved (when it was not)
};

// Moves the file at `path` aside as the next copy of kind `kind`, numbered one past the
// highest copy of that kind beside it and dated now (local time). The program never
// removes a copy: what it moved aside may be the only copy of someone's work, and is the
// user's to remove.
MovedAside moveAside(const QString& path, const QString& kind);

// The number of `name` as a copy of kind `kind` of the file `path`, as its decimal digits
// (of any length: a copy numbered past every machine integer still counts on); empty when
// `name` is not of that form.
QString copyNumber(const QString& name, const QString& path, const QString& kind);

} // namespace orvane
