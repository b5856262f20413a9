#pragma once
// The text of a number field in the user's locale: at most two fraction digits, trailing
// zeros dropped, never a group separator; the shorter forms a narrow field falls back on;
// and the strict reading back of typed text. Every other number the window shows (ruler
// ticks, the curves' value labels, a card's values, help tips) is written here too, in the
// locale of the fields (a widget's locale()): numbers in files and on the command line
// never pass through here.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// 2.678 -> "2.68", 3 -> "3", 1234.5 -> "1234.5" (C) or "1234,5" (German). A value that
// rounds to zero shows "0", never "-0".
QString formatNumber(double value, const QLocale& locale);

// `value` rounded to `decimals` fraction digits (0…6) the same way: trailing zeros
// dropped, never a group separator, no sign on zero.
QString formatFixed(double value, const QLocale& locale, int decimals);

// `value` as a power of ten with at most `decimals` fraction digits in its mantissa and
// the shortest exponent: -432125 with 2 gives "-4.32e5", 1e308 with 3 gives "1e308".
QString formatPowerOfTen(double value, const QLocale& locale, int decimals);

// `value` as the C library's printf writes it with "%.Nf" (`decimals` 0...17, trailing
// zeros kept: 0.5 with 2 gives "0.50", 0.125 "0.12"), in the locale's digits, decimal mark
// and minus sign, never a group separator: "0,50" and "1234,50" in German. NaN and the
// infinities read as printf writes them ("nan", "-inf").
QString formatDecimals(double value, const QLocale& locale, int decimals);

// `value` as printf's "%g" writes it (six significant digits, trailing zeros dropped, a
// power of ten past them: 2.5, 15, 1e+06), in the locale: "2,5" and "1E+06" in German.
QString formatGeneral(double value, const QLocale& locale);

// Every text a number field may show for `value`, from the most exact to the shortest:
// the two-decimal text, then one and no fraction digit, then powers of ten with 3, 2, 1
// and 0 fraction digits. Each keeps the sign; a text equal to an earlier one is left out.
QStringList numberTexts(double value, const QLocale& locale);

// The number typed in `text` (white space around it allowed), or nothing when the text is
// not a number in `locale`, is not finite (inf, nan, overflow), or holds more than one
// decimal mark or a group separator. A point and a comma both read as the decimal mark in
// every locale: fields never show grouping, so in German "1.5" is 1.5 and "2.500" is 2.5,
// never 2500.
std::optional<double> parseNumber(const QString& text, const QLocale& locale);

} // namespace orvane
