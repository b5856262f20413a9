#include "Background.h"

#include "Parallel.h"

#include <QImage>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>

namespace orvane {

std::uint32_t opaquePixel(const QColor& colour) {
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::transparent);
    {
        QPainter p(&one);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, 1, 1), colour);
    }
    return reinterpret_cast<const std::uint32_t*>(one.constBits())[0];
}

namespace {

// An opaque background over a whole plain image replaces every pixel with one value:
// that value is taken from QPainter itself (one pixel filled the same way) and written
// by rows on the workers. False, having done nothing, where that does not hold.
bool fillOpaque(QPainter& ctx, Size size, const QColor& colour) {
    if (colour.alpha() != 255) return false;
    QPaintDevice* device = ctx.device();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* img = static_cast<QImage*>(device);
    if (img->format() != QImage::Format_ARGB32_Premultiplied || ctx.hasClipping() || ctx.opacity() != 1 ||
        ctx.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform t = ctx.deviceTransform();
    if (t.type() > QTransform::TxScale || t.dx() != 0 || t.dy() != 0) return false;
    if (size.width * t.m11() != img->width() || size.height * t.m22() != img->height()) return false;
    const std::uint32_t value = opaquePixel(colour);
    uchar* const bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    const int rows = img->height(), width = img->width();
    constexpr int kRows = 64;
    parallelFor((rows + kRows - 1) / kRows, 0, [&](int j) {
        for (int y = j * kRows; y < std::min(rows, (j + 1) * kRows); ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(bits + stride * y), width, value);
    });
    return true;
}

} // namespace

void fillBackground(QPainter& ctx, Size size, const QColor& colour) {
    if (fillOpaque(ctx, size, colour)) return;
    ctx.save();
    ctx.setRenderHint(QPainter::Antialiasing);
    ctx.fillRect(QRectF(0, 0, size.width, size.height), colour);
    ctx.restore();
}

} // namespace orvane
