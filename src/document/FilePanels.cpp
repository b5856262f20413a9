/*
 * Each choose function runs the same round: find the start folder for a kind of file, show one
 * panel there, and keep the folder of a confirmed choice. ask() holds that round, and its callers
 * supply only the kind and the virtual show function to run. Both startFolder() and remember() go
 * through memory_, so it must never be null. ScriptedFilePanels replaces only the show functions
 * and the save prompt, which log the question and then take an answer from a queue, so the folder
 * logic runs unchanged above it.
 */
#include "document/FilePanels.h"

#include "model/ProjectModel.h"

#include <QFileInfo>

namespace orvane {

namespace {

// The path an answer names.
const QString& chosenPath(const QString& path) { return path; }
// nextAnswer() and ask() read the path through this name, so a further answer type needs its own
// overload.
const QString& chosenPath(const FilePanels::SVGChoice& choice) { return choice.path; }

// The next scripted answer; an empty path or queue answers "cancel".
template <class T>
std::optional<T> nextAnswer(std::deque<T>& queue) {
    if (queue.empty()) return std::nullopt;
    // Copied before the pop, because pop_front() destroys the element that front() refers to.
    T answer = queue.front();
    queue.pop_front();
    // The empty answer is already off the queue, so it cancels one panel only: with "" then
    // "a.svg" queued, the first panel is cancelled and the second gets "a.svg".
    if (chosenPath(answer).isEmpty()) return std::nullopt;
    return answer;
}

} // namespace

FilePanels::FilePanels() : memory_(std::make_unique<InMemoryFolders>()) {}

FilePanels::~FilePanels() = default;

void FilePanels::setFolderMemory(std::unique_ptr<FolderMemory> memory) {
    // Null installs a fresh in-memory store. Folders held by the old store are not carried over in
    // either case.
    memory_ = memory ? std::move(memory) : std::make_unique<InMemoryFolders>();
}

QString FilePanels::startFolder(FileKind kind, const ProjectModel& project) const {
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return orvane::startFolder(kind, memory_->lastFolder(kind), project.fileURL());
}

void FilePanels::remember(FileKind kind, const QString& path) {
    // Works on the path text, so a save target need not exist yet: "/a/b/c.svg" stores "/a/b".
    if (!path.isEmpty()) memory_->setLastFolder(kind, QFileInfo(path).absolutePath());
}

// Defined ahead of its callers because its return type is deduced from the body.
template <class Show>
auto FilePanels::ask(FileKind kind, const ProjectModel& project, Show show) {
    auto answer = show(startFolder(kind, project));
    // A cancelled panel leaves the remembered folder as it was.
    if (answer) remember(kind, chosenPath(*answer));
    return answer;
}

std::optional<QString> FilePanels::chooseSavePath(const ProjectModel& project, const QString& proposedName) {
    // Capturing by reference holds because ask() calls the lambda before it returns. Saving and
    // opening share one kind, so each updates the folder stored for the other.
    return ask(FileKind::project, project, [&](const QString& folder) { return showSavePanel(proposedName, folder); });
}

std::optional<QString> FilePanels::chooseOpenPath(const ProjectModel& project) {
    return ask(FileKind::project, project, [&](const QString& folder) { return showOpenPanel(folder); });
}

std::optional<QString> FilePanels::choosePNGSavePath(const ProjectModel& project, const QString& proposedName) {
    return ask(FileKind::picture, project,
               [&](const QString& folder) { return showPNGSavePanel(proposedName, folder); });
}

std::optional<QString> FilePanels::chooseMovieSavePath(const ProjectModel& project, const QString& proposedName) {
    return ask(FileKind::movie, project,
               [&](const QString& folder) { return showMovieSavePanel(proposedName, folder); });
}

std::optional<FilePanels::SVGChoice> FilePanels::chooseSVGSavePath(const ProjectModel& project,
                                                                   const QString& proposedName) {
    return ask(FileKind::svg, project, [&](const QString& folder) { return showSVGSavePanel(proposedName, folder); });
}

std::optional<QString> FilePanels::chooseGuideSVGPath(const ProjectModel& project) {
    // Shares its kind, and so its remembered folder, with the SVG export.
    return ask(FileKind::svg, project, [&](const QString& folder) { return showGuideSVGPanel(folder); });
}

std::optional<QString> FilePanels::chooseSoundOpenPath(const ProjectModel& project) {
    return ask(FileKind::sound, project, [&](const QString& folder) { return showSoundOpenPanel(folder); });
}

std::optional<QString> ScriptedFilePanels::showSavePanel(const QString& proposedName, const QString& folder) {
    proposedNames.push_back(proposedName);
    folders.push_back(folder);
    return nextAnswer(savePaths);
}

std::optional<QString> ScriptedFilePanels::showOpenPanel(const QString& folder) {
    ++openPanelsShown;
    folders.push_back(folder);
    return nextAnswer(openPaths);
}

SaveChoice ScriptedFilePanels::askSaveChanges(const QString& displayName) {
    promptedNames.push_back(displayName);
    // A SaveChoice has no empty value, so nextAnswer() does not fit here and only an empty queue
    // cancels.
    if (choices.empty()) return SaveChoice::cancel;
    const SaveChoice answer = choices.front();
    choices.pop_front();
    return answer;
}

std::optional<QString> ScriptedFilePanels::showPNGSavePanel(const QString& proposedName, const QString& folder) {
    // The PNG, movie and SVG panels append to this one list, which therefore keeps their order
    // relative to each other.
    exportNames.push_back(proposedName);
    folders.push_back(folder);
    return nextAnswer(pngPaths);
}

std::optional<QString> ScriptedFilePanels::showMovieSavePanel(const QString& proposedName, const QString& folder) {
    exportNames.push_back(proposedName);
    folders.push_back(folder);
    return nextAnswer(moviePaths);
}

std::optional<FilePanels::SVGChoice> ScriptedFilePanels::showSVGSavePanel(const QString& proposedName,
                                                                          const QString& folder) {
    exportNames.push_back(proposedName);
    folders.push_back(folder);
    return nextAnswer(svgChoices);
}

std::optional<QString> ScriptedFilePanels::showGuideSVGPanel(const QString& folder) {
    ++svgPanelsShown;
    folders.push_back(folder);
    return nextAnswer(svgPaths);
}

std::optional<QString> ScriptedFilePanels::showSoundOpenPanel(const QString& folder) {
    ++soundPanelsShown;
    folders.push_back(folder);
    return nextAnswer(soundPaths);
}

} // namespace orvane
