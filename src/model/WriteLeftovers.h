#pragma once
// The temporary files of replaceFileAtomically (model/AtomicWrite) that a killed write
// leaves: "." + the file's name + "." + six letters or digits, beside the file, as large
// as what was being written. Nothing else ever removes them, so the program does: the
// session's at start, a project's when that project is saved again.
//
// Only a leftover that is surely nobody's write in progress goes: a name of exactly that
// form, a regular file (no link) of this user, last written before the given moment (the
// start of this process: a write begun since is not a leftover), and not locked (a write
// holds a lock on its temporary file until it has been renamed, so a second instance's
// write in progress keeps its file).

#include <QString>

#include <cstdint>

namespace orvane {

// Nanoseconds since the epoch at which this process started (taken when the program's
// static data is set up, before main).
std::int64_t processStartNanoseconds();

// Removes the leftovers of writes of `path` (after following a symbolic link, as a save
// does) last written before `olderThanNs` (nanoseconds since the epoch). Returns how many
// it removed. Never touches `path` itself or any other name.
int removeWriteLeftovers(const QString& path, std::int64_t olderThanNs);

// True when `name` is a temporary name a write of the file `fileName` uses.
bool isWriteLeftoverName(const QString& name, const QString& fileName);

} // namespace orvane
