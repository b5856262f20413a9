/*
 * Turns symbol names into icons from two fixed tables, one of painting functions and one of theme
 * icon names. icon() sets up the theme through init(), looks among the painted shapes first and in
 * the theme names second, and wraps what it finds in an engine that draws it faint when disabled.
 * tinted() starts from icon()'s result, recolours its pixels and wraps them again. The pixmaps
 * need a running GUI application, so nothing here can be called before one exists.
 */
#include "Icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace orvane::icons {

namespace {

// The program's symbol names and the freedesktop names that show them in Breeze.
const QHash<QString, QString>& themeNames() {
    // Built on the first call and kept for the program's life. A symbol that is also in
    // paintedShapes() would never be reached here by icon(), since the painted shape is found
    // first.
    static const QHash<QString, QString> table = {
        {"plus", "list-add"},
        {"minus", "list-remove"},
        {"eye", "view-visible"},
        {"eye.slash", "view-hidden"},
        {"stopwatch", "chronometer"},
        {"play.fill", "media-playback-start"},
        {"pause.fill", "media-playback-pause"},
        {"backward.end.fill", "media-skip-backward"},
        {"trash", "edit-delete"},
        {"checkmark", "checkmark"},
        {"chevron.right", "go-next"},
        {"dice", "roll"},
        {"square.and.arrow.up", "document-export"},
        {"square.and.arrow.down", "document-import"},
        {"square.dashed", "select-rectangular"},
        {"plus.magnifyingglass", "zoom-in"},
        {"minus.magnifyingglass", "zoom-out"},
        {"flag", "flag"},
        {"music.note", "audio-x-generic"},
        {"arrow.right.to.line", "go-last"},
        {"arrow.counterclockwise", "edit-undo"},
        {"pencil.tip", "draw-freehand"},
        {"wand.and.stars", "randomize"},
        {"link", "insert-link"},
        {"doc.on.doc", "edit-copy"},
        {"doc.on.clipboard", "edit-paste"},
        {"arrow.up.arrow.down", "transform-move"},
        {"speaker.wave.2", "audio-volume-high"},
        {"questionmark.circle", "help-contents"},
        {"bookmark.fill", "bookmarks"},
        {"bookmark.slash", "bookmark-remove"},
    };
    return table;
}

// Shapes no theme has, drawn in white on a 16 × 16 canvas (tinted on request).
using Painter = void (*)(QPainter&);

void paintDiamond(QPainter& p) {
    QPainterPath d;
    d.moveTo(8, 2); d.lineTo(14, 8); d.lineTo(8, 14); d.lineTo(2, 8); d.closeSubpath();
    // Replaces the round-joined pen set by painted(). The brush is still NoBrush, so drawPath()
    // leaves the middle empty.
    p.setPen(QPen(Qt::white, 1.5));
    p.drawPath(d);
}

void paintDiamondFill(QPainter& p) {
    QPainterPath d;
    d.moveTo(8, 2); d.lineTo(14, 8); d.lineTo(8, 14); d.lineTo(2, 8); d.closeSubpath();
    p.fillPath(d, Qt::white);
}

void paintWaveform(QPainter& p) {
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    const double heights[] = {3, 7, 11, 6, 9, 4};
    for (int i = 0; i < 6; ++i) {
        // Bars stand 2.2 apart, from x = 2.5 to 2.5 + 5 * 2.2 = 13.5, each centred on y = 8. The
        // tallest, 11, runs from 2.5 to 13.5, so the mark keeps an even margin.
        const double x = 2.5 + i * 2.2;
        p.drawLine(QPointF(x, 8 - heights[i] / 2), QPointF(x, 8 + heights[i] / 2));
    }
}

void paintInfinity(QPainter& p) {
    // One stroke goes round the right loop, then the left. At the crossing (8, 8) the control
    // points before and after lie on one line, (10, 12) and (6, 4), so the curve passes through
    // without a kink.
    QPainterPath path;
    path.moveTo(8, 8);
    path.cubicTo(10, 4, 15, 4, 15, 8);
    path.cubicTo(15, 12, 10, 12, 8, 8);
    path.cubicTo(6, 4, 1, 4, 1, 8);
    path.cubicTo(1, 12, 6, 12, 8, 8);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawPath(path);
}

void paintLeftRight(QPainter& p) {
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(2, 5.5), QPointF(14, 5.5));
    p.drawPolyline(QPolygonF({QPointF(11, 2.5), QPointF(14, 5.5), QPointF(11, 8.5)}));
    p.drawLine(QPointF(2, 10.5), QPointF(14, 10.5));
    p.drawPolyline(QPolygonF({QPointF(5, 7.5), QPointF(2, 10.5), QPointF(5, 13.5)}));
}

