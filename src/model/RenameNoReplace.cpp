#include "model/RenameNoReplace.h"

#include "model/FileFaults.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace orvane {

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
    // A file system that cannot promise it. Looking first and renaming then would replace
    // a file made in between; a link is never made over a name that is taken.
    if (::link(from.constData(), to.constData()) != 0) return false;
    if (::unlink(from.constData()) != 0) {
        err = errno;
        ::unlink(to.constData()); // the second name made just now
        errno = err;
        return false;
    }
    return true;
}

} // namespace orvane
