#include "SafeOpen.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace orvane {

bool openExternal(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
    return QDesktopServices::openUrl(url);
}

bool openLocalFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace orvane
