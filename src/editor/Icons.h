#pragma once
// Icons by the program's symbol names ("plus", "eye.slash", "play.fill", ...): a Breeze
// theme icon where one fits, a small painted shape where none does (key diamond,
// waveform mark, loop-mode marks). Unknown names give a null icon.

#include <QColor>
#include <QIcon>
#include <QString>

namespace orvane::icons {

// Selects the Breeze theme once (idempotent).
void init();

QIcon icon(const QString& symbol);
// The same shape recoloured (e.g. the secondary grey of a hidden layer's eye).
QIcon tinted(const QString& symbol, const QColor& color, int size = 16);
// Whether the table knows the symbol (theme or painted).
bool known(const QString& symbol);

} // namespace orvane::icons
