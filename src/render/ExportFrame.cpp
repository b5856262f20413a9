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
    QImage image(size.w, size.h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    const FrameData frame = FrameData::build(project, time, true);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderFrame(painter, Size{double(size.w), double(size.h)}, frame);
    painter.end();
    return image;
}

std::optional<QByteArray> snapshotPNG(ProjectModel& project) {
    const QImage image = renderExportFrame(project, project.time());
    if (image.isNull()) return std::nullopt;
    QByteArray bytes = encodePNG(image);
    if (bytes.isEmpty()) return std::nullopt;
    return bytes;
}

} // namespace orvane
