#include "model/SystemError.h"

#include <cerrno>
#include <cstring>

namespace orvane {

QString systemErrorText(int error) {
    // The GNU strerror_r: safe on any thread (strerror may share one buffer between them).
    char buffer[256];
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    const QString words = text != nullptr ? QString::fromLocal8Bit(text).trimmed() : QString();
    return words.isEmpty() ? QStringLiteral("error %1").arg(error) : words;
}

QString fileErrorText(int error) {
    if (error == ENOENT || error == ENOTDIR) return QStringLiteral("the file does not exist");
    if (error == EWOULDBLOCK)
        return QStringLiteral("another program holds the file (a file server's lease) and has not let it go yet");
    return systemErrorText(error);
}

} // namespace orvane
