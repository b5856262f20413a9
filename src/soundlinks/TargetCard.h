#pragma once
// A target card: the values of one layer (or of the screen look) that a band can drive,
// one row each with its port on the card's left edge where wires end. A click on a row
// selects its link, its context menu removes links, and a layer card switches between
// its linked parameters and all of them.
//
// By keys the card is one stop: Up and Down walk its rows and its expand control, Return
// does what a click on the item does (a row selects its link, so the link bar shows it;
// the control shows all or only the linked parameters), and the Menu key opens a row's
// menu. The stop lies over the item the keys stand on, so the focus ring marks it.

#include "NodeCard.h"

#include "editor/rules/MenuItems.h"

#include <optional>

namespace orvane::nodes {

class TargetCard : public NodeCard {
    Q_OBJECT
public:
    TargetCard(NodeCanvas& canvas, const Target& target, QWidget* parent);

    void setTarget(const Target& target);
    const Target& target() const { return target_; }

    // The row under a point in widget coordinates, if any.
    std::optional<std::size_t> rowAt(QPointF local) const;
    // The menu a row's context menu shows, as a menu of `parent`'s (tests read it).
    class QMenu* makeRowMenu(std::size_t row, QWidget* parent);
    // What that menu holds.
    MenuItems rowMenuItems(std::size_t row);

    // The stop that takes the card's keys, and the item it stands on (row i, or the
    // expand control after the rows): the first until the keys or a click chose one.
    QWidget* keyStop() const;
    std::size_t keyItem() const { return item_.value_or(0); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    class KeyStop;

    QRectF localRect(const Rect& nodes) const;
    QRectF itemRect(std::size_t item) const;
    // Places the key stop over its item; `reveal` scrolls it into view while it has the
    // focus (the keys moved it), never on a relayout.
    void placeKeyStop(bool reveal = false);
    // Keys and the Menu key arriving at the stop; false for a key the card leaves alone.
    bool itemKey(const QKeyEvent& e);
    void activateItem();
    void openItemMenu();
    void keysFocused(Qt::FocusReason reason);

    Target target_;
    KeyStop* keyStop_ = nullptr;
    std::optional<std::size_t> item_;
    std::optional<std::size_t> pressedRow_;
    bool pressedExpand_ = false;
};

} // namespace orvane::nodes
