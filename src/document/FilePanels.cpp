#include "document/FilePanels.h"

namespace orvane {

namespace {

// The next scripted answer; an empty path or queue answers "cancel".
template <class T, class PathOf>
std::optional<T> nextAnswer(std::deque<T>& queue, PathOf pathOf) {
    if (queue.empty()) return std::nullopt;
    T answer = queue.front();
    queue.pop_front();
    if (pathOf(answer).isEmpty()) return std::nullopt;
    return answer;
}

const QString& itself(const QString& s) { return s; }

} // namespace

FilePanels::~FilePanels() = default;

std::optional<QString> ScriptedFilePanels::chooseSavePath(const QString& proposedName) {
    proposedNames.push_back(proposedName);
    return nextAnswer(savePaths, itself);
}

std::optional<QString> ScriptedFilePanels::chooseOpenPath() {
    ++openPanelsShown;
    return nextAnswer(openPaths, itself);
}

SaveChoice ScriptedFilePanels::askSaveChanges(const QString& displayName) {
    promptedNames.push_back(displayName);
    if (choices.empty()) return SaveChoice::cancel;
    const SaveChoice answer = choices.front();
    choices.pop_front();
    return answer;
}

std::optional<QString> ScriptedFilePanels::choosePNGSavePath(const QString& proposedName) {
    exportNames.push_back(proposedName);
    return nextAnswer(pngPaths, itself);
}

std::optional<QString> ScriptedFilePanels::chooseMovieSavePath(const QString& proposedName) {
    exportNames.push_back(proposedName);
    return nextAnswer(moviePaths, itself);
}

std::optional<FilePanels::SVGChoice> ScriptedFilePanels::chooseSVGSavePath(const QString& proposedName) {
    exportNames.push_back(proposedName);
    return nextAnswer(svgChoices, [](const SVGChoice& c) -> const QString& { return c.path; });
}

std::optional<QString> ScriptedFilePanels::chooseGuideSVGPath() {
    ++svgPanelsShown;
    return nextAnswer(svgPaths, itself);
}

std::optional<QString> ScriptedFilePanels::chooseSoundOpenPath() {
    ++soundPanelsShown;
    return nextAnswer(soundPaths, itself);
}

} // namespace orvane
