#include "document/ProjectFiles.h"

#include "document/Document.h"
#include "document/FileIO.h"
#include "document/History.h"
#include "document/LayerContent.h"
#include "document/ProjectOpening.h"
#include "document/Snapshot.h"
#include "model/ShownText.h"
#include "model/WriteLeftovers.h"

#include <QFileInfo>

namespace orvane {

QString displayName(const ProjectModel& project) {
    if (!project.fileURL()) return QStringLiteral("Untitled");
    return QFileInfo(*project.fileURL()).completeBaseName();
}

bool writeProject(ProjectModel& project, const QString& path, QString* error, QString* note) {
    History& history = History::of(project);
    const ProjectText text = history.currentText();
    if (text.empty()) {
        if (error)
            *error = QStringLiteral("the project holds a number that cannot be saved (") +
                     QString::fromStdString(history.encodeError()) + QStringLiteral(")");
        return false;
    }
    // A file that could not be opened again would lose the project the moment the old
    // file is replaced: refuse before anything is written.
    if (const std::string problem = readBackProblem(text, text.size()); !problem.empty()) {
        if (error)
            *error = QStringLiteral("the project is too large to be opened again (") + QString::fromStdString(problem) +
                     QStringLiteral(")");
        return false;
    }
    // Written from the encoding's pieces: a project of hundreds of megabytes is not put
    // together in memory once more to be saved.
    std::vector<std::string_view> pieces;
    text.appendPieces(pieces);
    std::string writeError;
    const WriteOutcome outcome = writeFileAtomically(path, pieces, &writeError);
    if (!replaced(outcome)) {
        if (error) *error = QString::fromStdString(writeError);
        return false;
    }
    // The file in place is the project as it is now, durable or not yet: it is saved.
    if (note && outcome == WriteOutcome::notDurable) *note = boundedText(QString::fromStdString(writeError), kReasonTextMax);
    // What killed writes of this file left beside it goes, swept off this thread: the
    // folder may be large or slow, and the window does not wait for it to be listed.
    sweepWriteLeftoversLater(path);
    project.setFileURL(path);
    project.setDirty(false);
    history.commitCurrent();
    history.saveSession();
    return true;
}

namespace {

// A file read and decoded becomes the project: playhead at the end, the file remembered,
// clean, undo history restarted, session written.
void applyOpenedFile(ProjectModel& project, const QString& path, const ProjectFileText& file) {
    History& history = History::of(project);
    applyProject(project, file.data, makeLayers(file), history.soundLoader());
    project.setTime(project.duration());
    project.setFileURL(path);
    project.setDirty(false);
    // The history starts from the file's own text of each layer written canonically:
    // those layers need not be written again.
    history.encoding().adoptLayerTexts(file.bytes, file.layers);
    history.resetHistory();
    history.saveSession();
}

// A read of the window's still running is given up: a later request wins.
void giveUpOpening(const ProjectModel& project) {
    if (ProjectOpening* opening = ProjectOpening::find(project)) opening->cancel();
}

} // namespace

bool readProject(ProjectModel& project, const QString& path, QString* error) {
    giveUpOpening(project);
    auto decoded = readProjectFileText(path);
    if (!decoded.ok()) {
        if (error) *error = QString::fromStdString(decoded.error);
        return false;
    }
    applyOpenedFile(project, path, *decoded.value);
    return true;
}

void newProject(ProjectModel& project) {
    giveUpOpening(project);
    History& history = History::of(project);
    {
        const ProjectModel fresh;
        applyProject(project, snapshotProject(fresh), history.soundLoader());
    }
    if (!project.layers().empty()) project.setSelectedID(project.layers().front()->id());
    project.setDuration(10);
    project.setTime(10);
    project.setMarkers({});
    if (project.audio()) project.setAudio(nullptr);
    project.setAudioOffset(0);
    project.setFileURL(std::nullopt);
    project.setDirty(false);
    history.resetHistory();
    history.saveSession();
}

QString couldNotOpenText(const QString& path, const QString& reason) {
    return QStringLiteral("Could not open ") + shownFileName(path) + QStringLiteral(": ") +
           boundedText(reason, kReasonTextMax);
}

namespace ProjectFiles {

namespace {
void reportSaveError(ProjectModel& project, const QString& description) {
    project.setExportError(QStringLiteral("Could not save: ") + boundedText(description, kReasonTextMax),
                           ErrorSubject::saving);
}

// Writes the project to `path` and says what did not go as it should.
bool saveTo(ProjectModel& project, const QString& path) {
    QString error, note;
    if (!writeProject(project, path, &error, &note)) {
        reportSaveError(project, error);
        return false;
    }
    if (!note.isEmpty()) project.setExportError(note, ErrorSubject::saving);
    return true;
}
} // namespace

bool saveAs(ProjectModel& project, FilePanels& panels) {
    const auto path =
        panels.chooseSavePath(project, displayName(project) + QLatin1Char('.') + QLatin1String(kProjectExtension));
    if (!path || path->isEmpty()) return false;
    return saveTo(project, *path);
}

bool save(ProjectModel& project, FilePanels& panels) {
    if (!project.fileURL()) return saveAs(project, panels);
    return saveTo(project, *project.fileURL());
}

namespace {
// The unsaved-changes prompt, whatever the dirty flag says.
bool askToDiscard(ProjectModel& project, FilePanels& panels) {
    switch (panels.askSaveChanges(displayName(project))) {
    case SaveChoice::save: return save(project, panels);
    case SaveChoice::dontSave: return true;
    case SaveChoice::cancel: return false;
    }
    return false;
}
} // namespace

bool confirmDiscard(ProjectModel& project, FilePanels& panels) {
    if (!project.dirty()) return true;
    return askToDiscard(project, panels);
}

void open(ProjectModel& project, FilePanels& panels) {
    if (!confirmDiscard(project, panels)) return;
    const auto path = panels.chooseOpenPath(project);
    if (!path || path->isEmpty()) return;
    openFile(project, panels, *path);
}

void openFile(ProjectModel& project, FilePanels& panels, const QString& path) {
    // The project as the prompt was answered about it: an edit made while the file is read
    // is the user's work again, and is asked about before anything replaces it.
    const ProjectText answered = History::of(project).currentText();
    ProjectOpening::of(project).read(path, [&project, &panels, path, answered](ProjectOpening::Read& read) {
        if (!read.ok()) {
            project.setExportError(couldNotOpenText(path, QString::fromStdString(read.error)), ErrorSubject::opening);
            return;
        }
        if (!(History::of(project).currentText() == answered) && !askToDiscard(project, panels)) return;
        applyOpenedFile(project, path, *read.value);
    });
}

} // namespace ProjectFiles
} // namespace orvane
