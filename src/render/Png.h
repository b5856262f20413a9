#pragma once
// PNG output of frames: encoding with fixed settings, so equal images give equal bytes
// on every machine, and atomic writing to a file.

#include "model/AtomicWrite.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace orvane {

class ProjectModel;

// The image as PNG bytes (8-bit RGBA, straight alpha): no time stamp, text or colour
// profile chunks, a fixed resolution of 72 dpi and fixed compression. Empty for a null
// image or when encoding fails.
QByteArray encodePNG(const QImage& image);

// What an export's write of a file did, and what is said of it: nothing when it is done;
// "could not write PATH: " and the reason when nothing was replaced; "PATH saved, but the
// folder could not be synced: " and the reason when the new file is in place but not yet
// durable.
struct FileWrite {
    WriteOutcome outcome = WriteOutcome::done;
    QString message;
};

// Writes bytes to `path` atomically (model/AtomicWrite): the file holds either its old
// content or all of `bytes`.
FileWrite writeFileAtomically(const QString& path, const QByteArray& bytes);

// Says in the project's alert what an export's write did: nothing when it is done; the
// message when the file is in place but its folder could not be synced; `failed` ("Could
// not save the picture: ") and the message when nothing was replaced. True when the file
// took its place.
bool tellExportWrite(ProjectModel& project, const FileWrite& written, const QString& failed);

// encodePNG then writeFileAtomically; an image that cannot be encoded is not written.
FileWrite writePNG(const QString& path, const QImage& image);

// The export frame at the project's playhead as PNG bytes; none when the frame cannot be
// rendered or encoded.
std::optional<QByteArray> snapshotPNG(ProjectModel& project);

} // namespace orvane