// A filled stopwatch: the body, the crown button, and the hand cut out of the body.
void paintStopwatchFill(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 9), 6, 6);
    p.drawRect(QRectF(6.5, 1, 3, 1.6));
    p.drawRect(QRectF(7.4, 2, 1.2, 2));
    // Clear erases the pixels under the stroke whatever the pen's colour, so the black is never
    // seen. It needs a target with an alpha channel, which painted() gives by filling the pixmap
    // with transparent.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 9), QPointF(8, 5.5));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The curves editor's ease marks (drawn with the default pen: white, 1.5, round).
void arrowHead(QPainter& p, QPointF tip, QPointF dir) {
    // side is dir turned a quarter, so dir must have length 1 or the head changes size. With tip
    // (10, 4) and dir (1, 0) the polyline runs (6.5, 7.5), (10, 4), (6.5, 0.5).
    const QPointF side(-dir.y(), dir.x());
    p.drawPolyline(QPolygonF({tip - dir * 3.5 + side * 3.5, tip, tip - dir * 3.5 - side * 3.5}));
}

void paintDiagonal(QPainter& p) { p.drawLine(QPointF(3, 13), QPointF(13, 3)); }

void paintCircleArrow(QPainter& p, bool down) {
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    // 0.7071 is 1 / √2, which makes (s, s) a direction of length 1 at 45 degrees. y grows
    // downwards, so (s, s) points down and right, and (s, -s) up and right.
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
    // The brush is set after the curve is drawn: with it in place, drawPath() would fill the area
    // the curve encloses as well as stroking it.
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

// A cross (the theme's "clear" icon is a backspace key, not a cross).
void paintXmark(QPainter& p) {
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

// A filled disc with a cross cut out of it.
void paintXmarkCircleFill(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A closed loop with one arrowhead on its top run: going round again, unlike the two
// straight opposite arrows of "back and forth".
void paintRepeat(QPainter& p) {
    QPainterPath loop;
    // The loop's top edge lies at y = 4, so the arrow tip at (10, 4) sits on it, pointing right:
    // the loop reads as clockwise.
    loop.addRoundedRect(QRectF(2, 4, 12, 8), 3.5, 3.5);
    p.drawPath(loop);
    arrowHead(p, QPointF(10, 4), QPointF(1, 0));
}

// The table holds plain function pointers that take a painter alone, so the direction is bound by
// a small function for each.
void paintEaseIn(QPainter& p) { paintCircleArrow(p, true); }
void paintEaseOut(QPainter& p) { paintCircleArrow(p, false); }

const QHash<QString, Painter>& paintedShapes() {
    static const QHash<QString, Painter> table = {
        {"diamond", paintDiamond},
        {"diamond.fill", paintDiamondFill},
        {"waveform", paintWaveform},
        {"infinity", paintInfinity},
        {"arrow.left.arrow.right", paintLeftRight},
        {"line.diagonal", paintDiagonal},
        {"arrow.down.right.circle", paintEaseIn},
        {"arrow.up.right.circle", paintEaseOut},
        {"point.topleft.down.to.point.bottomright.curvepath", paintCurvePath},
        {"stairs", paintStairs},
        {"scribble.variable", paintScribble},
        {"stopwatch.fill", paintStopwatchFill},
        {"xmark", paintXmark},
        {"xmark.circle.fill", paintXmarkCircleFill},
        {"repeat", paintRepeat},
    };
    return table;
}

// size is in logical pixels. The canvas of every shape is 16 units wide: for size 32 the buffer is
// 64 pixels at ratio 2, and the scale of 32 / 16 = 2 stretches the 16 units over all 32 logical
// pixels.
QPixmap painted(Painter paint, int size) {
    QPixmap pm(size * 2, size * 2); // drawn at twice the size for high-density screens
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    // The starting pen and brush for each shape. Several shapes rely on them and set neither, so a
    // change here alters those marks too.
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    paint(p);
    return pm;
}

// Every icon of the program draws itself faint while its control is disabled: a style's
// own disabled form of a light icon on the dark theme can be brighter than the icon.
class DimmedWhenDisabled : public QIconEngine {
public:
    static constexpr double kDisabledOpacity = 0.3;
    explicit DimmedWhenDisabled(QIcon base) : base_(std::move(base)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->save();
        // Multiplies the opacity already on the painter instead of replacing it, so an icon inside
        // a half-faded control, at 0.5, comes out at 0.5 * 0.3 = 0.15. The painter belongs to the
        // caller, hence the save and restore around it.
        if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * kDisabledOpacity);
        // The base icon is asked for its normal form when disabled, so that the style's own
        // disabled form is not applied beneath the fading. The active and selected modes pass
        // through unchanged.
        base_.paint(painter, rect, Qt::AlignCenter, mode == QIcon::Disabled ? QIcon::Normal : mode, state);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const QPixmap pm = base_.pixmap(size, scale, mode == QIcon::Disabled ? QIcon::Normal : mode, state);
        // Modes other than disabled need no copy, and a null pixmap has nothing that could be
        // painted on.
        if (mode != QIcon::Disabled || pm.isNull()) return pm;
        QPixmap faint(pm.size());
        // Both pixmaps must have the same ratio for the copy to line up: 32 pixels at ratio 2
        // measure 16 logical units in each, so drawing at (0, 0) covers the target exactly.
        faint.setDevicePixelRatio(pm.devicePixelRatio());
        faint.fill(Qt::transparent);
        QPainter p(&faint);
        p.setOpacity(kDisabledOpacity);
        p.drawPixmap(0, 0, pm);
        return faint;
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return base_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return base_.availableSizes(mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }
    bool isNull() override { return base_.isNull(); }
    QString key() const override { return QStringLiteral("orvane.dimmed"); }
    // QIcon clones its engine when a shared icon is about to be changed, and the clone then
    // belongs to that QIcon.
    QIconEngine* clone() const override { return new DimmedWhenDisabled(base_); }

private:
    QIcon base_;
};

// A null icon comes back unwrapped. Otherwise the new engine is owned by the QIcon made around it.
QIcon dimmedWhenDisabled(QIcon base) { return base.isNull() ? base : QIcon(new DimmedWhenDisabled(std::move(base))); }

} // namespace

void init() {
    // icon() calls this on each lookup. The flag keeps later calls from searching the folders
    // again and from undoing a theme chosen after the first one.
    static bool done = false;
    if (done) return;
    done = true;
    // Headless platforms search only Qt's resources: add the desktop's icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    // Folders are appended, so the search paths already set are tried before them, and a folder
    // already in the list is not added twice.
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                        QStringLiteral("icons"), QStandardPaths::LocateDirectory))
        if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("breeze-dark"));
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

