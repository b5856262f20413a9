#include "NodeCard.h"

#include "NodeCanvas.h"
#include "NodePaint.h"

#include "editor/WindowTabbing.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orvane::nodes {

NodeCard::NodeCard(NodeCanvas& canvas, QString key, double width, QWidget* parent)
    : QWidget(parent), canvas_(canvas), key_(std::move(key)), width_(width) {
    // Tab walks a card's controls together, cards in their reading order.
    markTabGroup(this);
    // A card dragged (or dragged from) is kept while the view scrolls it far away.
    followPresses(this);
}

ProjectModel& NodeCard::project() const { return canvas_.project(); }

void NodeCard::place(Point origin, double height) {
    origin_ = origin;
    height_ = height;
    // Origins are held to 0...100,000 by the layout, so these conversions stay exact.
    const QRect r(saturatingRound<int>(origin.x - kPortMargin), saturatingRound<int>(origin.y),
                  saturatingRound<int>(width_ + 2 * kPortMargin), saturatingRound<int>(height));
    if (geometry() != r) setGeometry(r);
}

QRectF NodeCard::frameRect() const { return {kPortMargin, 0, width_, height_}; }

QPointF NodeCard::toLocal(Point nodes) const { return {nodes.x - origin_.x + kPortMargin, nodes.y - origin_.y}; }

Point NodeCard::toNodes(QPointF local) const { return {local.x() - kPortMargin + origin_.x, local.y() + origin_.y}; }

void NodeCard::paintFrame(QPainter& p, const QRegion& exposed, const QColor& accent, const QString& title,
                          double trailing) {
    const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    // Keyed by what the title can show: comparing a name megabytes long at every paint
    // would cost more than the paint.
    const FrameKey key{accent.rgba(), boundedStart(title), width_ - 22 - 8 - trailing, height_, scale};
    const QRectF frame = frameRect();
    if (key != frameKey_ || frameImage_.isNull()) {
        frameKey_ = key;
        frameImage_ = QImage(QSize(saturatingRound<int>(std::ceil(frame.width() * scale)),
                                   saturatingRound<int>(std::ceil(frame.height() * scale))),
                             QImage::Format_ARGB32_Premultiplied);
        frameImage_.fill(Qt::transparent);
        QPainter ip(&frameImage_);
        ip.scale(scale, scale);
        paintCardFrame(ip, QRectF(0, 0, frame.width(), frame.height()), accent, title, key.titleWidth);
    }
    drawImageByRects(p, exposed, frame.topLeft().toPoint(), frameImage_, scale);
}

bool NodeCard::inHeader(QPointF local) const {
    const QRectF f = frameRect();
    return QRectF(f.left(), f.top(), f.width(), kHeaderHeight).contains(local);
}

bool NodeCard::inFrame(QPointF local) const { return frameRect().contains(local); }

void NodeCard::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && inHeader(e->position())) {
        header_.press(fromQt(e->position()), fromQt(e->globalPosition()), 2);
        dragStartOrigin_ = origin_;
        e->accept();
        return;
    }
    // Beside the card (the port margins): the canvas below takes it.
    if (!inFrame(e->position())) {
        e->ignore();
        return;
    }
    e->accept();
}

void NodeCard::mouseMoveEvent(QMouseEvent* e) {
    if (!header_.pressed) {
        e->ignore();
        return;
    }
    if (header_.move(fromQt(e->globalPosition()))) {
        const Point to = canvas_.cardDrag().move(key_, dragStartOrigin_, header_.translation(fromQt(e->globalPosition())));
        project().setNodePosition(key_, to);
    }
    e->accept();
}

void NodeCard::mouseReleaseEvent(QMouseEvent* e) {
    if (!header_.pressed) {
        e->ignore();
        return;
    }
    canvas_.cardDrag().end(key_);
    header_.release();
    e->accept();
}

} // namespace orvane::nodes
