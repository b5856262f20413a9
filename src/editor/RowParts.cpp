/*
 * Builds the small labels rows use and ties refreshes to the playhead. FittedLabel keeps the font
 * chosen from outside in base_ and derives the shown font from it for each text, with fitting_
 * marking the font changes it makes itself.
 */
#include "editor/RowParts.h"

#include "editor/rules/FitText.h"
#include "editor/Icons.h"
#include "editor/Theme.h"
#include "editor/Watch.h"

#include <QEvent>
#include <QFontInfo>

namespace orvane {

FittedLabel::FittedLabel(const QString& text, int width, QWidget* parent) : QLabel(parent), base_(font()) {
    setTextFormat(Qt::PlainText);
    setFixedWidth(width);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(false);
    setFittedText(text);
}

void FittedLabel::setFittedText(const QString& text) {
    // Measured from base_, not the current font, so a shorter text can return to full size.
    const FittedText fit = fitText({text}, base_, contentsRect().width(), kLeastTextSize, TextRoom::advance);
    // setFont() delivers FontChange at once; without this flag changeEvent would take the shrunken
    // font as the new base.
    fitting_ = true;
    // QFontInfo resolves the size in pixels, because pixelSize() is -1 on a font set in points.
    if (fit.font.pixelSize() == QFontInfo(base_).pixelSize()) {
        // Fits as it is: the label keeps following its row's font.
        if (testAttribute(Qt::WA_SetFont)) setFont(QFont());
    } else if (font() != fit.font) {
        setFont(fit.font);
    }
    fitting_ = false;
    setText(text);
}

void FittedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A font chosen from outside (the row's, the theme's) is the size to show when it fits.
    if (event->type() == QEvent::FontChange && !fitting_) {
        base_ = font();
        setFittedText(text());
    }
}

FittedLabel* fixedLabel(const QString& text, int width, QWidget* parent) { return new FittedLabel(text, width, parent); }

QLabel* linkMark(int size, QWidget* parent) {
    auto* mark = new QLabel(parent);
    mark->setFixedSize(size, size);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(icons::tinted(QStringLiteral("waveform"), theme::accent(), 9).pixmap(9, 9));
    mark->setToolTip(QString::fromUtf8(kLinkMarkHelp));
    return mark;
}

Coalescer* followPlayheadWhileAnimated(QObject* owner, ProjectModel& project, const LayerWatch* watch, Param p,
                                       std::function<void()> refresh) {
    auto* c = new Coalescer(owner, std::move(refresh));
    // Qualified because the parameter `watch` hides the function. With no layer the condition is
    // false.
    orvane::watch(c, project, {ProjectModel::Field::time}, [watch, p] {
        const LayerModel* l = watch->layer();
        return l && l->isAnimated(p);
    });
    return c;
}

} // namespace orvane
