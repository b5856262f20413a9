#pragma once
// The text of a number field in the user's locale: at most two fraction digits, trailing
// zeros dropped, never a group separator; and the strict reading back of typed text.

#include <QLocale>
#include <QString>

#include <optional>

namespace orvane {

// 2.678 -> "2.68", 3 -> "3", 1234.5 -> "1234.5" (C) or "1234,5" (German). A value that
// rounds to zero shows "0", never "-0".
QString formatNumber(double value, const QLocale& locale);

// The number typed in `text` (white space around it allowed), or nothing when the text is
// not a number in `locale`, is not finite (inf, nan, overflow), or holds the locale's
// group separator (in German "2.500" would otherwise read as 2500).
std::optional<double> parseNumber(const QString& text, const QLocale& locale);

} // namespace orvane
