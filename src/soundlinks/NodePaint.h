#pragma once
// Drawing pieces (and the text label) shared by the node editor's cards and canvas: the card frame with its
// header, the port dot, wire paths, and conversions from the editor's plain values to
// Qt's painting types.

#include "soundlinks/rules/NodeWires.h"

#include "model/Animation.h"
#include "model/Geometry.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

class QFont;
class QImage;
class QRegion;
class QLabel;
class QPainter;
class QWidget;

namespace orvane::nodes {

// Room beside a card for the half of a port dot (and its grown hit circle) that lies
// outside the card's edge.
inline constexpr double kPortMargin = 10;
inline constexpr double kPortRadius = 6;
// A port dot takes presses this far beyond its edge.
inline constexpr double kPortHitRadius = kPortRadius + 4;

inline QPointF toQt(Point p) { return {p.x, p.y}; }
inline QRectF toQt(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
inline Point fromQt(QPointF p) { return {p.x(), p.y()}; }
QColor toQColor(const RGBA& c, double opacity = 1);
// A rectangle of the nodes space as whole pixels, saturating.
QRect pixelRect(const Rect& r);

QPainterPath wirePath(const Cubic& c);

// The card frame: rounded body, header strip with the accent dot and the title (elided
// to `titleWidth`), and the accent border; `frame` in the painter's coordinates.
void paintCardFrame(QPainter& p, const QRectF& frame, const QColor& accent, const QString& title, double titleWidth);

// Draws an image made at `scale` pixels per point with its top-left at `at`, one
// rectangle of `region` at a time. Under a clip of one rectangle Qt copies the rows itself;
// under a clip of many (the usual repaint region) it would hand them to its thread pool
// as a fill and wait, which costs more than the copy.
void drawImageByRects(QPainter& p, const QRegion& region, QPoint at, const QImage& image, double scale);

// A port dot centred on `centre`: filled with the colour, or dark with a coloured ring.
void paintPort(QPainter& p, QPointF centre, bool filled, const QColor& color);

// A one-line plain-text label in a text style, in the secondary colour when asked.
QLabel* textLabel(QWidget* parent, const QString& text, const QFont& font, bool secondary);

} // namespace orvane::nodes
