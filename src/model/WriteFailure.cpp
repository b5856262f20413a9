/*
 * Turns an access check, an errno value or a given reason into the text a user reads.
 * refusalOfUnwritable() asks the system and passes the answer to replacementRefusal(), whose empty
 * string means nothing refuses the write.
 */
#include "model/WriteFailure.h"

#include "model/FileFaults.h"
#include "model/SystemError.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace orvane {

QString replacementRefusal(const QString& name, bool userMayWrite, uid_t owner, uid_t user) {
    if (userMayWrite) return {};
    if (owner == user) return name + QStringLiteral(" is read-only");
    return name + QStringLiteral(" belongs to another user and cannot be written");
}

QString refusalOfUnwritable(const QByteArray& path, uid_t owner, const QString& name, const QString& faultPath) {
    int error = injectedFileFault("access", faultPath);
    // AT_EACCESS tests the effective user, matching the geteuid() compared with the owner below;
    // the default would test the real one. An injected error skips the system call.
    if (error == 0 && ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0) error = errno;
    // Only the file's own refusal counts here: a read-only disk refuses the folder too, and
    // the write says so where it makes its file.
    const bool refused = error == EACCES || error == EPERM;
    return replacementRefusal(name, !refused, owner, ::geteuid());
}

QString writeErrorText(const QString& name, const QString& folder, int error) {
    // EROFS counts as the folder's refusal here, though refusalOfUnwritable() lets it pass.
    if (error == EACCES || error == EPERM || error == EROFS)
        return name + QStringLiteral(": the folder ") + folder + QStringLiteral(" cannot be written (") +
               systemErrorText(error) + QStringLiteral(")");
    return name + QStringLiteral(": ") + systemErrorText(error);
}

QString notDurableText(const QString& name, const QString& reason) {
    return name + QStringLiteral(" saved, but the folder could not be synced: ") + reason;
}

} // namespace orvane
