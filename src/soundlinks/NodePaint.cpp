/*
 * Converts the nodes rules' plain geometry and colours to Qt types and draws the parts cards are
 * made of. The functions keep no state, and those that paint restore the painter they were given.
 * NodeCard paints its frame into an image through paintCardFrame, then copies that image to the
 * exposed area with drawImageByRects.
 */
#include "NodePaint.h"

#include "editor/PanelWidgets.h"
#include "editor/rules/ElideText.h"
#include "editor/Theme.h"
#include "model/Numeric.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegion>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane::nodes {

QColor toQColor(const RGBA& c, double opacity) {
    // The product is clamped, not the opacity: alpha 0.8 at opacity 0.5 gives 0.4, and an opacity
    // above 1 can lift a faint colour up to opaque.
    return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)),
                            float(clamp01(c.a * opacity)));
}

QRect pixelRect(const Rect& r) {
    // Position and size round separately, so the size does not vary with the position: x 10.4 and
    // width 5.4 give 10 and 5, ending at 15 although 15.8 would round to 16.
    const int x = saturatingRound<int>(r.x), y = saturatingRound<int>(r.y);
    const int w = saturatingRound<int>(r.width), h = saturatingRound<int>(r.height);
    return {x, y, std::max(w, 0), std::max(h, 0)};
}

QPainterPath wirePath(const Cubic& c) {
    QPainterPath path(toQt(c.p0));
    path.cubicTo(toQt(c.c1), toQt(c.c2), toQt(c.p1));
    return path;
}

void paintCardFrame(QPainter& p, const QRectF& frame, const QColor& accent, const QString& title, double titleWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(frame, 8, 8);
    p.fillPath(body, theme::grey(0.15));
    // Gives the header band the body's rounded top corners.
    p.setClipPath(body);
    p.fillRect(QRectF(frame.left(), frame.top(), frame.width(), kHeaderHeight), theme::white(0.06));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QRectF(frame.left() + 8, frame.top() + kHeaderHeight / 2 - 4, 8, 8));
    const QFont font = theme::font(theme::TextStyle::caption, QFont::DemiBold);
    p.setFont(font);
    p.setPen(theme::primaryText());
    const QString shown = elidedName(title, font, std::max(titleWidth, 0.0));
    p.drawText(QRectF(frame.left() + 22, frame.top(), std::max(titleWidth, 0.0), kHeaderHeight),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    p.setClipping(false);
    QColor border = accent;
    border.setAlphaF(0.5f);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the whole 1-point line stays inside the frame.
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    p.restore();
}

void drawImageByRects(QPainter& p, const QRegion& region, QPoint at, const QImage& image, double scale) {
    const QRect covered(at, QSize(saturatingRound<int>(image.width() / scale), saturatingRound<int>(image.height() / scale)));
    for (const QRect& r : region) {
        if (!r.intersects(covered)) continue;
        p.save();
        // Set before scaling, since the region is in unscaled coordinates.
        p.setClipRect(r);
        p.scale(1 / scale, 1 / scale);
        // At scale 2, x 10 becomes 20 here and the halved painter puts it back at 10.
        p.drawImage(QPointF(at.x() * scale, at.y() * scale), image);
        p.restore();
    }
}

void paintPort(QPainter& p, QPointF centre, bool filled, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(filled ? color : theme::grey(0.12));
    p.setPen(QPen(color, 1.5));
    // The ring lies inside the 12-point circle.
    p.drawEllipse(centre, kPortRadius - 0.75, kPortRadius - 0.75);
    p.restore();
}

QLabel* textLabel(QWidget* parent, const QString& text, const QFont& font, bool secondary) {
    auto* label = new QLabel(parent);
    // Keeps QLabel from reading markup in a name as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    if (secondary) makeSecondary(label);
    return label;
}

} // namespace orvane::nodes
