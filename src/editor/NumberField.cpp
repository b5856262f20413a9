#include "NumberField.h"

#include "editor/rules/FitText.h"

#include "Theme.h"
#include "Typing.h"
#include "WheelFilter.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace orvane {

NumberField::NumberField(std::function<double()> read, std::function<void(double)> write, int width,
                         QWidget* parent)
    : QLineEdit(parent), read_(std::move(read)), write_(std::move(write)) {
    setFrame(false);
    setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    setFont(theme::monoDigits(theme::TextStyle::body));
    // A line edit keeps 2 pixels left and right and 1 above and below of its own; these
    // margins bring the inset to 5 and 2.
    setTextMargins(3, 1, 3, 1);
    setFixedWidth(std::max(0, width));
    takeBaseFont();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent); // the rounded background is painted
    setPalette(pal);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    wheelOnlyWhenFocused(this);

    connect(this, &QLineEdit::editingFinished, this, &NumberField::commit);
    restOnReturn(this);
    showValue();
}

bool NumberField::typing() const { return hasFocus() && !isResting(this); }

void NumberField::refresh() {
    if (typing() || isModified()) return;
    showValue();
}

void NumberField::takeBaseFont() {
    base_ = font();
    baseHint_ = QLineEdit::sizeHint();
    baseMinimum_ = QLineEdit::minimumSizeHint();
    updateGeometry();
}

QSize NumberField::sizeHint() const { return baseHint_; }
QSize NumberField::minimumSizeHint() const { return baseMinimum_; }

QRect NumberField::textArea() const {
    // A line edit lays its text 2 pixels inside its text margins on either side.
    const QMargins m = textMargins();
    return contentsRect().adjusted(m.left() + 2, m.top(), -m.right() - 2, -m.bottom());
}

double NumberField::textRoom() const { return textArea().width(); }

void NumberField::paintShownText(QPainter& p) const {
    // The line edit shows a text unscrolled only when it has room for the farthest any
    // glyph of the font reaches, half a digit or more at either end; texts that fit
    // would be made smaller for that. Shown (not typed) text is laid out here instead, by
    // its own glyphs, where the line edit would put it: trailing, one pixel left for the
    // cursor, centred as the line edit centres.
    const QString shown = text();
    const QRect area = textArea();
    const QFontMetrics fm(font());
    const double advance = QFontMetricsF(font()).horizontalAdvance(shown);
    const Overhang o = textOverhang(shown, font());
    const bool trailingRight =
        QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignRight;
    const double x = trailingRight ? area.x() + area.width() - 1 - std::ceil(o.right) - advance
                                   : area.x() + std::ceil(o.left);
    const int baseline = area.y() + (area.height() - fm.height() + 1) / 2 + fm.ascent();
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(QPointF(x, baseline), shown);
}

void NumberField::showValue() {
    QString text;
    QFont shown = base_;
    if (read_) {
        // The most exact text that fits, at the largest size that still fits it.
        // A line edit wants one pixel more than the text for its cursor.
        const FittedText fit = fitText(numberTexts(read_(), locale()), base_, textRoom() - 1, kLeastTextSize);
        text = fit.text;
        shown = fit.font;
    }
    if (shown != font()) {
        fitting_ = true;
        setFont(shown);
        fitting_ = false;
    }
    if (text == this->text() && !isModified()) return;
    const QSignalBlocker block(this);
    setText(text); // also clears the modified flag
}

void NumberField::commit() {
    // Leaving a field that was not edited writes nothing (a write at the playhead could
    // add a keyframe).
    if (!isModified()) return;
    setModified(false);
    if (const auto value = parseNumber(text(), locale()); value && write_) write_(*value);
    showValue();
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Refreshes skipped while the field had the focus catch up now.
    if (!isModified()) showValue();
}

void NumberField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange && !fitting_) {
        // The owner chose another font: it becomes the size the field shows when it can.
        takeBaseFont();
        if (!typing() && !isModified()) showValue();
    }
    if (event->type() == QEvent::LocaleChange && !isModified()) showValue();
}

void NumberField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    if (!typing() && !isModified()) showValue();
}

void NumberField::keyPressEvent(QKeyEvent* event) {
    // Escape gives up what was typed: the field shows its value again and typing ends,
    // the field at rest.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        setModified(false);
        showValue();
        restField(this);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberField::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::grey(0.07));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        if (!typing() && !isModified()) {
            paintShownText(p);
            return;
        }
    }
    QLineEdit::paintEvent(event);
}

} // namespace orvane
