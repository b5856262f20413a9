/*
 * Paints a key row's label by hand and keeps its one child button in step with the layer's loop
 * mode. The layer watch calls refresh() when the loop modes or the mode change; refresh() restyles
 * the button and schedules a repaint, and the paint asks for the label text afresh. Both look the
 * layer up through the watch, so it has to exist before either runs.
 */
#include "KeyLabelView.h"

#include "timeline/rules/LoopModes.h"
#include "timeline/rules/TimelineLayout.h"

#include "editor/Icons.h"
#include "editor/MenuBuilder.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace orvane {

namespace {
constexpr double kLeadingInset = 24;
constexpr int kTrailingInset = 8;
constexpr double kDiamondSize = 7;
constexpr double kSpacing = 5;
constexpr int kLoopIconSize = 11;
} // namespace

KeyLabelView::KeyLabelView(ProjectModel& project, const QUuid& layer, Param p, QWidget* parent)
    : QWidget(parent), project_(project), layerId_(layer), param_(p) {
    setFixedHeight(static_cast<int>(tl::kKeyRowHeight));
    loop_ = new QToolButton(this);
    loop_->setAutoRaise(true);
    tabFocusOnly(loop_);
    loop_->setIconSize(QSize(kLoopIconSize, kLoopIconSize));
    loop_->setFixedSize(16, 16);
    // The handler reads watch_ when the button is clicked, so it can be connected before watch_ is
    // assigned. A click while the layer is gone does nothing.
    connect(loop_, &QToolButton::clicked, this, [this] {
        if (LayerModel* l = watch_->layer()) cycleLoopMode(*l, param_);
    });
    watch_ = new LayerWatch(this, project_, layerId_, {LayerModel::Field::loopModes, LayerModel::Field::mode},
                            [this] { refresh(); });
    refresh();
}

QSize KeyLabelView::sizeHint() const {
    return {static_cast<int>(tl::kLabelColumnWidth), static_cast<int>(tl::kKeyRowHeight)};
}

QString KeyLabelView::labelText() const {
    LayerModel* l = watch_->layer();
    // With the layer gone, the text is the one for pen mode.
    return QString::fromUtf8(paramLabel(param_, l ? l->mode() : LayerMode::pen));
}

void KeyLabelView::refresh() {
    LayerModel* l = watch_->layer();
    const LoopMode m = l ? l->loopMode(param_) : LoopMode::off;
    QColor tint = theme::secondaryText();
    // Off keeps 60% of the secondary colour's own alpha, so 0.5 becomes 0.3.
    if (m == LoopMode::off)
        tint.setAlphaF(tint.alphaF() * 0.6f);
    else
        tint = theme::accent();
    loop_->setIcon(icons::tinted(QString::fromLatin1(loopModeIcon(m)), tint, kLoopIconSize));
    loop_->setToolTip(loopModeTip(m));
    loop_->setEnabled(l != nullptr);
    update();
}

void KeyLabelView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // In a row 160 wide the button starts at 160 - 8 - 16 = 136. The paint takes the text's right
    // limit from this position.
    loop_->move(width() - kTrailingInset - loop_->width(), (height() - loop_->height()) / 2);
}

void KeyLabelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0, half = kDiamondSize / 2;
    const QPointF diamond[4] = {{kLeadingInset + half, cy - half}, {kLeadingInset + kDiamondSize, cy},
                                {kLeadingInset + half, cy + half}, {kLeadingInset, cy}};
    p.setPen(Qt::NoPen);
    p.setBrush(theme::accent());
    p.drawPolygon(diamond, 4);
    p.setFont(theme::font(theme::TextStyle::caption));
    p.setPen(theme::secondaryText());
    // The text starts at 24 + 7 + 5 = 36.
    const double x = kLeadingInset + kDiamondSize + kSpacing;
    p.drawText(QRectF(x, 0, loop_->x() - x - kSpacing, height()), Qt::AlignLeft | Qt::AlignVCenter, labelText());
}

void KeyLabelView::contextMenuEvent(QContextMenuEvent* e) {
    // Calling an empty std::function throws, so no menu opens until one is set.
    if (!rowMenu_) return;
    execMenu(this, rowMenu_, e->globalPos());
}

} // namespace orvane
