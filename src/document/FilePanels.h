#pragma once
// The panels and the prompt that the file commands show, behind an interface: the
// windowed program uses the Qt dialogs (editor/QtFilePanels.h), tests and the self test
// a scripted stand-in that answers from a list and records what was asked.

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace orvane {

// The answer to "Save changes to …?".
enum class SaveChoice { save, cancel, dontSave };

class FilePanels {
public:
    virtual ~FilePanels();
    // A save panel for project files proposing `proposedName`; the chosen path, or none
    // when cancelled.
    virtual std::optional<QString> chooseSavePath(const QString& proposedName) = 0;
    // An open panel for one project file; the chosen path, or none when cancelled.
    virtual std::optional<QString> chooseOpenPath() = 0;
    // The unsaved-changes prompt for the project named `displayName`.
    virtual SaveChoice askSaveChanges(const QString& displayName) = 0;

    // Export panels: a PNG picture, a QuickTime movie, and an SVG file of the lines with
    // its two options. The chosen path (and options), or none when cancelled.
    virtual std::optional<QString> choosePNGSavePath(const QString& proposedName) = 0;
    virtual std::optional<QString> chooseMovieSavePath(const QString& proposedName) = 0;
    struct SVGChoice {
        QString path;
        bool wholeLine = true;          // "The whole line (not just what has drawn at the playhead)"
        bool includeBackground = false; // "Include the background colour"
    };
    virtual std::optional<SVGChoice> chooseSVGSavePath(const QString& proposedName) = 0;

    // An open panel for one SVG file whose longest outline becomes a layer's guide; shows
    // kGuideSVGMessage. The chosen path, or none when cancelled.
    virtual std::optional<QString> chooseGuideSVGPath() = 0;

    static inline const char* const kGuideSVGMessage = "Choose an SVG. Its longest path becomes the guide.";

    // An open panel for one sound file to time the animation against; shows
    // kSoundMessage. The chosen path, or none when cancelled.
    virtual std::optional<QString> chooseSoundOpenPath() = 0;

    static inline const char* const kSoundMessage = "Choose a sound file to time your animation against.";
};

// Answers from scripted queues; an empty text or an empty queue answers "cancel".
// Records every question.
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

    std::optional<QString> chooseSavePath(const QString& proposedName) override;
    std::optional<QString> chooseOpenPath() override;
    SaveChoice askSaveChanges(const QString& displayName) override;

    std::deque<QString> pngPaths;
    std::deque<QString> moviePaths;
    std::deque<SVGChoice> svgChoices;
    std::vector<QString> exportNames; // the proposed name of every export panel shown

    std::optional<QString> choosePNGSavePath(const QString& proposedName) override;
    std::optional<QString> chooseMovieSavePath(const QString& proposedName) override;
    std::optional<SVGChoice> chooseSVGSavePath(const QString& proposedName) override;
    std::optional<QString> chooseGuideSVGPath() override;

    std::deque<QString> soundPaths;
    int soundPanelsShown = 0;
    std::optional<QString> chooseSoundOpenPath() override;
};

} // namespace orvane
