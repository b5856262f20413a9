/*
 * Turns doubles into short locale text and typed text back into doubles; group separators are
 * neither written nor accepted.
 */
#include "NumberText.h"

#include <cmath>

namespace orvane {

QString formatNumber(double value, const QLocale& locale) {
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    if (!std::isfinite(value)) return l.toString(value);
    // Round first, so that -0.001 is zero (and shows without a sign).
    double rounded = std::round(value * 100.0) / 100.0;
    // Near the top of the double range value * 100 overflows to infinity, so the value is then
    // kept unrounded.
    if (!std::isfinite(rounded)) rounded = value; // beyond the range where cents exist
    if (rounded == 0) rounded = 0.0;              // drops the sign of -0
    QString s = l.toString(rounded, 'f', 2);
    const QString point = l.decimalPoint();
    const qsizetype dot = s.lastIndexOf(point);
    // Trailing zeros go one at a time, but not past the decimal mark: "2.50" becomes "2.5",
    // "100.00" becomes "100." and then loses the mark as well, giving "100".
    if (dot >= 0) {
        qsizetype end = s.size();
        const QString zero = l.zeroDigit();
        while (end > dot + point.size() && s.mid(end - zero.size(), zero.size()) == zero) end -= zero.size();
        if (end == dot + point.size()) end = dot;
        s.truncate(end);
    }
    return s;
}

std::optional<double> parseNumber(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    if (trimmed.contains(locale.groupSeparator())) return std::nullopt;
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = l.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace orvane
