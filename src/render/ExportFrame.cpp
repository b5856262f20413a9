// The export frame and the PNG snapshot, apart from the drawing code so that it links
// without the frame snapshot builder.
#include "Frame.h"
#include "OrvanCanvas.h"
#include "Png.h"
#include "model/ProjectModel.h"

#include <QPainter>

namespace orvane {

QImage renderExportFrame(ProjectModel& project, double time) {
    const PixelSize size = project.exportSize();
    if (size.w < 1 || size.h < 1 || size.w > kMaxRenderSide || size.h > kMaxRenderSide) return {};
    // The previous frame's pixels are drawn into again once whoever received them has let
    // them go, so that a frame is not allocated and faulted in afresh each time; while
    // they are still held, a new image is made (the receiver's copy never changes).
    static thread_local QImage spare;
    if (spare.size() != QSize(size.w, size.h) || spare.format() != QImage::Format_ARGB32_Premultiplied ||
        !spare.isDetached())
        spare = QImage(size.w, size.h, QImage::Format_ARGB32_Premultiplied);
    if (spare.isNull()) return {};
    const FrameData frame = FrameData::build(project, time, true);
    // An opaque background covers every pixel anyway; otherwise nothing of an older frame
    // may show through it.
    if (!(frame.background.a >= 1)) spare.fill(Qt::transparent);
    QPainter painter(&spare);
    painter.setRenderHint(QPainter::Antialiasing);
    renderFrame(painter, Size{double(size.w), double(size.h)}, frame);
    painter.end();
    return spare;
}

std::optional<QByteArray> snapshotPNG(ProjectModel& project) {
    const QImage image = renderExportFrame(project, project.time());
    if (image.isNull()) return std::nullopt;
    QByteArray bytes = encodePNG(image);
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

} // namespace orvane
