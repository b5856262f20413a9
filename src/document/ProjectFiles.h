#pragma once
// The project as a document: its display name, writing it to a file, reading it back,
// starting a new project, and the File menu flows that wrap these in panels and the
// unsaved-changes prompt. After every successful write, read or new project the
// session file is updated (when session saving is on).

#include "document/FilePanels.h"
#include "model/ProjectModel.h"

#include <QString>

namespace orvane {

// The file extension of project files, without the dot.
inline constexpr char kProjectExtension[] = "orvane";

// "Untitled" without a file; otherwise the file's name without its last extension
// ("a.b.orvane" gives "a.b").
QString displayName(const ProjectModel& project);

// Writes the project canonically and atomically to `path`. On success the project
// remembers the file, is clean, commits its current state without an undo step and
// writes the session. On failure (`error` says why) nothing changes and an existing
// file is left untouched, also when the project holds a value that cannot be encoded.
// A file put in place whose folder could not be synced is a success too: `note` then
// says "<file name> saved, but the folder could not be synced: <reason>".
bool writeProject(ProjectModel& project, const QString& path, QString* error = nullptr, QString* note = nullptr);

// Reads and decodes `path` and applies it: playhead at the end, the file remembered,
// clean, undo history restarted, session written. On failure (`error` says why)
// nothing of the project has changed. Always at once; a read of the window's still
// running in the background (ProjectOpening) is given up.
bool readProject(ProjectModel& project, const QString& path, QString* error = nullptr);

// Replaces the project with a fresh default one (one layer, selected; 10 s long with
// the playhead at 10 s; no markers, sound or file), clean, history restarted, session
// written. No prompt: callers ask first. A file still being read is given up.
void newProject(ProjectModel& project);

// "Could not open <file name>: <reason>", the name and the reason cut to a bounded length
// (a reason may quote the file's content).
QString couldNotOpenText(const QString& path, const QString& reason);

namespace ProjectFiles {

// A save panel proposing "<display name>.orvane"; writes there. True when written; a
// failed write sets the project's error text "Could not save: …", and a file written
// whose folder could not be synced the note of writeProject.
bool saveAs(ProjectModel& project, FilePanels& panels);
// Writes to the project's file, or goes through saveAs without one.
bool save(ProjectModel& project, FilePanels& panels);
// True at once for a clean project; otherwise asks "Save changes to “…”?": Save gives
// the result of save(), Don’t Save gives true, Cancel false.
bool confirmDiscard(ProjectModel& project, FilePanels& panels);
// After confirmDiscard, an open panel, then openFile.
void open(ProjectModel& project, FilePanels& panels);
// Opens the file at `path` once the prompt has been answered, as File > Open does with
// the file chosen: read at once, or for the window's project on a thread of its own
// (ProjectOpening) while the window answers, a later open or a new project giving it up.
// When the project was edited while the file was read, the prompt comes again before
// anything is replaced (Cancel keeps the project and drops the file). Applied as
// readProject applies it; a failure sets the project's error text "Could not open <file
// name>: …" and leaves the project as it was. `panels` must outlive the read.
void openFile(ProjectModel& project, FilePanels& panels, const QString& path);

} // namespace ProjectFiles
} // namespace orvane
