#pragma once
// Opening things outside the program: web addresses only over https, and our own local
// files (the help documents) by path. Nothing else reaches the desktop's handlers.

#include <QString>
#include <QUrl>

namespace orvane {

// Opens an https address in the desktop's browser; anything else is refused (false).
bool openExternal(const QUrl& url);
// Opens a local regular file with the desktop's viewer; false when it is not one.
bool openLocalFile(const QString& path);

} // namespace orvane
