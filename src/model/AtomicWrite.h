#pragma once
// Writing a whole file atomically: the bytes go to a temporary file beside the target
// (named with the program's mark, and locked where the disk has locks,
// model/WriteLeftovers), reach the disk, and only then replace it; the folder is synced
// after the rename. A failure leaves any previous file untouched and says why in words
// that name the file and whether it or its folder stood in the way (model/WriteFailure:
// "a.png: No space left on device", "a.png: the folder /x cannot be written (Permission
// denied)"). A symbolic link is written through: the file it leads to is replaced (the
// temporary file beside it) and the link stays; a link that leads to no file, or in a
// circle, is refused. Only a regular file that the user may write is replaced: a folder,
// a named pipe, a device or a socket at the target is refused with what it is, and a file
// the user may not write ("a.png is read-only", "a.png belongs to another user and cannot
// be written") as such, and each is left as it was; nothing there is ever opened, so a
// pipe without a reader blocks nothing. The target is looked at before the write and
// again just before the rename; where the system can swap two names at once (local disks
// such as ext4, XFS, Btrfs, tmpfs), what the rename takes out is looked at too and put
// back when it may not be replaced, so even a pipe made in the moment before the rename
// stays. Where it cannot (exFAT or FAT through FUSE, some network shares), a pipe,
// device or unwritable file put in the target's place in the moment between the last look
// and the rename is replaced (never opened). Every file the program saves goes through it.

#include <QByteArrayView>
#include <QString>

#include <span>
#include <string>
#include <string_view>

namespace orvane {

// What a write did; each caller acts on the one that happened.
enum class WriteOutcome {
    // Nothing was replaced: a file at the target is as it was. `error` says why.
    notReplaced,
    // The new file is in the target's place, and it is ours, but its folder could not be
    // synced: a power cut may yet bring back the file it replaced. `error` says so, in
    // the words of notDurableText (model/WriteFailure), naming the file.
    notDurable,
    // In place and on the disk.
    done,
};

// True when the new file took the target's place (done, or not yet durable).
constexpr bool replaced(WriteOutcome outcome) { return outcome != WriteOutcome::notReplaced; }

// The folder must exist. `error` gets why on any outcome but done, naming the file by the
// last part of `path`.
WriteOutcome replaceFileAtomically(const QString& path, QByteArrayView bytes, std::string* error);
// The same for a file whose bytes are `pieces`, one after another: a text held in pieces
// (hundreds of megabytes of them) is written without being put together first.
WriteOutcome replaceFileAtomically(const QString& path, std::span<const std::string_view> pieces, std::string* error);

// For a file written by other means (a movie): the file a write to `path` replaces, as an
// absolute path: `path` itself, or the file its chain of links ends at. Its temporary file
// goes in that file's folder. False with `error` set for a link that leads nowhere, and
// for a target that is there and is not a regular file the user may write (nothing is
// written then).
bool fileToReplace(const QString& path, QString& target, std::string* error);

// Puts the complete file `temporary`, written in the folder of `target` (as fileToReplace
// gave it), in the place of `target` by the same rule as replaceFileAtomically: the
// replaced file's permissions (a new file's are those the user's mask gives), on the disk,
// one rename, the folder synced. When nothing was replaced the temporary file is removed
// and `target` is as it was. `error` names the file `name` (the one the user chose).
WriteOutcome commitReplacement(const QString& temporary, const QString& target, const QString& name, std::string* error);

// Copies the whole of the file `from` into the open descriptor `to`, at its position: 0,
// or the error number. For a write that fills a temporary file it holds (a movie saved
// without its sound) from another.
int copyFileInto(const QString& from, int to);

} // namespace orvane
