#include "UpdateAlerts.h"

#include "editor/AlertWidth.h"
#include "editor/SafeOpen.h"
#include "model/ShownText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace orvane {

UpdateAlerts::~UpdateAlerts() = default;

QString updateAlertTitle() { return QStringLiteral("Check for Updates"); }

QMessageBox* MessageBoxUpdateAlerts::makeBox(const UpdateAlert& alert, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    // Titled by the command whose answer it is, as the program's other alerts are by theirs.
    box->setWindowTitle(updateAlertTitle());
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setText(boundedText(alert.message, kMessageTextMax));
    box->setInformativeText(boundedText(alert.informative, kMessageTextMax));
    // The version in the message comes from the network: no label of the box may read
    // it as rich text.
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    for (int i = 0; i < alert.buttons.size(); ++i) {
        QPushButton* button = box->addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (i == 0) box->setDefaultButton(button);
        if (i == alert.buttons.size() - 1) box->setEscapeButton(button);
    }
    keepTitleWhole(*box);
    return box;
}

int MessageBoxUpdateAlerts::present(const UpdateAlert& alert) {
    const std::unique_ptr<QMessageBox> box(makeBox(alert));
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    const int chosen = clicked != nullptr ? static_cast<int>(alert.buttons.indexOf(clicked->text())) : -1;
    // Closing the box any other way answers with the last, cancelling button.
    return chosen >= 0 ? chosen : static_cast<int>(alert.buttons.size()) - 1;
}

void MessageBoxUpdateAlerts::openPage(const QUrl& url) { openExternal(url); }

int ScriptedUpdateAlerts::present(const UpdateAlert& alert) {
    shown.push_back(alert);
    if (answers.empty()) return 0;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedUpdateAlerts::openPage(const QUrl& url) { opened.push_back(url); }

} // namespace orvane
