/*
 * Builds the file dialogs and the save prompt, runs them, and turns the outcome into an optional
 * path or a SaveChoice. makePanel sets up every kind of file panel without showing it; the show
 * methods own the result, run it through chosenFile and return nullopt when nothing was chosen.
 * Answers beyond the path are read back from the widgets after the dialog closes and before it is
 * destroyed: the export check boxes by object name, the prompt's buttons by a dynamic property.
 * The last folders are kept through Prefs.
 */
#include "editor/QtFilePanels.h"

#include "document/ProjectFiles.h"
#include "editor/Prefs.h"
#include "model/ShownText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace orvane {

namespace {

const QString& projectFilter() {
    // The extension constant is written without its dot, since the pattern supplies "*." here; the
    // same constant is the default suffix in makePanel.
    static const QString filter = QStringLiteral("Orvane Project (*.") + QLatin1String(kProjectExtension) +
                                  QLatin1Char(')');
    return filter;
}

// Dynamic property in which each button of the prompt carries its SaveChoice as an int, set in
// makeSaveChangesBox and read in choiceOf.
const char* const kChoiceProperty = "orvaneSaveChoice";

} // namespace

QString PrefsFolderMemory::key(FileKind kind) { return QStringLiteral("lastFolder.") + fileKindKey(kind); }

QString PrefsFolderMemory::lastFolder(FileKind kind) const {
    // Empty when no folder has been stored for this kind; startIn then leaves the dialog's
    // directory alone.
    return Prefs::shared().stringValue(key(kind), QString());
}

void PrefsFolderMemory::setLastFolder(FileKind kind, const QString& folder) {
    Prefs::shared().setValue(key(kind), folder);
}

QtFilePanels::QtFilePanels(QWidget* parent) : parent_(parent) {
    setFolderMemory(std::make_unique<PrefsFolderMemory>());
}

namespace {

// Object names that tie the export options made in makePanel to the lookups in showSVGSavePanel;
// both sides must use the same constants.
constexpr char kWholeLineName[] = "orvaneWholeLine";
constexpr char kBackgroundName[] = "orvaneBackground";

// A panel starting in `folder` (the dialog would otherwise show the working directory).
void startIn(QFileDialog& dialog, const QString& folder) {
    if (!folder.isEmpty()) dialog.setDirectory(folder);
}

// A save panel for one kind of file, starting in `folder` and proposing `proposedName`.
void prepareSave(QFileDialog& dialog, const QString& filter, const QString& suffix, const QString& proposedName,
                 const QString& folder) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet, which a save needs.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // Added only to a name typed without an ending: with "png", "scene" becomes "scene.png".
    dialog.setDefaultSuffix(suffix);
    // The folder is set before the name, so a bare proposed name is taken within that folder.
    startIn(dialog, folder);
    if (!proposedName.isEmpty()) dialog.selectFile(proposedName);
}

