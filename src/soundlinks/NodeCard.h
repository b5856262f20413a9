#pragma once
// The frame every card of the node editor shares: its place in the nodes space, the
// header with its dot and title, and the header drag that moves the card and stores
// its position in the project. The widget is wider than the card by the port margin on
// both sides, so that port dots on the card's edges are drawn and take presses; presses
// beside the card go on to the canvas below (and its wires).

#include "soundlinks/rules/NodeLayout.h"

#include "editor/rules/DragTracker.h"

#include <QImage>
#include <QString>
#include <QWidget>

namespace orvane {
class ProjectModel;
}

namespace orvane::nodes {

class NodeCanvas;

class NodeCard : public QWidget {
    Q_OBJECT
public:
    NodeCard(NodeCanvas& canvas, QString key, double width, QWidget* parent);

    const QString& key() const { return key_; }
    Point origin() const { return origin_; }
    // Places the card with its top-left corner at `origin` in the nodes space.
    void place(Point origin, double height);
    // The card's own rectangle in widget coordinates.
    QRectF frameRect() const;
    QPointF toLocal(Point nodes) const;
    Point toNodes(QPointF local) const;

protected:
    ProjectModel& project() const;
    NodeCanvas& canvas() const { return canvas_; }
    // Paints the frame over the exposed region; the title takes the header's width less
    // `trailing` points. The frame is drawn once into an image and copied while nothing
    // about it changes, so a played frame that exposes the card only copies it.
    void paintFrame(QPainter& p, const QRegion& exposed, const QColor& accent, const QString& title,
                    double trailing = 0);
    bool inHeader(QPointF local) const;
    bool inFrame(QPointF local) const;

    // The header drag; subclasses pass on the events they do not take.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    NodeCanvas& canvas_;
    QString key_;
    double width_;
    double height_ = 0;
    Point origin_;
    Point dragStartOrigin_;
    DragTracker header_;

    struct FrameKey {
        QRgb accent = 0;
        QString title;
        double titleWidth = 0, height = 0, scale = 0;
        bool operator==(const FrameKey&) const = default;
    };
    FrameKey frameKey_;
    QImage frameImage_;
};

} // namespace orvane::nodes
