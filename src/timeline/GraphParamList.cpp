#include "GraphParamList.h"

#include "CurveIcons.h"

#include "editor/KeyMenu.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace orvane {

using namespace curves;

namespace {

constexpr int kRowIconSize = 9;
constexpr int kLoopIconSize = 8;
constexpr double kSpacing = 5;

QColor dimmed(QColor c, double factor) {
    c.setAlphaF(static_cast<float>(c.alphaF() * factor));
    return c;
}

QFont footerFont() { return theme::font(theme::TextStyle::caption2); }

} // namespace

GraphParamList::GraphParamList(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    fitHeight();
}

void GraphParamList::setRows(const LayerModel& layer, const std::optional<Param>& shown) {
    std::vector<ParamRow> rows = paramRows(layer, shown);
    if (layer.id() == layerId_ && layer.name() == title_ && rows == rows_) return;
    layerId_ = layer.id();
    title_ = layer.name();
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    if (resized) fitHeight();
    update();
}

double GraphParamList::footerHeight(double width) const {
    const QFontMetricsF fm(footerFont());
    const double textWidth = std::max(1.0, width - 2 * kListInset);
    const QRectF r = fm.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap, kListFooter);
    return std::ceil(r.height()) + 2 * kListInset;
}

int GraphParamList::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(paramRowTop(rows_.size()) + footerHeight(width)));
}

QSize GraphParamList::sizeHint() const {
    const int w = static_cast<int>(kParamListWidth);
    return {w, heightForWidth(w)};
}

void GraphParamList::fitHeight() {
    // In a resizing scroll area the list is never squeezed below its rows and footer.
    const int h = heightForWidth(width() > 0 ? width() : static_cast<int>(kParamListWidth));
    if (minimumHeight() != h) setMinimumHeight(h);
}

void GraphParamList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitHeight();
}

const ParamRow* GraphParamList::rowAt(QPointF pos) const {
    if (pos.x() < 0 || pos.x() >= width()) return nullptr;
    const auto i = paramRowAt(pos.y(), rows_.size());
    return i ? &rows_[*i] : nullptr;
}

QString GraphParamList::tipAt(QPointF pos) const {
    const ParamRow* row = rowAt(pos);
    return row ? row->tip : QString();
}

const QPixmap& GraphParamList::mark(const QString& symbol, const QColor& tint, int size) {
    const QString key = symbol + QLatin1Char('|') + QString::number(tint.rgba(), 16) + QLatin1Char('|') + QString::number(size);
    auto it = marks_.find(key);
    if (it == marks_.end()) it = marks_.insert(key, symbolIcon(symbol, tint, size).pixmap(size, size));
    return *it;
}

void GraphParamList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();

    // Header: the layer's name, one line.
    const QFont header = theme::font(theme::TextStyle::caption, QFont::DemiBold);
    p.setFont(header);
    p.setPen(theme::primaryText());
    const double textW = std::max(0.0, w - 2 * kListInset);
    p.drawText(QRectF(kListInset, 0, textW, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(header).elidedText(title_, Qt::ElideRight, textW));

    const QFont label = theme::font(theme::TextStyle::caption);
    const QFontMetricsF fm(label);
    p.setFont(label);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const ParamRow& row = rows_[i];
        const QRectF r(0, paramRowTop(i), w, kRowHeight);
        if (row.shown) p.fillRect(r, theme::white(0.08));
        const QColor markTint = row.shown ? theme::accent() : theme::secondaryText();
        const double cy = r.center().y();
        p.drawPixmap(QPointF(kListInset, cy - kRowIconSize / 2.0),
                     mark(kCurveSymbol, markTint, kRowIconSize));
        double right = w - kListInset;
        if (!row.loop.isEmpty()) {
            right -= kLoopIconSize;
            p.drawPixmap(QPointF(right, cy - kLoopIconSize / 2.0),
                         mark(row.loop, theme::accent(), kLoopIconSize));
            right -= kSpacing;
        }
        const QColor text = row.inert ? dimmed(theme::secondaryText(), 0.5)
                                      : row.shown ? theme::primaryText() : theme::secondaryText();
        p.setPen(text);
        const double x = kListInset + kRowIconSize + kSpacing;
        const double lw = std::max(0.0, right - x);
        p.drawText(QRectF(x, r.top(), lw, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(row.label, Qt::ElideRight, lw));
    }

    // Footer: how the canvas is used, wrapped.
    p.setFont(footerFont());
    p.setPen(theme::secondaryText());
    p.drawText(QRectF(kListInset, paramRowTop(rows_.size()) + kListInset, textW, 1e6),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, kListFooter);
}

void GraphParamList::mousePressEvent(QMouseEvent* e) {
    pressed_.reset();
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    if (const ParamRow* row = rowAt(e->position())) pressed_ = row->param;
}

void GraphParamList::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    const auto pressed = pressed_;
    pressed_.reset();
    const ParamRow* row = rowAt(e->position());
    // A click chooses a number row; a colour row is shaped in the timeline instead.
    if (!row || row->param != pressed || row->inert) return;
    project_.setGraphParam(row->param);
}

void GraphParamList::contextMenuEvent(QContextMenuEvent* e) {
    const ParamRow* row = rowAt(e->pos());
    if (!row || !project_.layer(layerId_)) return;
    QMenu menu(this);
    KeyMenu::fill(menu, project_, layerId_, row->param);
    if (!menu.isEmpty()) menu.exec(e->globalPos());
}

bool GraphParamList::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(e);
}

} // namespace orvane
