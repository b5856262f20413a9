#include "model/RenameNoReplace.h"

#include "model/FileFaults.h"
#include "model/FileVersion.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace orvane {

namespace {

// The move where the system cannot promise it: the name is reserved by a file made new
// (never over one that is there), which is ours to replace. Looking first and renaming
// then would replace a file made in between; a second link and then the old name removed
// would remove a file renamed into `from` in between (and many disks have no links).
bool renameOverPlaceholder(const QByteArray& from, const QByteArray& to) {
    const int placeholder = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (placeholder < 0) return false;
    int err = 0;
    // Another program may have put its own file in the placeholder's place (a rename
    // that replaces): then the name is taken.
    if (!isNamedFile(placeholder, to)) err = EEXIST;
    else if (::rename(from.constData(), to.constData()) != 0) err = errno;
    if (err != 0 && isNamedFile(placeholder, to)) ::unlink(to.constData()); // only the placeholder made here
    ::close(placeholder);
    errno = err;
    return err == 0;
}

} // namespace

bool renameNoReplace(const QByteArray& from, const QByteArray& to) {
    int err = injectedFileFault("noreplace", QFile::decodeName(from));
    if (err == 0) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
        err = errno;
    }
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) {
        errno = err;
        return false;
    }
    return renameOverPlaceholder(from, to);
}

} // namespace orvane
