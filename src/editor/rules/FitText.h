#pragma once
// Texts shown whole in a given room: the first of several forms (most exact first) that
// fits, at the largest pixel size that fits it, down to a least size. Number fields and
// one-line readouts use it, so a value is never shown cut.

#include <QFont>
#include <QString>
#include <QStringList>

namespace orvane {

// How much room a text needs: its advance (a label), or that and whatever its own first
// and last glyphs reach past the advance (a number field, which shows its text up to the
// edge). Only the text's own glyphs count: the farthest any glyph of a font reaches is
// half a digit or more, and reserving it would shrink texts that fit.
enum class TextRoom { advance, ink };

// How far `text`'s first glyph reaches left of its advance and its last glyph right of it,
// in pixels (0 where they stay inside).
struct Overhang {
    double left = 0, right = 0;
};
Overhang textOverhang(const QString& text, const QFont& font);

// The width `text` takes in `font`, rounded up.
double inkWidth(const QString& text, const QFont& font, TextRoom room = TextRoom::ink);

struct FittedText {
    QString text;
    QFont font;
    bool fits = false; // false: even the last form at the least size is too wide
};

// The first of `texts` whose inkWidth is at most `room` at a pixel size from `font`'s
// down to `leastPixelSize`, at the largest such size; the last text at the least size
// when none fits. `texts` must not be empty.
FittedText fitText(const QStringList& texts, const QFont& font, double room, int leastPixelSize,
                   TextRoom kind = TextRoom::ink);

} // namespace orvane
