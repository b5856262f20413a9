#pragma once
// What stands in a write's way, in words that name the file: the rule by which a file the
// user may not write is never replaced, and the words of every failed write and of a file
// put in place whose folder could not be synced. Each says whether the file or its folder
// stood in the way: "keep.orvane is read-only", "keep.orvane: the folder /home/ann cannot
// be written (Permission denied)", "keep.orvane: No space left on device". Every save and
// export says them as they are, after its own words ("Could not save: ").

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace orvane {

// Why the user `user` may not have the file `name` of the owner `owner` replaced, when
// the user may not write it (`userMayWrite` false): "NAME is read-only" for the user's
// own, "NAME belongs to another user and cannot be written" for another's; empty when the
// user may write it. A rename in the file's folder needs only the folder, and would hand
// the file to the user with the user's permissions: where the file itself refuses the
// user, so does the write.
QString replacementRefusal(const QString& name, bool userMayWrite, uid_t owner, uid_t user);

// replacementRefusal for the regular file at `path` (a local path, owned by `owner`),
// asking the system whether this process may write it (its permissions, access lists
// and all; `faultPath` names it for a test's injected answer, model/FileFaults).
QString refusalOfUnwritable(const QByteArray& path, uid_t owner, const QString& name, const QString& faultPath);

// A write of the file `name` in `folder` that the system refused with `error`: the
// folder's refusal (no permission to make or rename a file in it, a read-only disk) as
// "NAME: the folder FOLDER cannot be written (REASON)", anything else as "NAME: REASON".
QString writeErrorText(const QString& name, const QString& folder, int error);

// What is said of the file `name` that took its place but whose folder could not be
// synced, for the system's `reason`: "NAME saved, but the folder could not be synced: "
// and the reason.
QString notDurableText(const QString& name, const QString& reason);

} // namespace orvane
