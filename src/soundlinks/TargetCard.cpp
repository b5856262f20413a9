/*
 * Shows one target's rows and expand control, and turns clicks, keys and menus on them into
 * changes of the project's selected link, its links, or the card's expansion. The mouse path
 * remembers what was pressed and acts on release over the same item; the key path goes through a
 * transparent child widget, the key stop, which hands its events to the card. Both share item_,
 * the item the keys stand on, counted as the rows first and then the expand control. Geometry
 * comes from the target in the nodes space and is converted to widget coordinates here.
 */
#include "TargetCard.h"

#include "NodeCanvas.h"
#include "NodePaint.h"
#include "soundlinks/rules/NodeRules.h"

#include "editor/MenuBuilder.h"
#include "editor/Theme.h"
#include "editor/WindowTabbing.h"
#include "sound/AudioLinks.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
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
    // Widget y grows downward, so a negative dy lifts the middle point: pointing up, the ends lie
    // 1.5 below the centre and the tip 1.5 above it.
    const double dy = up ? -1.5 : 1.5;
    p.drawPolyline(QPolygonF{{centre.x() - 3, centre.y() - dy}, {centre.x(), centre.y() + dy},
                             {centre.x() + 3, centre.y() - dy}});
    p.restore();
}

} // namespace

// The card's one stop: reached by Tab, never by a click (a click acts on the card below,
// which the stop lets every pointer event through to). It paints nothing itself; the
// focus ring, its child, marks the item it lies over.
class TargetCard::KeyStop : public QWidget {
public:
    explicit KeyStop(TargetCard& card) : QWidget(&card), card_(card) {
        tabFocusOnly(this);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Keys the card does not use go on to QWidget, whose default ignores them so that a parent
        // can have them.
        if (card_.itemKey(*e)) {
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    // The Menu key (a right click goes to the card itself).
    void contextMenuEvent(QContextMenuEvent* e) override {
        card_.openItemMenu();
        e->accept();
    }
    void focusInEvent(QFocusEvent* e) override {
        card_.keysFocused(e->reason());
        QWidget::focusInEvent(e);
    }
    void paintEvent(QPaintEvent*) override {}

private:
    TargetCard& card_;
};

TargetCard::TargetCard(NodeCanvas& canvas, const Target& target, QWidget* parent)
    : NodeCard(canvas, target.key, kTargetCardWidth, parent), target_(target) {
    keyStop_ = new KeyStop(*this);
    placeKeyStop();
}

void TargetCard::setTarget(const Target& target) {
    // Must run before target_ is replaced, because it needs both the old and the new rows to carry
    // the item over. With no item chosen yet, the default stays the first one.
    if (item_) item_ = cardItemAfter(target_, *item_, target);
    target_ = target;
    placeKeyStop();
    update();
}

QWidget* TargetCard::keyStop() const { return keyStop_; }

QRectF TargetCard::itemRect(std::size_t item) const {
    // An index past the rows means the expand control; a card without one gives an empty
    // rectangle.
    if (item < target_.rows.size()) return localRect(target_.rowRect(item));
    return target_.canExpand ? localRect(target_.expandRect()) : QRectF();
}

void TargetCard::placeKeyStop(bool reveal) {
    const QRect r = itemRect(keyItem()).toAlignedRect();
    keyStop_->setGeometry(r);
    // A card with no row and no expand control has nothing for the keys to stand on, so its stop
    // is hidden and leaves the Tab order.
    keyStop_->setVisible(!r.isEmpty());
    if (!reveal || !keyStop_->hasFocus()) return;
    // The item the keys reach is scrolled into view, as Tab scrolls to a stop.
    scrollIntoView(keyStop_);
}

void TargetCard::keysFocused(Qt::FocusReason reason) {
    // Focus that arrives in other ways, such as the window becoming active again, keeps the item
    // where it was.
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) return;
    // Reached by Tab: on the row of the selected link when the card lists it.
    const LinkIndex& links = canvas().linkIndex();
    for (std::size_t i = 0; i < target_.rows.size(); ++i)
        if (rowState(project(), links, target_.rows[i].target).highlighted) {
            // The first highlighted row wins; when no row is highlighted, the item stays as it
            // was.
            item_ = i;
            break;
        }
    placeKeyStop(true);
}

bool TargetCard::itemKey(const QKeyEvent& e) {
    // Arrow and Enter keys on the number pad carry this modifier, so it is dropped before the test
    // that turns away keys with modifiers.
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier) return false;
    const std::size_t count = cardItemCount(target_);
    const std::size_t at = keyItem();
    switch (e.key()) {
    // Held at either end, so that the keys never scroll the view behind the card.
    case Qt::Key_Up:
        item_ = at > 0 ? at - 1 : at;
        placeKeyStop(true);
        return true;
    case Qt::Key_Down:
        // With 3 items, Down on item 2 stays at 2; with none, it stays at 0. The key still counts
        // as handled.
        item_ = at + 1 < count ? at + 1 : at;
        placeKeyStop(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateItem();
        return true;
    default:
        return false;
    }
}

void TargetCard::activateItem() {
    const std::size_t at = keyItem();
    // Fixes the item even when it was only the default, so that setTarget can carry it over when
    // the rows change.
    item_ = at;
    if (at < target_.rows.size()) {
        const RowState state = rowState(project(), canvas().linkIndex(), target_.rows[at].target);
        // The same selection a click on the row makes in mouseReleaseEvent; the two have to stay
        // alike.
        project().setSelectedLinkID(state.shownLink);
    } else if (target_.canExpand && at == target_.rows.size()) {
        canvas().toggleExpanded(target_.key);
        placeKeyStop(true); // the control moved with the rows
    }
}

void TargetCard::openItemMenu() {
    const std::size_t at = keyItem();
    // Only rows have a menu; on the expand control the Menu key does nothing.
    if (at >= target_.rows.size()) return;
    popUpMenu(this, rowMenuItems(at), mapToGlobal(itemRect(at).bottomLeft().toPoint()));
}

QRectF TargetCard::localRect(const Rect& nodes) const {
    // Only the corner is converted: the size carries over unchanged, one unit of the nodes space
    // to one of the widget.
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
    fillMenu(*menu, rowMenuItems(row));
    return menu;
}

MenuItems TargetCard::rowMenuItems(std::size_t row) {
    if (row >= target_.rows.size()) return {};
    // Built from the project's links at this moment, not taken from the canvas, so the menu names
    // the links as they are when it is made.
    const LinkIndex links(project());
    MenuItems items;
    // The menu's actions run later, perhaps after the project is gone; the guarded pointer is then
    // null and the action does nothing. The link's id is captured by value for the same reason.
    QPointer<ProjectModel> project(&this->project());
    for (const RowMenuItem& item : rowMenu(this->project(), links, target_.rows[row].target)) {
        // An entry without a link is only text, with nothing to remove.
        if (!item.link) {
            items.push_back(MenuItem::noteText(item.title));
            continue;
        }
        items.push_back(MenuItem::button(item.title, [project, id = *item.link] {
            if (project) unlink(*project, id);
        }));
    }
    return items;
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
        // Skips the state lookup as well as the drawing for rows the repaint does not touch.
        if (!row.intersects(exposed)) continue;
        const RowState state = rowState(project(), links, target_.rows[i].target);
        if (state.highlighted) p.fillRect(row, theme::white(0.10));
        // The port dot is centred on the row's left edge and reaches kPortRadius, 6, into it; text
        // starting at 14 stays clear of it.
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
        // Measured with the font set just above; the chevron's centre goes 8 past the end of the
        // title.
        const double w = p.fontMetrics().horizontalAdvance(control.title);
        paintChevron(p, {text.left() + w + 8, text.center().y()}, target_.isExpanded, theme::secondaryText());
    }
    // A separate pass over all rows, without the test against the exposed area: half of each dot
    // lies left of its row, so a repaint of just that margin would miss it in the loop above.
    for (std::size_t i = 0; i < target_.rows.size(); ++i) {
        const bool linked = links.isLinked(target_.rows[i].target);
        paintPort(p, toLocal(target_.rowPort(i)), linked, linked ? theme::accent() : theme::white(0.45));
    }
}

