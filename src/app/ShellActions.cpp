#include "ShellActions.h"

#include "AppInfo.h"
#include "Docs.h"
#include "HelpMenu.h"
#include "SafeOpen.h"
#include "Updater.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace orvane {

void fillHelpMenu(QMenu& menu, Updater& updater) { fillHelpMenu(menu, updater, Docs::folder()); }

void fillHelpMenu(QMenu& menu, Updater& updater, const std::optional<QString>& docsFolder) {
    menu.clear();
    QPointer<Updater> guarded(&updater);
    for (const HelpEntry& entry : helpMenuEntries(docsFolder)) {
        if (entry.kind == HelpEntry::Kind::divider) {
            menu.addSeparator();
            continue;
        }
        QString title = entry.title;
        QAction* action = menu.addAction(title.replace(u'&', QStringLiteral("&&")));
        QObject::connect(action, &QAction::triggered, &menu, [entry, guarded] {
            if (guarded) runHelpEntry(entry, *guarded);
        });
    }
}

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
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QAction* makeUpdateBadgeAction(Updater& updater, QObject* parent) {
    auto* action = new QAction(updateBadgeText(), parent);
    action->setToolTip(updateBadgeToolTip());
    action->setVisible(!updater.updateAvailable().isEmpty());
    QPointer<Updater> guarded(&updater);
    QObject::connect(&updater, &Updater::updateAvailableChanged, action,
                     [action](const QUrl& page) { action->setVisible(!page.isEmpty()); });
    QObject::connect(action, &QAction::triggered, action, [guarded] {
        if (guarded && !guarded->updateAvailable().isEmpty()) openExternal(guarded->updateAvailable());
    });
    return action;
}

} // namespace orvane
