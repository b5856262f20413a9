#pragma once
// Handing addresses and files to the desktop. Addresses that came from outside (the
// update feed) reach the desktop only as https pages; our own help files and folders
// open as local files that must exist.

#include <QString>
#include <QUrl>

namespace orvane {

// Opens an https address with a host in the desktop's browser. Any other address is
// refused (false) without being handed on.
bool openExternal(const QUrl& url);

// Opens an existing local file or folder with the desktop's default handler; false
// when it does not exist or the desktop refuses.
bool openLocalFile(const QString& path);

} // namespace orvane
