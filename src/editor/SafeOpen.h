#pragma once
// Opening things outside the program: web addresses only over https, and our own local
// files (the help documents, a folder the user saved into) by path. Nothing else reaches
// the desktop's handlers.
//
// The desktop's opener (xdg-open) is run and watched: when it cannot be started, or ends
// with a failure (no program opens the file: it says so only on its standard error), the
// failure is told where setOpenFailureReport says (the main window's alert), with the
// file's path or the address. An opener still running when the program quits is left to
// run (a viewer it started in its place stays open).

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace orvane {

// Where a failed open is told, while `context` lives; the last one set wins.
void setOpenFailureReport(QObject* context, std::function<void(const QString& message)> report);

// Opens an https address in the desktop's browser; anything else is refused (false).
bool openExternal(const QUrl& url);
// Opens a local regular file with the desktop's viewer; false when it is not one.
bool openLocalFile(const QString& path);
// Shows a local folder in the desktop's file manager; false when it is not one.
bool openLocalFolder(const QString& path);

// The alert's text for `what` (a path or an address) that could not be opened: `reason`
// says why.
QString openFailureText(const QString& what, const QString& reason);

} // namespace orvane
