/*
 * Paints the widget's whole rectangle as one borderless rounded shape and accepts mouse presses
 * and releases, which stops them from propagating to the parent.
 */
#include "RoundedPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

void RoundedPanel::mousePressEvent(QMouseEvent* e) { e->accept(); }
void RoundedPanel::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

} // namespace orvane
