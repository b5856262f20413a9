#pragma once
// The file panels and the unsaved-changes prompt of the windowed program: QFileDialog
// for choosing files and a QMessageBox for "Save changes to …?".

#include "document/FilePanels.h"

#include <QString>
#include <QStringList>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace orvane {

// The sound open panel's name filters: the common sound types, then all files.
QStringList soundFileFilters();

// The folders the panels start in, kept in the preferences (Prefs) under
// "lastFolder.<kind>", so they survive a restart.
class PrefsFolderMemory : public FolderMemory {
public:
    QString lastFolder(FileKind kind) const override;
    void setLastFolder(FileKind kind, const QString& folder) override;
    static QString key(FileKind kind);
};

class QtFilePanels : public FilePanels {
public:
    // Dialogs are shown window-modal to `parent` when given, application-modal otherwise.
    // The folders they start in are remembered in the preferences.
    explicit QtFilePanels(QWidget* parent = nullptr);
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    SaveChoice askSaveChanges(const QString& displayName) override;

    // The panels, not yet shown, each titled by the command that shows it, a sentence of
    // what to choose as its label, starting in `folder` and proposing `proposedName`, and
    // wide enough to show the whole of its list's columns:
    enum class Panel {
        saveProject,  // "Save As", project files
        openProject,  // "Open", project files
        saveFrame,    // "Save This Frame", PNG pictures
        renderMovie,  // "Render Movie", QuickTime movies
        exportLines,  // "Export Lines as SVG", with its two options and its message
        importSVG,    // "Import SVG", SVG files, the guide message as its label
        addAudio,     // "Add Audio", the common sound types, then all files, the sound message
    };
    static QFileDialog* makePanel(Panel panel, QWidget* parent, const QString& folder = {},
                                  const QString& proposedName = {});
    // The SVG open panel (makePanel's importSVG).
    static QFileDialog* makeGuideSVGDialog(QWidget* parent, const QString& folder = {});
    // The sound open panel (makePanel's addAudio).
    static QFileDialog* makeSoundDialog(QWidget* parent, const QString& folder = {});

    // The prompt itself, not yet shown: titled "Save Changes", message, informative text and
    // the buttons "Save", "Cancel", "Don’t Save" added in this order. Names are shown as
    // plain text.
    static QMessageBox* makeSaveChangesBox(const QString& displayName, QWidget* parent);
    // The answer a closed prompt gives.
    static SaveChoice choiceOf(const QMessageBox& box);

protected:
    std::optional<QString> showSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<QString> showOpenPanel(const QString& folder) override;
    std::optional<QString> showPNGSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<QString> showMovieSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<SVGChoice> showSVGSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<QString> showGuideSVGPanel(const QString& folder) override;
    std::optional<QString> showSoundOpenPanel(const QString& folder) override;

private:
    QWidget* parent_;
};

} // namespace orvane
