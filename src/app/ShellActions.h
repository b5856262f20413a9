#pragma once
// The shell's pieces for the main window's menus and toolbar: the Help menu filled from
// helpMenuEntries, the About box, and the toolbar's update badge.

#include <QString>

#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace orvane {

class Updater;
struct HelpEntry;

// Clears `menu` and fills it with the Help entries for `docsFolder` (the program's own
// Docs folder when not given). Connect it to the menu's aboutToShow so the document
// items follow the files. "Check for Updates…" calls updater.checkNow().
void fillHelpMenu(QMenu& menu, Updater& updater);
void fillHelpMenu(QMenu& menu, Updater& updater, const std::optional<QString>& docsFolder);

// What choosing an entry does: the manual opens in the desktop's viewer, the guide in its
// window, the check runs with its alert, the product page opens in the browser.
void runHelpEntry(const HelpEntry& entry, Updater& updater);

// The About box (plain text), application-modal to `parent`.
void showAbout(QWidget* parent);

// The toolbar's "Update available" badge: hidden until `updater` finds a newer version,
// then shown with its tooltip; triggering it opens that version's page (https only).
QAction* makeUpdateBadgeAction(Updater& updater, QObject* parent);

} // namespace orvane
