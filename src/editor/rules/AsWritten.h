#pragma once
// Texts shown exactly as written. Menus and buttons take a single "&" for a shortcut
// mark, so every text the program puts into one (its own texts, preset, band and layer
// names) goes through here: "Canvas & Look" shows as itself, not as "Canvas _Look".

#include <QString>

namespace orvane {

// `text` with every "&" doubled, for a menu item, a button or a label with a buddy.
inline QString asWritten(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace orvane
