#pragma once
// The panels and the prompt that the file commands show, behind an interface: the
// windowed program uses the Qt dialogs (editor/QtFilePanels.h), tests and the self test
// a scripted stand-in that answers from a list and records what was asked.
//
// Every panel starts in the folder startFolder() gives for its kind of file (see
// PanelFolders.h), and a confirmed choice makes the chosen file's folder the one
// remembered for that kind.

#include "document/PanelFolders.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class ProjectModel;

// The answer to "Save changes to …?".
enum class SaveChoice { save, cancel, dontSave };

class FilePanels {
public:
    FilePanels();
    virtual ~FilePanels();

    // A save panel for project files proposing `proposedName`; the chosen path, or none
    // when cancelled.
    std::optional<QString> chooseSavePath(const ProjectModel& project, const QString& proposedName);
    // An open panel for one project file; the chosen path, or none when cancelled.
    std::optional<QString> chooseOpenPath(const ProjectModel& project);
    // The unsaved-changes prompt for the project named `displayName`.
    virtual SaveChoice askSaveChanges(const QString& displayName) = 0;

    // Export panels: a PNG picture, a QuickTime movie, and an SVG file of the lines with
    // its two options. The chosen path (and options), or none when cancelled.
    std::optional<QString> choosePNGSavePath(const ProjectModel& project, const QString& proposedName);
    std::optional<QString> chooseMovieSavePath(const ProjectModel& project, const QString& proposedName);
    struct SVGChoice {
        QString path;
        bool wholeLine = true;          // "The whole line (not just what has drawn at the playhead)"
        bool includeBackground = false; // "Include the background colour"
    };
    std::optional<SVGChoice> chooseSVGSavePath(const ProjectModel& project, const QString& proposedName);

    // An open panel for one SVG file whose longest outline becomes a layer's guide; shows
    // kGuideSVGMessage. The chosen path, or none when cancelled.
    std::optional<QString> chooseGuideSVGPath(const ProjectModel& project);

    static inline const char* const kGuideSVGMessage = "Choose an SVG. Its longest path becomes the guide.";

    // An open panel for one sound file to time the animation against; shows
    // kSoundMessage. The chosen path, or none when cancelled.
    std::optional<QString> chooseSoundOpenPath(const ProjectModel& project);

    static inline const char* const kSoundMessage = "Choose a sound file to time your animation against.";

    // The folder the next panel for `kind` starts in, for `project`.
    QString startFolder(FileKind kind, const ProjectModel& project) const;
    // Where the folders are remembered; in memory until replaced.
    void setFolderMemory(std::unique_ptr<FolderMemory> memory);
    FolderMemory& folderMemory() const { return *memory_; }

protected:
    // The panels themselves, each starting in `folder`.
    virtual std::optional<QString> showSavePanel(const QString& proposedName, const QString& folder) = 0;
    virtual std::optional<QString> showOpenPanel(const QString& folder) = 0;
    virtual std::optional<QString> showPNGSavePanel(const QString& proposedName, const QString& folder) = 0;
    virtual std::optional<QString> showMovieSavePanel(const QString& proposedName, const QString& folder) = 0;
    virtual std::optional<SVGChoice> showSVGSavePanel(const QString& proposedName, const QString& folder) = 0;
    virtual std::optional<QString> showGuideSVGPanel(const QString& folder) = 0;
    virtual std::optional<QString> showSoundOpenPanel(const QString& folder) = 0;

private:
    // Shows a panel for `kind` through `show`, starting in the kind's folder, and
    // remembers the folder of a confirmed choice.
    template <class Show>
    auto ask(FileKind kind, const ProjectModel& project, Show show);
    void remember(FileKind kind, const QString& path);

    std::unique_ptr<FolderMemory> memory_;
};

// Answers from scripted queues; an empty text or an empty queue answers "cancel".
// Records every question and the folder every panel started in.
class ScriptedFilePanels : public FilePanels {
public:
    std::deque<QString> savePaths;
    std::deque<QString> openPaths;
    std::deque<SaveChoice> choices;
    std::deque<QString> svgPaths;

    std::vector<QString> proposedNames;  // one per save panel shown
    int openPanelsShown = 0;
    std::vector<QString> promptedNames;  // one per prompt shown
    int svgPanelsShown = 0;

    std::deque<QString> pngPaths;
    std::deque<QString> moviePaths;
    std::deque<SVGChoice> svgChoices;
    std::vector<QString> exportNames; // the proposed name of every export panel shown

    std::deque<QString> soundPaths;
    int soundPanelsShown = 0;

    std::vector<QString> folders; // the folder every panel started in, in order

    SaveChoice askSaveChanges(const QString& displayName) override;

protected:
    std::optional<QString> showSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<QString> showOpenPanel(const QString& folder) override;
    std::optional<QString> showPNGSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<QString> showMovieSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<SVGChoice> showSVGSavePanel(const QString& proposedName, const QString& folder) override;
    std::optional<QString> showGuideSVGPanel(const QString& folder) override;
    std::optional<QString> showSoundOpenPanel(const QString& folder) override;
};

} // namespace orvane