// Looks only at the tables, without loading anything. A theme symbol can be known and still give a
// null icon when the installed themes lack it.
bool known(const QString& symbol) {
    return themeNames().contains(symbol) || paintedShapes().contains(symbol);
}

// Painted shapes are drawn anew on each call, always at 16 logical pixels; nothing is cached here.
QIcon icon(const QString& symbol) {
    init();
    if (auto it = paintedShapes().find(symbol); it != paintedShapes().end())
        return dimmedWhenDisabled(QIcon(painted(*it, 16)));
    if (auto it = themeNames().find(symbol); it != themeNames().end())
        return dimmedWhenDisabled(QIcon::fromTheme(*it));
    return {};
}

QIcon tinted(const QString& symbol, const QColor& color, int size) {
    const QIcon base = icon(symbol);
    if (base.isNull()) return base;
    // Asks for twice the pixel density: a size of 16 gives a pixmap of up to 32 pixels a side.
    QPixmap pm = base.pixmap(QSize(size, size), 2.0);
    QPainter p(&pm);
    // SourceIn keeps the alpha already in the pixmap and takes the colour from the fill, so the
    // outline and its smooth edges stay while the shape changes colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), pm.size()), color);
    // Painting has to end before the pixmap is handed to QIcon, which shares its data.
    p.end();
    return dimmedWhenDisabled(QIcon(pm));
}

} // namespace orvane::icons
