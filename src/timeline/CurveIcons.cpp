/*
 * Turns a symbol name into an icon, trying the shared table before the painters here. A painter
 * only lays down white strokes in canvas units: symbolIcon sets scale, pen and an empty brush
 * before the call and swaps the white for the tint after it. A painter may therefore leave the
 * brush changed, since the tinting does not use it.
 */
#include "CurveIcons.h"

#include "CurvePanel.h"

#include "editor/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane::curves {

namespace {

// Each shape is drawn in white on a 16 x 16 canvas, then tinted.
void arrowHead(QPainter& p, QPointF tip, QPointF dir) {
    // dir must have length 1, as both barbs reach 3.5 back and 3.5 sideways from the tip. For tip
    // (10.5, 10.5) and dir (0.7071, 0.7071) they end near (5.55, 10.5) and (10.5, 5.55), level and
    // upright.
    const QPointF side(-dir.y(), dir.x());
    p.drawPolyline(QPolygonF({tip - dir * 3.5 + side * 3.5, tip, tip - dir * 3.5 - side * 3.5}));
}

void paintLine(QPainter& p) { p.drawLine(QPointF(3, 13), QPointF(13, 3)); }

void paintCircleArrow(QPainter& p, bool down) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    const double s = 0.7071;
    if (down) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        arrowHead(p, QPointF(10.5, 10.5), QPointF(s, s));
    } else {
        p.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 5.5));
        arrowHead(p, QPointF(10.5, 5.5), QPointF(s, -s));
    }
}

void paintCurvePath(QPainter& p) {
    QPainterPath path;
    path.moveTo(3.5, 3.5);
    path.cubicTo(12, 3.5, 4, 12.5, 12.5, 12.5);
    p.drawPath(path);
    // Set only after the path is drawn: with a brush, drawPath would fill the curve as well.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(3, 3), 1.8, 1.8);
    p.drawEllipse(QPointF(13, 13), 1.8, 1.8);
}

void paintStairs(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(2, 14), QPointF(2, 10.5), QPointF(6, 10.5), QPointF(6, 6.5), QPointF(10, 6.5),
                              QPointF(10, 2.5), QPointF(14, 2.5)}));
}

void paintScribble(QPainter& p) {
    QPainterPath path;
    path.moveTo(1.5, 11);
    path.cubicTo(4, 2, 6, 2, 7, 8);
    path.cubicTo(8, 14, 10.5, 13, 11.5, 7);
    path.cubicTo(12, 4, 13.5, 4, 14.5, 6);
    p.drawPath(path);
}

using Shape = void (*)(QPainter&);

Shape paintedShape(const QString& symbol) {
    if (symbol == easeSymbol(Ease::linear)) return paintLine;
    if (symbol == easeSymbol(Ease::easeIn)) return [](QPainter& p) { paintCircleArrow(p, true); };
    if (symbol == easeSymbol(Ease::easeOut)) return [](QPainter& p) { paintCircleArrow(p, false); };
    if (symbol == kCurveSymbol) return paintCurvePath;
    if (symbol == easeSymbol(Ease::hold)) return paintStairs;
    if (symbol == kCustomSymbol) return paintScribble;
    return nullptr;
}

} // namespace

QIcon symbolIcon(const QString& symbol, const QColor& tint, int size) {
    if (icons::known(symbol)) return icons::tinted(symbol, tint, size);
    const Shape shape = paintedShape(symbol);
    if (!shape) return {};
    QPixmap pm(size * 2, size * 2); // drawn at twice the size for high-density screens
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The pixel ratio already doubles everything, so only points per canvas unit remain: at size
    // 24 a unit is 1.5 points, or 3 pixels, and the pen widens with it.
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    shape(p);
    p.resetTransform();
    // SourceIn keeps the tint only where something was painted, weighted by its alpha, so smooth
    // edges survive.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), pm.size()), tint);
    p.end();
    return QIcon(pm);
}

} // namespace orvane::curves
