/*
 * Writes an export's bytes by atomic replacement, then turns the outcome into an alert text on the
 * project and a yes or no for the caller.
 */
#include "render/ExportFile.h"

#include "model/ProjectModel.h"
#include "model/ShownText.h"

namespace orvane {

FileWrite writeExportFile(const QString& path, const QByteArray& bytes) {
    std::string error;
    const WriteOutcome outcome = replaceFileAtomically(path, QByteArrayView(bytes), &error);
    return {outcome, outcome == WriteOutcome::done ? QString() : QString::fromStdString(error)};
}

bool tellExportWrite(ProjectModel& project, const FileWrite& written, const QString& failed) {
    switch (written.outcome) {
    case WriteOutcome::done: return true;
    // The new file is in place here, so the message goes out without `failed` and the result is
    // still true.
    case WriteOutcome::notDurable: project.setExportError(boundedText(written.message, kReasonTextMax)); return true;
    case WriteOutcome::notReplaced: break;
    }
    project.setExportError(failed + boundedText(written.message, kReasonTextMax));
    return false;
}

} // namespace orvane