void prepareOpen(QFileDialog& dialog, const QStringList& filters, const QString& folder) {
    startIn(dialog, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Allows a single file that exists, which is why chosenFile can take just the first entry.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
}

// Widgets below the file list, where the panel is Qt's own (a desktop's panel has no room
// for them).
void addBelow(QFileDialog& dialog, QWidget* extra) {
    // A panel drawn by the desktop has no grid layout here, so the cast gives null and the widget
    // is not placed. Otherwise rowCount() is the first free row: in a grid with rows 0 to 3 the
    // widget lands in row 4, across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(extra, grid->rowCount(), 0, 1, grid->columnCount());
}

// The sentence that says what to choose, below the file list.
void addLabel(QFileDialog& dialog, const QString& sentence) {
    auto* message = new QLabel(sentence, &dialog);
    message->setObjectName(QStringLiteral("orvanePanelLabel"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setContentsMargins(12, 4, 12, 4);
    addBelow(dialog, message);
}

// The panel's list shows each column whole: Qt sizes the size and type columns for short
// texts ("166 bytes" showed as "166…tes"), so they follow what the folder holds once it is
// read; and the panel opens wide enough for the name beside them, within its screen.
void showColumnsWhole(QFileDialog& dialog) {
    constexpr QSize wanted(920, 560);
    // The larger of the wanted size and the size hint in each direction, then at most nine tenths
    // of the screen's free area. With a small hint, a free area of 800 by 600 gives 720 by 540,
    // while a large screen leaves 920 by 560.
    QSize size = wanted.expandedTo(dialog.sizeHint());
    if (const QScreen* screen = dialog.screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
    // The list is found by the object name Qt gives it inside its own dialog. Where either child
    // is absent, as with a desktop's panel, there are no columns to fit and only the resize above
    // applies.
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!list || !model) return;
    const auto fit = [list = QPointer<QTreeView>(list)] {
        if (!list) return;
        QHeaderView* header = list->header();
        int others = 0;
        // Column 0 holds the names, so the sum starts at 1. With a viewport 700 wide and 300 taken
        // by the others, the name column gets 400; with a viewport of 400 it would get 100 and is
        // held at 160, so the list scrolls sideways instead.
        for (int column = 1; column < header->count(); ++column) {
            list->resizeColumnToContents(column);
            others += header->sectionSize(column);
        }
        // The names take the rest of the list's width (a name longer than that is cut, as
        // names are in any list).
        constexpr int leastName = 160;
        header->resizeSection(0, std::max(leastName, list->viewport()->width() - others));
    };
    // The model reads folders in the background, so the contents can be measured only once
    // directoryLoaded arrives; layoutChanged fits again after a reordering such as a sort. Using
    // the list as the context ends both connections with it.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, list, fit);
    QObject::connect(model, &QFileSystemModel::layoutChanged, list, fit);
}

} // namespace

// Returns a dialog that has not been shown. A given parent owns it, but the caller may delete it
// earlier, as the show methods do; with a null parent the caller must delete it. The open panels
// ignore proposedName.
QFileDialog* QtFilePanels::makePanel(Panel panel, QWidget* parent, const QString& folder, const QString& proposedName) {
    auto* dialog = new QFileDialog(parent);
    switch (panel) {
    case Panel::saveProject:
        dialog->setWindowTitle(QStringLiteral("Save As"));
        prepareSave(*dialog, projectFilter(), QLatin1String(kProjectExtension), proposedName, folder);
        break;
    case Panel::openProject:
        dialog->setWindowTitle(QStringLiteral("Open"));
        prepareOpen(*dialog, {projectFilter()}, folder);
        break;
    case Panel::saveFrame:
        dialog->setWindowTitle(QStringLiteral("Save This Frame"));
        prepareSave(*dialog, QStringLiteral("PNG Image (*.png)"), QStringLiteral("png"), proposedName, folder);
        break;
    case Panel::renderMovie:
        dialog->setWindowTitle(QStringLiteral("Render Movie"));
        prepareSave(*dialog, QStringLiteral("QuickTime Movie (*.mov)"), QStringLiteral("mov"), proposedName, folder);
        break;
    case Panel::exportLines: {
        // Qt's own dialog, so the two options and the message can sit below the file list.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setWindowTitle(QStringLiteral("Export Lines as SVG"));
        prepareSave(*dialog, QStringLiteral("SVG Image (*.svg)"), QStringLiteral("svg"), proposedName, folder);
        auto* extra = new QWidget(dialog);
        auto* column = new QVBoxLayout(extra);
        column->setContentsMargins(12, 8, 12, 8);
        auto* message =
            new QLabel(QStringLiteral("Lines only: glow, grain and the other screen effects stay in Orvane."), extra);
        message->setTextFormat(Qt::PlainText);
        auto* whole = new QCheckBox(QStringLiteral("The whole line (not just what has drawn at the playhead)"), extra);
        whole->setObjectName(QLatin1String(kWholeLineName));
        // The whole line is the default; the background box below starts unchecked.
        whole->setChecked(true);
        auto* background = new QCheckBox(QStringLiteral("Include the background colour"), extra);
        background->setObjectName(QLatin1String(kBackgroundName));
        column->addWidget(message);
        column->addWidget(whole);
        column->addWidget(background);
        addBelow(*dialog, extra);
        break;
    }
    case Panel::importSVG:
        // A short title names the command; the sentence says what to choose.
        dialog->setWindowTitle(QStringLiteral("Import SVG"));
        prepareOpen(*dialog, {QStringLiteral("SVG Image (*.svg *.svgz)")}, folder);
        addLabel(*dialog, QString::fromUtf8(kGuideSVGMessage));
        break;
    case Panel::addAudio:
        dialog->setWindowTitle(QStringLiteral("Add Audio"));
        prepareOpen(*dialog, soundFileFilters(), folder);
        addLabel(*dialog, QString::fromUtf8(kSoundMessage));
        break;
    }
    // Done last, so the size hint already counts the widgets added below the list.
    showColumnsWhole(*dialog);
    return dialog;
}

namespace {

std::optional<QString> chosenFile(QFileDialog& dialog) {
    // exec() blocks until the dialog closes. A cancelled dialog and an accepted one without a file
    // both count as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

} // namespace

std::optional<QString> QtFilePanels::showSavePanel(const QString& proposedName, const QString& folder) {
    // The unique_ptr destroys the dialog on return, even when parent_ is set: a deleted QObject
    // removes itself from its parent, so it is not deleted twice. The other show methods rely on
    // the same rule.
    std::unique_ptr<QFileDialog> dialog(makePanel(Panel::saveProject, parent_, folder, proposedName));
    return chosenFile(*dialog);
}

std::optional<QString> QtFilePanels::showPNGSavePanel(const QString& proposedName, const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makePanel(Panel::saveFrame, parent_, folder, proposedName));
    return chosenFile(*dialog);
}

std::optional<QString> QtFilePanels::showMovieSavePanel(const QString& proposedName, const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makePanel(Panel::renderMovie, parent_, folder, proposedName));
    return chosenFile(*dialog);
}

std::optional<FilePanels::SVGChoice> QtFilePanels::showSVGSavePanel(const QString& proposedName,
                                                                    const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makePanel(Panel::exportLines, parent_, folder, proposedName));
    const auto path = chosenFile(*dialog);
    if (!path) return std::nullopt;
    // The boxes are children of the dialog, so they must be read while it is still alive. A box
    // that is not found counts as unchecked.
    const auto* whole = dialog->findChild<QCheckBox*>(QLatin1String(kWholeLineName));
    const auto* background = dialog->findChild<QCheckBox*>(QLatin1String(kBackgroundName));
    return SVGChoice{*path, whole && whole->isChecked(), background && background->isChecked()};
}

