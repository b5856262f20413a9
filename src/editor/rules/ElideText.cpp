#include "ElideText.h"

#include "model/ShownText.h"

#include <QFontMetricsF>
#include <QTextDocument>

#include <algorithm>

namespace orvane {

namespace {

constexpr char16_t kFirstStrongIsolate = u'\u2068';
constexpr char16_t kPopIsolate = u'\u2069';
constexpr char16_t kEllipsis = u'\u2026';
const QString kTargetSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString elidedName(const QString& name, const QFont& font, double room) {
    // No line shows more than a few hundred letters: only so much of a longer name is ever
    // shaped (one megabytes long would hold the window for minutes), and it shows cut.
    const QString shown = boundedStart(name, kShownNameMax);
    const QFontMetricsF fm(font);
    if (fm.horizontalAdvance(shown) <= room) return shown;
    QString cut = fm.elidedText(shown, Qt::ElideRight, std::max(0.0, room));
    // Even where not one letter fits, the mark says that the name was cut.
    if (!cut.endsWith(kEllipsis)) cut = QString(QChar(kEllipsis));
    // The ellipsis has no direction of its own: a left-to-right line would put it after a
    // right-to-left name, at the name's beginning.
    if (shown.isRightToLeft()) cut = QChar(kFirstStrongIsolate) + cut + QChar(kPopIsolate);
    return cut;
}

QString elidedTarget(const QString& target, const QFont& font, double room) {
    const qsizetype at = target.lastIndexOf(kTargetSeparator);
    if (at <= 0) return elidedName(target, font, room);
    const QFontMetricsF fm(font);
    const QString parameter = target.mid(at);
    if (target.size() <= kShownNameMax && fm.horizontalAdvance(target) <= room) return target;
    // The name's part cut before it is measured, as elidedName cuts a name.
    const QString name = boundedStart(QStringView(target).first(at), kShownNameMax);
    return elidedName(name, font, room - fm.horizontalAdvance(parameter)) + parameter;
}

QString plainToolTip(const QString& text) {
    // A few hundred characters: a whole name as anyone would type it, never a name from a
    // file long enough to stall the tooltip's layout.
    return Qt::convertFromPlainText(boundedText(text, kReasonTextMax), Qt::WhiteSpaceNormal);
}

} // namespace orvane
