// The export frame and the PNG snapshot, apart from the drawing code so that it links
// without the frame snapshot builder.
#include "Frame.h"
#include "ExportFrame.h"
#include "FrameRender.h"
#include "Png.h"
#include "model/ProjectModel.h"

#include <QPainter>

namespace orvane {

bool renderExportFrame(const FrameData& frame, int w, int h, QImage& image, const std::atomic<bool>* stop) {
    if (w < 1 || h < 1 || w > kMaxRenderSide || h > kMaxRenderSide) {
        image = QImage();
        return false;
    }
    // Pixels drawn into again once whoever received them has let them go, so that a
    // frame is not allocated and faulted in afresh each time; while they are still held,
    // a new image is made (the receiver's copy never changes).
    if (image.size() != QSize(w, h) || image.format() != QImage::Format_ARGB32_Premultiplied || !image.isDetached())
        image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    // The frame is drawn pixel for pixel: a picture handed back with the ratio of a screen
    // it was shown on (2 on a high-density one) would make the painter draw in units of
    // that many pixels, and only the top-left part of the frame would land in the image.
    image.setDevicePixelRatio(1);
    // An opaque background covers every pixel anyway; otherwise nothing of an older frame
    // may show through it.
    if (!(frame.background.a >= 1)) image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderFrame(painter, Size{double(w), double(h)}, frame, stop);
    painter.end();
    return true;
}

QImage renderExportFrame(ProjectModel& project, double time) {
    const PixelSize size = project.exportSize();
    static thread_local QImage spare;
    if (!renderExportFrame(FrameData::build(project, time, true), size.w, size.h, spare)) return {};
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
