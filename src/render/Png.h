#pragma once
// PNG output of frames: encoding with fixed settings, so equal images give equal bytes
// on every machine, and a frame written as an export's file (render/ExportFile).

#include "render/ExportFile.h"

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

// encodePNG then writeExportFile; an image that cannot be encoded is not written.
FileWrite writePNG(const QString& path, const QImage& image);

// The export frame at the project's playhead as PNG bytes; none when the frame cannot be
// rendered or encoded.
std::optional<QByteArray> snapshotPNG(ProjectModel& project);

} // namespace orvane
