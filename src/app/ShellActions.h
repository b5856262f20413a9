#pragma once
// What the shell's Help items and About do, for the menus of the main window: each Help
// entry of helpMenuEntries (HelpMenu.h) is run by runHelpEntry, and About shows a
// plain-text box.

class QWidget;

namespace orvane {

class Updater;
struct HelpEntry;

// The manual opens in the desktop's viewer, the guide in its window (from the folder the
// entry was found in), the check runs with its alert, the product page opens in the
// browser.
void runHelpEntry(const HelpEntry& entry, Updater& updater);

// The About box (plain text), application-modal to `parent`.
void showAbout(QWidget* parent);

} // namespace orvane
