#pragma once
// The editor's look: the Fusion style with a dark palette whatever the desktop's theme,
// the named colours of the design, and text styles as fonts sized in pixels (one design
// point is one logical pixel; point sizes would make text a third larger at 96 dpi).

#include <QColor>
#include <QFont>
#include <QPen>

class QApplication;
class QPainter;
class QRectF;

namespace orvane::theme {

// Fusion, the dark palette and the default font, once at start; and the keys and the
// focus mark of the controls (ControlKeys.h).
void apply(QApplication& app);

// An opaque sRGB grey of the given white component (0.07, 0.085, 0.11, 0.17, 0.3, ...).
QColor grey(double white);
// White (or black) at an opacity.
QColor white(double alpha);
QColor black(double alpha);

QColor accent();        // 139/107/255, the interface's accent (kAccent)
QColor markerColor();   // 255/209/102
QColor playheadColor(); // 255/90/95
QColor soundColor();    // 79/209/197, the sound's teal
QColor primaryText();
QColor secondaryText();
QColor windowBackground();
// A menu's ground and edge: the floating bars' grey 0.17, inside white at 12 %.
QColor menuGround();
QColor menuEdge();

// The focus mark: a ring in a lighter accent, kFocusMarkWidth wide, just inside `rect`,
// which every focused field and control shows (ControlKeys.h draws it).
inline constexpr double kFocusMarkWidth = 2;
QColor focusMark();
void paintFocusMark(QPainter& painter, const QRectF& rect);

// Text styles of the design, in pixels.
enum class TextStyle { body, headline, subheadline, caption, caption2, callout, footnote, title3 };
QFont font(TextStyle style);
// The same with a weight, e.g. semibold captions.
QFont font(TextStyle style, QFont::Weight weight);
// Monospaced text, DejaVu Sans Mono wherever it is installed: number fields, time
// readouts, the guide's text.
QFont monoDigits(TextStyle style);

// A dashed pen with flat ends and mitred corners whose dash and gap are given in points
// (Qt measures a dash pattern in pen widths: "6 on, 4 off" at width 1.5 is {4, 2.667}).
QPen dashedPen(const QColor& color, double width, double on, double off);

} // namespace orvane::theme
