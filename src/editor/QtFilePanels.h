#pragma once
// The file panels and the unsaved-changes prompt of the windowed program: QFileDialog
// for choosing project files and a QMessageBox for "Save changes to …?".

#include "document/FilePanels.h"

#include <QString>
#include <QStringList>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace orvane {

// The sound open panel's name filters: the common sound types, then all files.
QStringList soundFileFilters();

class QtFilePanels : public FilePanels {
public:
    // Dialogs are shown window-modal to `parent` when given, application-modal otherwise.
    explicit QtFilePanels(QWidget* parent = nullptr) : parent_(parent) {}
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    std::optional<QString> chooseSavePath(const QString& proposedName) override;
    std::optional<QString> chooseOpenPath() override;
    SaveChoice askSaveChanges(const QString& displayName) override;
    std::optional<QString> choosePNGSavePath(const QString& proposedName) override;
    std::optional<QString> chooseMovieSavePath(const QString& proposedName) override;
    std::optional<SVGChoice> chooseSVGSavePath(const QString& proposedName) override;
    std::optional<QString> chooseGuideSVGPath() override;
    std::optional<QString> chooseSoundOpenPath() override;

    // The SVG open panel, not yet shown: SVG files only, the guide message as its label.
    static QFileDialog* makeGuideSVGDialog(QWidget* parent);
    // The sound open panel, not yet shown: the common sound types, then all files, the
    // sound message as its label.
    static QFileDialog* makeSoundDialog(QWidget* parent);

    // The prompt itself, not yet shown: message, informative text and the buttons
    // "Save", "Cancel", "Don’t Save" added in this order. Names are shown as plain text.
    static QMessageBox* makeSaveChangesBox(const QString& displayName, QWidget* parent);
    // The answer a closed prompt gives.
    static SaveChoice choiceOf(const QMessageBox& box);

private:
    QWidget* parent_;
};

} // namespace orvane
