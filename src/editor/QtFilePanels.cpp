#include "editor/QtFilePanels.h"

#include "document/ProjectFiles.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace orvane {

namespace {

const QString& projectFilter() {
    static const QString filter = QStringLiteral("Orvane Project (*.") + QLatin1String(kProjectExtension) +
                                  QLatin1Char(')');
    return filter;
}

const char* const kChoiceProperty = "orvaneSaveChoice";

} // namespace

std::optional<QString> QtFilePanels::chooseSavePath(const QString& proposedName) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(projectFilter());
    dialog.setDefaultSuffix(QLatin1String(kProjectExtension));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

std::optional<QString> QtFilePanels::chooseOpenPath() {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(projectFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

QFileDialog* QtFilePanels::makeGuideSVGDialog(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("SVG Image (*.svg)"));
    // A dialog has no message line of its own: the title carries it, as the open panel's
    // message does.
    dialog->setWindowTitle(QString::fromUtf8(kGuideSVGMessage));
    return dialog;
}

std::optional<QString> QtFilePanels::chooseGuideSVGPath() {
    std::unique_ptr<QFileDialog> dialog(makeGuideSVGDialog(parent_));
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
    return dialog->selectedFiles().front();
}

QMessageBox* QtFilePanels::makeSaveChangesBox(const QString& displayName, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Save changes to \u201C") + displayName + QStringLiteral("\u201D?"));
    box->setInformativeText(QStringLiteral("Your changes will be lost if you don\u2019t save them."));
    QPushButton* save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* discard = box->addButton(QStringLiteral("Don\u2019t Save"), QMessageBox::DestructiveRole);
    save->setProperty(kChoiceProperty, static_cast<int>(SaveChoice::save));
    cancel->setProperty(kChoiceProperty, static_cast<int>(SaveChoice::cancel));
    discard->setProperty(kChoiceProperty, static_cast<int>(SaveChoice::dontSave));
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    return box;
}

SaveChoice QtFilePanels::choiceOf(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked) return SaveChoice::cancel;
    const QVariant v = clicked->property(kChoiceProperty);
    return v.isValid() ? static_cast<SaveChoice>(v.toInt()) : SaveChoice::cancel;
}

SaveChoice QtFilePanels::askSaveChanges(const QString& displayName) {
    std::unique_ptr<QMessageBox> box(makeSaveChangesBox(displayName, parent_));
    box->exec();
    return choiceOf(*box);
}

} // namespace orvane
