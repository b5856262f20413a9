#pragma once
// A target card: the values of one layer (or of the screen look) that a band can drive,
// one row each with its port on the card's left edge where wires end. A click on a row
// selects its link, its context menu removes links, and a layer card switches between
// its linked parameters and all of them.

#include "NodeCard.h"

namespace orvane::nodes {

class TargetCard : public NodeCard {
    Q_OBJECT
public:
    TargetCard(NodeCanvas& canvas, const Target& target, QWidget* parent);

    void setTarget(const Target& target);
    const Target& target() const { return target_; }

    // The row under a point in widget coordinates, if any.
    std::optional<std::size_t> rowAt(QPointF local) const;
    // The menu a row's context menu shows, built by the caller's exec (tests read it).
    class QMenu* makeRowMenu(std::size_t row, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QRectF localRect(const Rect& nodes) const;

    Target target_;
    std::optional<std::size_t> pressedRow_;
    bool pressedExpand_ = false;
};

} // namespace orvane::nodes
