/*
 * Paints a layer's colour dot and name from the live model and selects the layer on a click. The
 * two watches only schedule repaints, one for the layer's own fields and one for the project's
 * selection. shownName() decides where the name is cut, and both the paint and the tooltip go by
 * it, so they agree on whether it was cut.
 */
#include "LayerLabelView.h"

#include "timeline/rules/TimelineLayout.h"
#include "TrackRow.h"

#include "editor/rules/ElideText.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace orvane {

namespace {
constexpr double kInset = 8;
constexpr double kDot = 9;
constexpr double kSpacing = 6;
} // namespace

LayerLabelView::LayerLabelView(ProjectModel& project, const QUuid& layer, QWidget* parent)
    : QWidget(parent), project_(project), layerId_(layer) {
    setFixedHeight(static_cast<int>(tl::kLayerRowHeight));
    using F = LayerModel::Field;
    watch_ = new LayerWatch(this, project_, layerId_, {F::name, F::visible, F::baseColors}, [this] { update(); });
    watch(this, project_, {ProjectModel::Field::selectedID}, [this] { update(); });
}

QSize LayerLabelView::sizeHint() const {
    return {static_cast<int>(tl::kLabelColumnWidth), static_cast<int>(tl::kLayerRowHeight)};
}

QString LayerLabelView::shownName() const {
    LayerModel* l = watch_->layer();
    if (!l) return {};
    // The room is the width less both insets, the dot and the gap: a column 160 wide leaves 160 -
    // (16 + 9 + 6) = 129. In a very narrow widget it stops at 0 instead of going negative.
    const int room = std::max(0, width() - static_cast<int>(kInset * 2 + kDot + kSpacing));
    return elidedName(l->name(), theme::font(theme::TextStyle::callout), room);
}

bool LayerLabelView::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    // A name cut to the column shows whole in a tooltip; a whole one needs none.
    const LayerModel* l = watch_->layer();
    if (l && shownName() != l->name()) {
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), plainToolTip(l->name()), this);
    } else {
        // With nothing to show, an open tooltip is closed and the event is ignored, which lets a
        // parent answer it.
        QToolTip::hideText();
        e->ignore();
    }
    return true;
}

void LayerLabelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool selected = project_.selectedID() == layerId_;
    if (selected) p.fillRect(rect(), theme::white(0.07));
    if (LayerModel* l = watch_->layer()) {
        const RGBA c = l->colorA();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(paintColor(c));
        p.drawEllipse(QRectF(kInset, (height() - kDot) / 2, kDot, kDot));
        p.setFont(theme::font(theme::TextStyle::callout));
        p.setPen(l->visible() ? theme::primaryText() : theme::secondaryText());
        const double x = kInset + kDot + kSpacing;
        // Drawn as plain text: a layer name from a file is never markup.
        p.drawText(QRectF(x, 0, width() - x - kInset, height()), Qt::AlignLeft | Qt::AlignVCenter, shownName());
    }
    // Drawn last and outside the layer check, so the line lies over the selected ground and stays
    // when the layer is gone.
    p.fillRect(QRectF(0, height() - 1, width(), 1), theme::black(0.35));
}

void LayerLabelView::mouseReleaseEvent(QMouseEvent* e) {
    // The click counts on release, so letting go outside the row cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && watch_->layer())
        project_.setSelectedID(layerId_);
}

} // namespace orvane
