#pragma once
// The write of an export's file (a picture, an SVG): through the one atomic writer
// (model/AtomicWrite), with what the export's alert says of it.

#include "model/AtomicWrite.h"

#include <QByteArray>
#include <QString>

namespace orvane {

class ProjectModel;

// What an export's write of a file did, and what is said of it: nothing when it is done;
// the writer's words, which name the file ("frame.png is read-only", "frame.png: No space
// left on device"), when nothing was replaced or when the new file is in place but its
// folder could not be synced ("frame.png saved, but the folder could not be synced: ").
struct FileWrite {
    WriteOutcome outcome = WriteOutcome::done;
    QString message;
};

// Writes `bytes` to `path` atomically: the file holds either its old content or all of
// `bytes`. The folder must exist (an export's panel chose it).
FileWrite writeExportFile(const QString& path, const QByteArray& bytes);

// Says in the project's alert what an export's write did: nothing when it is done; the
// message when the file is in place but its folder could not be synced; `failed` ("Could
// not save the picture: ") and the message when nothing was replaced. True when the file
// took its place.
bool tellExportWrite(ProjectModel& project, const FileWrite& written, const QString& failed);

} // namespace orvane
