#include "LocaleNumbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace orvane {

namespace {

// "2.50" -> "2.5", "3.00" -> "3", "4.32" stays; only after the locale's decimal point.
QString withoutTrailingZeros(QString s, const QLocale& l) {
    const QString point = l.decimalPoint();
    const qsizetype dot = s.lastIndexOf(point);
    if (dot < 0) return s;
    qsizetype end = s.size();
    const QString zero = l.zeroDigit();
    while (end > dot + point.size() && s.mid(end - zero.size(), zero.size()) == zero) end -= zero.size();
    if (end == dot + point.size()) end = dot;
    s.truncate(end);
    return s;
}

// A number as printf writes it in the C locale ("-1.50", "2.5e+06"), in `l`'s symbols: its
// digits, decimal mark, signs and exponent mark. Not a number or infinite: as it is.
QString inLocale(std::string_view c, double value, const QLocale& l) {
    if (!std::isfinite(value)) return QString::fromLatin1(c.data(), static_cast<qsizetype>(c.size()));
    const QString zeroText = l.zeroDigit();
    const char32_t zero = zeroText.isEmpty() ? U'0' : zeroText.toUcs4().value(0, U'0');
    QString out;
    out.reserve(static_cast<qsizetype>(c.size()));
    for (const char ch : c) {
        if (ch >= '0' && ch <= '9') {
            const char32_t digit = zero + static_cast<char32_t>(ch - '0');
            out += QString::fromUcs4(&digit, 1);
        } else if (ch == '.') {
            out += l.decimalPoint();
        } else if (ch == '-') {
            out += l.negativeSign();
        } else if (ch == '+') {
            out += l.positiveSign();
        } else if (ch == 'e') {
            out += l.exponential();
        } else {
            out += QLatin1Char(ch);
        }
    }
    return out;
}

} // namespace

QString formatDecimals(double value, const QLocale& locale, int decimals) {
    // std::to_chars with a precision writes exactly what printf writes in the C locale.
    std::array<char, 512> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed,
                                 std::clamp(decimals, 0, 17));
    if (r.ec != std::errc()) return locale.toString(value, 'f', std::clamp(decimals, 0, 17));
    return inLocale(std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())), value, locale);
}

QString formatGeneral(double value, const QLocale& locale) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::general, 6);
    if (r.ec != std::errc()) return locale.toString(value, 'g', 6);
    return inLocale(std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())), value, locale);
}

QString formatFixed(double value, const QLocale& locale, int decimals) {
    decimals = std::clamp(decimals, 0, 6);
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    if (!std::isfinite(value)) return l.toString(value);
    // Round first, so that -0.001 is zero (and shows without a sign).
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (!std::isfinite(rounded)) rounded = value; // beyond the range where the fraction exists
    if (rounded == 0) rounded = 0.0;              // drops the sign of -0
    return withoutTrailingZeros(l.toString(rounded, 'f', decimals), l);
}

QString formatNumber(double value, const QLocale& locale) { return formatFixed(value, locale, 2); }

QString formatPowerOfTen(double value, const QLocale& locale, int decimals) {
    decimals = std::clamp(decimals, 0, 6);
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    if (!std::isfinite(value) || value == 0) return formatFixed(value, l, 0);
    QString s = l.toString(value, 'e', decimals); // "-4.32e+05"
    const QString e = l.exponential();
    qsizetype at = s.lastIndexOf(e, -1, Qt::CaseInsensitive);
    if (at < 0) return s;
    QString mantissa = s.left(at);
    bool ok = false;
    if (!std::isfinite(l.toDouble(s, &ok)) || !ok) {
        // Rounding up went past the largest double ("1.8e308"): cut the digits instead,
        // so the text still reads as a number.
        s = l.toString(value, 'e', 15);
        at = s.lastIndexOf(e, -1, Qt::CaseInsensitive);
        const qsizetype point = s.indexOf(l.decimalPoint());
        mantissa = s.left(decimals == 0 || point < 0 ? std::min(point < 0 ? at : point, at)
                                                     : std::min(point + l.decimalPoint().size() + decimals, at));
    }
    mantissa = withoutTrailingZeros(mantissa, l);
    QString exponent = s.mid(at + e.size());
    QString sign;
    if (exponent.startsWith(l.negativeSign())) {
        sign = l.negativeSign();
        exponent.remove(0, l.negativeSign().size());
    } else if (exponent.startsWith(l.positiveSign())) {
        exponent.remove(0, l.positiveSign().size());
    }
    const QString zero = l.zeroDigit();
    while (exponent.size() > zero.size() && exponent.startsWith(zero)) exponent.remove(0, zero.size());
    return mantissa + e + sign + exponent;
}

QStringList numberTexts(double value, const QLocale& locale) {
    QStringList out;
    const auto add = [&out](const QString& s) {
        if (!out.contains(s)) out << s;
    };
    for (int d : {2, 1, 0}) add(formatFixed(value, locale, d));
    for (int d : {3, 2, 1, 0}) add(formatPowerOfTen(value, locale, d));
    return out;
}

std::optional<double> parseNumber(const QString& text, const QLocale& locale) {
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // No field shows a group separator, so a point and a comma can only be the decimal
    // mark, whichever the locale uses: both read as the locale's own, once at most.
    const QString point = locale.decimalPoint();
    qsizetype marks = 0;
    for (const QChar c : trimmed) marks += c == u'.' || c == u',' ? 1 : 0;
    if (point != u"." && point != u",") marks += trimmed.count(point);
    if (marks > 1) return std::nullopt;
    trimmed.replace(u'.', point).replace(u',', point);
    if (trimmed.contains(locale.groupSeparator())) return std::nullopt;
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = l.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace orvane
