/*
 * Builds the Help menu's entries and the About box's text as plain values, leaving it to the
 * caller to show them and act on each kind.
 */
#include "HelpMenu.h"

#include "AppInfo.h"
#include "Docs.h"

namespace orvane {

std::vector<HelpEntry> helpMenuEntries(const std::optional<QString>& docsFolder) {
    std::vector<HelpEntry> entries;
    // Without a folder find() gives nothing, so both documents drop out and the three fixed
    // entries remain.
    if (const auto manual = Docs::find(QString::fromLatin1(Docs::manualSuffix), docsFolder))
        entries.push_back({HelpEntry::Kind::manual, QStringLiteral("Orvane Manual"), *manual});
    if (const auto guide = Docs::find(QString::fromLatin1(Docs::guideSuffix), docsFolder))
        entries.push_back({HelpEntry::Kind::aiGuide, QStringLiteral("Guide for Your AI"), *guide});
    entries.push_back({HelpEntry::Kind::divider, {}, {}});
    entries.push_back({HelpEntry::Kind::checkForUpdates, QStringLiteral("Check for Updates…"), {}});
    entries.push_back({HelpEntry::Kind::website, QStringLiteral("Orvane on ") + QString::fromLatin1(AppInfo::host), {}});
    return entries;
}

QString aboutTitle() { return QStringLiteral("About Orvane"); }

QString aboutText() {
    // The version is the same AppInfo value that the feed request sends as its User-Agent, so the
    // two agree.
    return QStringLiteral("Orvane\nVersion ") + QString::fromLatin1(AppInfo::version) +
           QStringLiteral("\n\nGeared line art that draws itself.\n\nPart of the Brammel suite\n") + QString::fromLatin1(AppInfo::host);
}

} // namespace orvane
