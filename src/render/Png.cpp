#include "Png.h"

#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QImageWriter>

#include <cstring>

namespace orvane {

namespace {

// 72 dots per inch: one pixel per point.
constexpr int kDotsPerMeter = 2835;
// Qt maps PNG quality to the zlib level; fixed so the bytes never depend on defaults.
constexpr int kQuality = 50;

} // namespace

QByteArray encodePNG(const QImage& image) {
    if (image.isNull()) return {};
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    if (straight.isNull()) return {};
    // A fresh image carries only pixels: no text keys, colour space or machine-dependent
    // resolution of the source reaches the file.
    QImage clean(straight.width(), straight.height(), QImage::Format_ARGB32);
    if (clean.isNull()) return {};
    const std::size_t rowBytes = static_cast<std::size_t>(straight.width()) * 4;
    for (int y = 0; y < straight.height(); ++y) std::memcpy(clean.scanLine(y), straight.constScanLine(y), rowBytes);
    clean.setDotsPerMeterX(kDotsPerMeter);
    clean.setDotsPerMeterY(kDotsPerMeter);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "png");
    writer.setQuality(kQuality);
    if (!writer.write(clean)) return {};
    buffer.close();
    return bytes;
}

FileWrite writePNG(const QString& path, const QImage& image) {
    const QByteArray bytes = encodePNG(image);
    if (bytes.isEmpty())
        return {WriteOutcome::notReplaced, shownFileName(path) + QStringLiteral(": the image cannot be encoded as PNG")};
    return writeExportFile(path, bytes);
}

} // namespace orvane
