#pragma once
// Texts shown whole in a given room: the first of several forms (most exact first) that
// fits, at the largest pixel size that fits it, down to a least size. Number fields and
// one-line readouts use it, so a value is never shown cut.

#include <QFont>
#include <QString>
#include <QStringList>

namespace orvane {

// How much room a text needs: its advance (a label), or that and the room any glyph of
// the font may reach past its advance at either end (a line edit asks for that much
// before it shows a text unscrolled).
enum class TextRoom { advance, lineEdit };

// The width `text` takes in `font`, rounded up.
double inkWidth(const QString& text, const QFont& font, TextRoom room = TextRoom::lineEdit);

struct FittedText {
    QString text;
    QFont font;
    bool fits = false; // false: even the last form at the least size is too wide
};

// The first of `texts` whose inkWidth is at most `room` at a pixel size from `font`'s
// down to `leastPixelSize`, at the largest such size; the last text at the least size
// when none fits. `texts` must not be empty.
FittedText fitText(const QStringList& texts, const QFont& font, double room, int leastPixelSize,
                   TextRoom kind = TextRoom::lineEdit);

} // namespace orvane
