#pragma once
// Names cut to the room they are shown in: whole when they fit, else cut at their own end
// with "…" (a right-to-left name loses its last letters, at its left, whatever the
// direction of the line it stands in); a sound link's target keeps its parameter whole;
// and the tooltip that shows a cut name whole.

#include <QFont>
#include <QString>

namespace orvane {

// `name` when it fits in `room` pixels in `font`, else its beginning and "…". A cut
// right-to-left name is held in a directional isolate, so its "…" stays at its end (its
// left) in a left-to-right line. Only the start of a name longer than any line shows
// (kShownNameMax) is measured, and such a name always shows cut.
QString elidedName(const QString& name, const QFont& font, double room);

// A target text "name · Parameter" in `room` pixels: the name cut as elidedName does and
// the part from the last " · " kept whole, however narrow the room; a text without " · "
// is cut as a name.
QString elidedTarget(const QString& target, const QFont& font, double room);

// `text` as a tooltip shows it: bounded, and as plain text (a name such as "<b>x</b>"
// is not markup).
QString plainToolTip(const QString& text);

} // namespace orvane
