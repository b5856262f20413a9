#pragma once
// What the Help menu and the About box say: plain rules, no widgets. The menu offers
// each help document only when its file is found in the Docs folder, decided each time
// the menu is built.

#include <QString>

#include <optional>
#include <vector>

namespace orvane {

struct HelpEntry {
    enum class Kind { manual, aiGuide, divider, checkForUpdates, website };
    Kind kind;
    QString title; // empty for the divider
    QString path;  // manual and aiGuide: the document's file
};

// In order: "Orvane Manual" and "Guide for Your AI" when their files are in
// `docsFolder`, a divider, "Check for Updates…", "Orvane on orvane.app".
std::vector<HelpEntry> helpMenuEntries(const std::optional<QString>& docsFolder);

// The About box: its title and its plain text (name, version, the credits).
QString aboutTitle();
QString aboutText();

} // namespace orvane
