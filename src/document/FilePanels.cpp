#include "document/FilePanels.h"

namespace orvane {

FilePanels::~FilePanels() = default;

std::optional<QString> ScriptedFilePanels::chooseSavePath(const QString& proposedName) {
    proposedNames.push_back(proposedName);
    if (savePaths.empty()) return std::nullopt;
    const QString answer = savePaths.front();
    savePaths.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

std::optional<QString> ScriptedFilePanels::chooseOpenPath() {
    ++openPanelsShown;
    if (openPaths.empty()) return std::nullopt;
    const QString answer = openPaths.front();
    openPaths.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

SaveChoice ScriptedFilePanels::askSaveChanges(const QString& displayName) {
    promptedNames.push_back(displayName);
    if (choices.empty()) return SaveChoice::cancel;
    const SaveChoice answer = choices.front();
    choices.pop_front();
    return answer;
}

std::optional<QString> ScriptedFilePanels::chooseGuideSVGPath() {
    ++svgPanelsShown;
    if (svgPaths.empty()) return std::nullopt;
    const QString answer = svgPaths.front();
    svgPaths.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

} // namespace orvane
