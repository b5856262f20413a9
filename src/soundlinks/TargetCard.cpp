#include "TargetCard.h"

#include "NodeCanvas.h"
#include "NodePaint.h"
#include "soundlinks/rules/NodeRules.h"

#include "editor/MenuBuilder.h"
#include "editor/Theme.h"
#include "sound/AudioLinks.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace orvane::nodes {

namespace {

void paintChevron(QPainter& p, QPointF centre, bool up, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double dy = up ? -1.5 : 1.5;
    p.drawPolyline(QPolygonF{{centre.x() - 3, centre.y() - dy}, {centre.x(), centre.y() + dy},
                             {centre.x() + 3, centre.y() - dy}});
    p.restore();
}

} // namespace

TargetCard::TargetCard(NodeCanvas& canvas, const Target& target, QWidget* parent)
    : NodeCard(canvas, target.key, kTargetCardWidth, parent), target_(target) {}

void TargetCard::setTarget(const Target& target) {
    target_ = target;
    update();
}

QRectF TargetCard::localRect(const Rect& nodes) const {
    const QPointF tl = toLocal({nodes.x, nodes.y});
    return {tl.x(), tl.y(), nodes.width, nodes.height};
}

std::optional<std::size_t> TargetCard::rowAt(QPointF local) const {
    for (std::size_t i = 0; i < target_.rows.size(); ++i)
        if (localRect(target_.rowRect(i)).contains(local)) return i;
    return std::nullopt;
}

QMenu* TargetCard::makeRowMenu(std::size_t row, QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (row >= target_.rows.size()) return menu;
    const LinkIndex links(project());
    MenuItems items;
    QPointer<ProjectModel> project(&this->project());
    for (const RowMenuItem& item : rowMenu(this->project(), links, target_.rows[row].target)) {
        if (!item.link) {
            items.push_back(MenuItem::noteText(item.title));
            continue;
        }
        items.push_back(MenuItem::button(item.title, [project, id = *item.link] {
            if (project) unlink(*project, id);
        }));
    }
    fillMenu(*menu, items);
    return menu;
}

void TargetCard::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // While playing only the wires' stretch at the card's edge is repainted: rows
    // outside it are not drawn at all.
    const QRectF exposed = e->rect();
    paintFrame(p, e->region(), toQColor(target_.color), target_.title);
    const LinkIndex& links = canvas().linkIndex();
    const QFont label = theme::font(theme::TextStyle::caption);
    const QFont amount = theme::monoDigits(theme::TextStyle::caption2);
    for (std::size_t i = 0; i < target_.rows.size(); ++i) {
        const QRectF row = localRect(target_.rowRect(i));
        if (!row.intersects(exposed)) continue;
        const RowState state = rowState(project(), links, target_.rows[i].target);
        if (state.highlighted) p.fillRect(row, theme::white(0.10));
        const QRectF text = row.adjusted(14, 0, -8, 0);
        p.setFont(label);
        p.setPen(state.linked ? theme::primaryText() : theme::secondaryText());
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, target_.rows[i].label);
        if (state.linked) {
            p.setFont(amount);
            p.setPen(theme::secondaryText());
            p.drawText(text, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, signedAmount(state.amount, locale()));
        }
    }
    if (target_.canExpand) {
        const ExpandControl control = expandControl(target_);
        const QRectF r = localRect(target_.expandRect());
        p.setFont(theme::font(theme::TextStyle::caption2));
        p.setPen(theme::secondaryText());
        const QRectF text = r.adjusted(14, 0, -8, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, control.title);
        const double w = p.fontMetrics().horizontalAdvance(control.title);
        paintChevron(p, {text.left() + w + 8, text.center().y()}, target_.isExpanded, theme::secondaryText());
    }
    for (std::size_t i = 0; i < target_.rows.size(); ++i) {
        const bool linked = links.isLinked(target_.rows[i].target);
        paintPort(p, toLocal(target_.rowPort(i)), linked, linked ? theme::accent() : theme::white(0.45));
    }
}

void TargetCard::mousePressEvent(QMouseEvent* e) {
    pressedRow_.reset();
    pressedExpand_ = false;
    if (e->button() == Qt::LeftButton && inFrame(e->position()) && !inHeader(e->position())) {
        pressedRow_ = rowAt(e->position());
        pressedExpand_ = target_.canExpand && localRect(target_.expandRect()).contains(e->position());
        e->accept();
        return;
    }
    NodeCard::mousePressEvent(e);
}

void TargetCard::mouseReleaseEvent(QMouseEvent* e) {
    if (pressedRow_ || pressedExpand_) {
        const auto row = pressedRow_;
        const bool expand = pressedExpand_;
        pressedRow_.reset();
        pressedExpand_ = false;
        if (row && rowAt(e->position()) == row) {
            const RowState state = rowState(project(), canvas().linkIndex(), target_.rows[*row].target);
            project().setSelectedLinkID(state.shownLink);
        } else if (expand && localRect(target_.expandRect()).contains(e->position())) {
            canvas().toggleExpanded(target_.key);
        }
        e->accept();
        return;
    }
    NodeCard::mouseReleaseEvent(e);
}

void TargetCard::contextMenuEvent(QContextMenuEvent* e) {
    const auto row = rowAt(e->pos());
    if (!row) {
        e->ignore();
        return;
    }
    QMenu* menu = makeRowMenu(*row, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

} // namespace orvane::nodes