void TargetCard::mousePressEvent(QMouseEvent* e) {
    // Forgets whatever an earlier press left behind, so a release can only complete the latest
    // press.
    pressedRow_.reset();
    pressedExpand_ = false;
    // Presses on the header or outside the frame, and those of other buttons, are left to
    // NodeCard.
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
        // Copied and cleared before acting, so the press is already over when the project or the
        // canvas responds.
        const auto row = pressedRow_;
        const bool expand = pressedExpand_;
        pressedRow_.reset();
        pressedExpand_ = false;
        // Acts only when released on the row that was pressed; sliding off cancels the click. As
        // rowAt looks at the current rows, the index is valid even if they changed in between.
        if (row && rowAt(e->position()) == row) {
            // The keys go on from the row clicked.
            item_ = *row;
            placeKeyStop();
            const RowState state = rowState(project(), canvas().linkIndex(), target_.rows[*row].target);
            project().setSelectedLinkID(state.shownLink);
        } else if (expand && localRect(target_.expandRect()).contains(e->position())) {
            // The control's index before the toggle; once the card receives its new rows,
            // setTarget moves the item along and places the stop.
            item_ = target_.rows.size();
            canvas().toggleExpanded(target_.key);
        }
        e->accept();
        return;
    }
    NodeCard::mouseReleaseEvent(e);
}

void TargetCard::contextMenuEvent(QContextMenuEvent* e) {
    const auto row = rowAt(e->pos());
    // Away from the rows the event is ignored, which lets Qt offer it to the parent widget.
    if (!row) {
        e->ignore();
        return;
    }
    popUpMenu(this, rowMenuItems(*row), e->globalPos());
}

} // namespace orvane::nodes
