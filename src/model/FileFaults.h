#pragma once
// Faults a test makes the program meet at its file layer, for failures a test process
// cannot cause by other means (a file that cannot be read when the tests run as root,
// whom permissions do not stop). Only tests set the variable below; without it nothing
// here costs more than a look at the environment.
//
// The variable names a text file of faults, one a line: the operation, the error number
// to fail with, and the path it applies to:
//
//     read 13 /home/ann/.local/share/Orvane/session.json
//
// The file is read at every check, so a test can add and remove faults while the program
// runs. The operations:
// - "read": an opening of the file to read it (its lock too);
// - "write": a write of the whole file: the making of its temporary file, before anything
//   is written (the error is told as the system's would be: EACCES as the folder's);
// - "folder-open", "folder-sync": the opening or the sync of the folder at the path after
//   a file in it was replaced (the new file is then in place, not yet durable);
// - "lock": the lock of a write's temporary file for the file at the path;
// - "claim": a claim on a long write's files in the folder at the path;
// - "noreplace": a rename of the file at the path that must not replace another; the
//   system answers as one that can promise it neither by a rename nor by a second link
//   does (EINVAL);
// - "nolocks": every lock taken on a file in the folder at the path, or below it, fails
//   with the number, as on a disk without locks (ENOLCK; "/" for every lock);
// - "access": the look at whether the user may write the file at the path answers with
//   the number (EACCES: as for a user whom its permissions stop);
// - "hold-replace": a write of the file at the path, its bytes on the disk and the file
//   in its place looked at, waits before it takes the file's place while the line is in
//   the table (the number is the most seconds it waits);
// - "hold": the file, once opened to read it, is held while the line is in the table (the
//   number is the most seconds it waits) before anything is read, as a read from a disk
//   or a share that stopped answering is.

#include <QString>

namespace orvane {

inline constexpr const char* fileFaultsVariable = "ORVANE_TEST_FILE_FAULTS";

// The error number a test asked `operation` on `path` to fail with, or 0.
int injectedFileFault(const char* operation, const QString& path);

// What a test asked of an opening of `path` to read it: to fail with an error number
// ("read"), or to hold it once open ("hold", at most that many seconds). The table is
// read once for both.
struct ReadFault {
    int error = 0;
    int holdSeconds = 0;
};
ReadFault injectedReadFault(const QString& path);
// Waits while the hold of `path` is in the table, `seconds` at most.
void waitWhileReadHeld(const QString& path, int seconds);
// Waits while a "hold-replace" of `path` is in the table, as long as its line says.
void waitWhileReplaceHeld(const QString& path);

// The error number a test asked a lock of the file at `path` (a local path) to fail
// with ("nolocks" on its folder or one above it), or 0. Looks at nothing but the
// environment when no test set a table.
int injectedLockFault(const QByteArray& path);

} // namespace orvane
