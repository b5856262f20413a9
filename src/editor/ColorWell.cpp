#include "editor/ColorWell.h"

#include "editor/Theme.h"
#include "editor/WindowTabbing.h"

#include "document/History.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QPainter>

#include <memory>

namespace orvane {

namespace {

// The well's dialog. Closing its window keeps the colour: only Escape and Cancel cancel,
// though QDialog treats a close as a rejection too.
class WellDialog : public QColorDialog {
public:
    WellDialog(const QColor& initial, QWidget* parent) : QColorDialog(initial, parent) {}
    bool closedByWindow() const { return closedByWindow_; }

protected:
    void closeEvent(QCloseEvent* e) override {
        closedByWindow_ = isVisible();
        QColorDialog::closeEvent(e);
    }

private:
    bool closedByWindow_ = false;
};

} // namespace

ColorWell::ColorWell(bool alpha, QWidget* parent) : QAbstractButton(parent), alpha_(alpha) {
    tabFocusOnly(this);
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
    auto* d = new WellDialog(color_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setOption(QColorDialog::DontUseNativeDialog);
    d->setOption(QColorDialog::ShowAlphaChannel, alpha_);
    connect(d, &QColorDialog::currentColorChanged, this, [this](const QColor& c) {
        if (!c.isValid()) return;
        QColor shown = c;
        if (!alpha_) shown.setAlpha(255); // a well without opacity picks opaque colours
        emit picked(shown);
    });
    connect(d, &QDialog::finished, this, [this, d](int result) {
        emit dialogClosed(result == QDialog::Rejected && !d->closedByWindow());
    });
    dialog_ = d;
    emit dialogOpened();
    // Window-modal: nothing else is edited (nor undone) while a colour is being picked, so
    // a cancel puts back exactly what was there.
    d->open();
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

void bindColorVisits(ColorWell* well, ProjectModel& project, ColorSave save) {
    struct Visit {
        std::unique_ptr<HousekeepingHold> hold;
        ColorRestore restore;
    };
    // Owned by the connections: a well that goes away mid-visit releases the hold.
    auto visit = std::make_shared<Visit>();
    QObject::connect(well, &ColorWell::dialogOpened, well, [visit, &project, save = std::move(save)] {
        visit->hold = std::make_unique<HousekeepingHold>(History::of(project));
        visit->restore = save ? save() : ColorRestore();
    });
    QObject::connect(well, &ColorWell::dialogClosed, well, [visit](bool cancelled) {
        if (cancelled && visit->restore) visit->restore();
        visit->restore = {};
        visit->hold.reset();
    });
}

} // namespace orvane
