#include "editor/QtFilePanels.h"

#include "document/ProjectFiles.h"
#include "editor/Prefs.h"
#include "model/ShownText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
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

QString PrefsFolderMemory::key(FileKind kind) { return QStringLiteral("lastFolder.") + fileKindKey(kind); }

QString PrefsFolderMemory::lastFolder(FileKind kind) const {
    return Prefs::shared().stringValue(key(kind), QString());
}

void PrefsFolderMemory::setLastFolder(FileKind kind, const QString& folder) {
    Prefs::shared().setValue(key(kind), folder);
}

QtFilePanels::QtFilePanels(QWidget* parent) : parent_(parent) {
    setFolderMemory(std::make_unique<PrefsFolderMemory>());
}

namespace {

// A panel starting in `folder` (the dialog would otherwise show the working directory).
void startIn(QFileDialog& dialog, const QString& folder) {
    if (!folder.isEmpty()) dialog.setDirectory(folder);
}

// A save panel for one kind of file, starting in `folder` and proposing `proposedName`.
void prepareSave(QFileDialog& dialog, const QString& filter, const QString& suffix, const QString& proposedName,
                 const QString& folder) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    startIn(dialog, folder);
    dialog.selectFile(proposedName);
}

std::optional<QString> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

std::optional<QString> QtFilePanels::showSavePanel(const QString& proposedName, const QString& folder) {
    QFileDialog dialog(parent_);
    prepareSave(dialog, projectFilter(), QLatin1String(kProjectExtension), proposedName, folder);
    return chosenFile(dialog);
}

std::optional<QString> QtFilePanels::showPNGSavePanel(const QString& proposedName, const QString& folder) {
    QFileDialog dialog(parent_);
    prepareSave(dialog, QStringLiteral("PNG Image (*.png)"), QStringLiteral("png"), proposedName, folder);
    return chosenFile(dialog);
}

std::optional<QString> QtFilePanels::showMovieSavePanel(const QString& proposedName, const QString& folder) {
    QFileDialog dialog(parent_);
    prepareSave(dialog, QStringLiteral("QuickTime Movie (*.mov)"), QStringLiteral("mov"), proposedName, folder);
    return chosenFile(dialog);
}

std::optional<FilePanels::SVGChoice> QtFilePanels::showSVGSavePanel(const QString& proposedName,
                                                                    const QString& folder) {
    // Qt's own dialog, so the two options and the message can sit below the file list.
    QFileDialog dialog(parent_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    prepareSave(dialog, QStringLiteral("SVG Image (*.svg)"), QStringLiteral("svg"), proposedName, folder);
    auto* extra = new QWidget(&dialog);
    auto* column = new QVBoxLayout(extra);
    column->setContentsMargins(12, 8, 12, 8);
    auto* message = new QLabel(QStringLiteral("Lines only: glow, grain and the other screen effects stay in Orvane."), extra);
    message->setTextFormat(Qt::PlainText);
    auto* whole = new QCheckBox(QStringLiteral("The whole line (not just what has drawn at the playhead)"), extra);
    whole->setChecked(true);
    auto* background = new QCheckBox(QStringLiteral("Include the background colour"), extra);
    column->addWidget(message);
    column->addWidget(whole);
    column->addWidget(background);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(extra, grid->rowCount(), 0, 1, grid->columnCount());
    const auto path = chosenFile(dialog);
    if (!path) return std::nullopt;
    return SVGChoice{*path, whole->isChecked(), background->isChecked()};
}

std::optional<QString> QtFilePanels::showOpenPanel(const QString& folder) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(projectFilter());
    startIn(dialog, folder);
    return chosenFile(dialog);
}

QFileDialog* QtFilePanels::makeGuideSVGDialog(QWidget* parent, const QString& folder) {
    auto* dialog = new QFileDialog(parent);
    startIn(*dialog, folder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("SVG Image (*.svg *.svgz)"));
    // A dialog has no message line of its own: the title carries it, as the open panel's
    // message does.
    dialog->setWindowTitle(QString::fromUtf8(kGuideSVGMessage));
    return dialog;
}

std::optional<QString> QtFilePanels::showGuideSVGPanel(const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makeGuideSVGDialog(parent_, folder));
    return chosenFile(*dialog);
}

QStringList soundFileFilters() {
    return {QStringLiteral("Sound files (*.wav *.wave *.aif *.aiff *.aifc *.caf *.mp3 *.m4a *.aac *.flac *.ogg "
                           "*.oga *.opus *.wma)"),
            QStringLiteral("All files (*)")};
}

QFileDialog* QtFilePanels::makeSoundDialog(QWidget* parent, const QString& folder) {
    auto* dialog = new QFileDialog(parent);
    startIn(*dialog, folder);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(soundFileFilters());
    // A short title names the command; the sentence says what to choose, below the
    // file list where the panel is Qt's own (a desktop's panel has no room for it).
    dialog->setWindowTitle(QStringLiteral("Add Audio"));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* message = new QLabel(QString::fromUtf8(kSoundMessage), dialog);
        message->setTextFormat(Qt::PlainText);
        message->setContentsMargins(12, 4, 12, 4);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

std::optional<QString> QtFilePanels::showSoundOpenPanel(const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makeSoundDialog(parent_, folder));
    return chosenFile(*dialog);
}

QMessageBox* QtFilePanels::makeSaveChangesBox(const QString& displayName, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Save changes to \u201C") + boundedText(displayName) + QStringLiteral("\u201D?"));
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
