#pragma once
// A layer's row in the track column: the key ticks of all its parameters, its "draw" bar
// and, while it dissolves, its "off" bar. A drag on a bar's body moves the span, a drag
// on an end changes that end (snapping to the playhead, markers and frames); a click on
// the row selects the layer. The layer is followed by id.

#include "ClipBars.h"
#include "DragThreshold.h"

#include <QUuid>
#include <QWidget>

#include <optional>

namespace orvane {

class LayerModel;
class LayerWatch;
class ProjectModel;

class LayerTrackView : public QWidget {
    Q_OBJECT
public:
    LayerTrackView(ProjectModel& project, const QUuid& layer, QWidget* parent = nullptr);

    void setPps(double pps);
    double pps() const { return pps_; }
    const QUuid& layerId() const { return layerId_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    LayerModel* layer() const;
    void apply(LayerModel& layer, double dx);

    ProjectModel& project_;
    QUuid layerId_;
    LayerWatch* watch_;
    double pps_ = 100;
    DragThreshold drag_{drag::kClipBar};
    std::optional<ClipHit> grabbed_;   // the bar and part the press landed on
    std::optional<Span> origin_;       // the span when the drag began
    bool backgroundPress_ = false;
};

// Paints one clip bar (fill, inner border, title, end grips) in the bar's rectangle.
void paintClipBar(class QPainter& p, const Rect& bar, const QColor& color, const QString& title);

} // namespace orvane