std::optional<QString> QtFilePanels::showOpenPanel(const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makePanel(Panel::openProject, parent_, folder));
    return chosenFile(*dialog);
}

QFileDialog* QtFilePanels::makeGuideSVGDialog(QWidget* parent, const QString& folder) {
    return makePanel(Panel::importSVG, parent, folder);
}

std::optional<QString> QtFilePanels::showGuideSVGPanel(const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makeGuideSVGDialog(parent_, folder));
    return chosenFile(*dialog);
}

QStringList soundFileFilters() {
    // The first filter is the one selected when the panel opens; the second lets a sound file with
    // another ending be picked.
    return {QStringLiteral("Sound files (*.wav *.wave *.aif *.aiff *.aifc *.caf *.mp3 *.m4a *.aac *.flac *.ogg "
                           "*.oga *.opus *.wma)"),
            QStringLiteral("All files (*)")};
}

QFileDialog* QtFilePanels::makeSoundDialog(QWidget* parent, const QString& folder) {
    return makePanel(Panel::addAudio, parent, folder);
}

std::optional<QString> QtFilePanels::showSoundOpenPanel(const QString& folder) {
    std::unique_ptr<QFileDialog> dialog(makeSoundDialog(parent_, folder));
    return chosenFile(*dialog);
}

QMessageBox* QtFilePanels::makeSaveChangesBox(const QString& displayName, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(QStringLiteral("Save Changes"));
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Save changes to \u201C") + boundedText(displayName) + QStringLiteral("\u201D?"));
    box->setInformativeText(QStringLiteral("Your changes will be lost if you don\u2019t save them."));
    QPushButton* save = box->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* discard = box->addButton(QStringLiteral("Don\u2019t Save"), QMessageBox::DestructiveRole);
    // The choice travels with the button itself, so choiceOf depends on neither the label, the
    // role nor the position, which the platform's style may rearrange.
    save->setProperty(kChoiceProperty, static_cast<int>(SaveChoice::save));
    cancel->setProperty(kChoiceProperty, static_cast<int>(SaveChoice::cancel));
    discard->setProperty(kChoiceProperty, static_cast<int>(SaveChoice::dontSave));
    // Enter saves, while Escape or closing the window counts as Cancel, so neither shortcut drops
    // the changes.
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    return box;
}

SaveChoice QtFilePanels::choiceOf(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    // With no button clicked, or one that lacks the property, the answer is cancel, so an unclear
    // outcome does not discard work.
    if (!clicked) return SaveChoice::cancel;
    const QVariant v = clicked->property(kChoiceProperty);
    return v.isValid() ? static_cast<SaveChoice>(v.toInt()) : SaveChoice::cancel;
}

SaveChoice QtFilePanels::askSaveChanges(const QString& displayName) {
    std::unique_ptr<QMessageBox> box(makeSaveChangesBox(displayName, parent_));
    // The return value of exec() is not a usable answer for buttons added by hand, so the clicked
    // button is asked instead.
    box->exec();
    return choiceOf(*box);
}

} // namespace orvane
