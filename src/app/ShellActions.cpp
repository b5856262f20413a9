/*
 * Carries out a chosen Help entry by switching on its kind, and builds the About box afresh for
 * each showing. Only the manual and the guide use the entry's path.
 */
#include "ShellActions.h"

#include "AppInfo.h"
#include "Docs.h"
#include "HelpMenu.h"
#include "Updater.h"
#include "editor/AlertWidth.h"
#include "editor/SafeOpen.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

namespace orvane {

void runHelpEntry(const HelpEntry& entry, Updater& updater) {
    switch (entry.kind) {
    case HelpEntry::Kind::manual:
        openLocalFile(entry.path);
        break;
    case HelpEntry::Kind::aiGuide:
        // The folder the menu was built from, so the item and the window agree.
        Docs::showAIGuide(QFileInfo(entry.path).absolutePath());
        break;
    case HelpEntry::Kind::checkForUpdates:
        updater.checkNow();
        break;
    case HelpEntry::Kind::website:
        openExternal(AppInfo::pageURL());
        break;
    case HelpEntry::Kind::divider:
        break;
    }
}

void showAbout(QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(aboutTitle());
    box.setTextFormat(Qt::PlainText);
    box.setText(aboutText());
    // Covers the labels present by now, not just the main text, so a character such as < shows as
    // written.
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    keepTitleWhole(box);
    // Blocks until the box is closed, so it can live on the stack.
    box.exec();
}

} // namespace orvane
