#include "editor/ColorWell.h"

#include "editor/Theme.h"

#include <QColorDialog>
#include <QPainter>

namespace orvane {

ColorWell::ColorWell(bool alpha, QWidget* parent) : QAbstractButton(parent), alpha_(alpha) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(const QColor& c) {
    if (color_ == c) return;
    color_ = c;
    update();
}

void ColorWell::openDialog() {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    auto* d = new QColorDialog(color_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QColorDialog::DontUseNativeDialog);
    d->setOption(QColorDialog::ShowAlphaChannel, alpha_);
    d->setOption(QColorDialog::NoButtons);
    connect(d, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
        if (!c.isValid()) return;
        QColor shown = c;
        if (!alpha_) shown.setAlpha(255); // a well without opacity picks opaque colours
        emit picked(shown);
    });
    dialog_ = d;
    d->show();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme::grey(0.3), 1));
    p.setBrush(theme::grey(0.2));
    p.drawRoundedRect(outer, 5, 5);
    const QRectF swatch = outer.adjusted(4, 4, -4, -4);
    // A checkerboard shows through a translucent colour.
    if (color_.alpha() < 255) {
        p.save();
        p.setClipRect(swatch);
        for (int y = 0; y * 5 < swatch.height(); ++y)
            for (int x = 0; x * 5 < swatch.width(); ++x)
                p.fillRect(QRectF(swatch.left() + x * 5, swatch.top() + y * 5, 5, 5),
                           (x + y) % 2 ? QColor(200, 200, 200) : QColor(255, 255, 255));
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawRoundedRect(swatch, 2, 2);
}

} // namespace orvane
