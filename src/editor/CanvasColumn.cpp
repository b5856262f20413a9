#include "CanvasColumn.h"

#include "editor/rules/MainWindowRules.h"
#include "PanelWidgets.h"
#include "RoundedPanel.h"
#include "StudioCanvas.h"
#include "Theme.h"
#include "Watch.h"
#include "WindowTabbing.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

CanvasColumn::CanvasColumn(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    setMinimumSize(380, 300);
    canvas_ = new StudioCanvas(project_, this);

    card_ = new RoundedPanel(QColor(40, 40, 44, 235), 12, this);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    bar_ = new QProgressBar(card_);
    bar_->setFixedWidth(220);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    label_ = secondaryLabel(QString(), card_);
    label_->setFont(theme::font(theme::TextStyle::callout));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), card_);
    column->addWidget(bar_, 0, Qt::AlignHCenter);
    column->addWidget(label_, 0, Qt::AlignHCenter);
    column->addWidget(cancel_, 0, Qt::AlignHCenter);
    card_->hide();
    // While the card is up the keyboard stays on it: Return or Escape cancels, and no key
    // reaches the controls behind it; when it goes, the focus is back where it was.
    holdFocusWhileShown(card_);
    connect(cancel_, &QPushButton::clicked, this, [this] { project_.setCancelExport(true); });

    using F = ProjectModel::Field;
    watch(this, project_, {F::canvasW, F::canvasH}, [this] { place(); });
    watch(this, project_, {F::isExporting, F::exportProgress, F::exportStage}, [this] { refreshProgress(); });
    refreshProgress();
}

void CanvasColumn::refreshProgress() {
    const bool on = project_.isExporting();
    if (on) {
        // While the sound is read, how long it takes is not known: the bar shows it is busy.
        const bool reading = project_.exportStage() == ExportStage::readingSound;
        bar_->setRange(0, reading ? 0 : 1000);
        const double p = clamp01(project_.exportProgress());
        if (!reading) bar_->setValue(saturatingTrunc<int>(p * 1000));
        label_->setText(exportCardText(project_.exportStage(), project_.exportProgress()));
        card_->adjustSize();
        place();
    }
    card_->setVisible(on);
    if (on) card_->raise();
}

void CanvasColumn::place() {
    canvas_->setGeometry(fitCanvas(QRectF(rect()), project_.canvasW(), project_.canvasH()).toRect());
    const QSize cs = card_->sizeHint();
    card_->setGeometry(QRect(QPoint((width() - cs.width()) / 2, (height() - cs.height()) / 2), cs));
}

void CanvasColumn::resizeEvent(QResizeEvent*) { place(); }

void CanvasColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::grey(0.085));
}

} // namespace orvane
