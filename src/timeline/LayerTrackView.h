#pragma once
// A layer's row in the track column: the key ticks of all its parameters, its "draw" bar
// and, while it dissolves, its "off" bar. A drag on a bar's body moves the span, a drag
// on an end changes that end (snapping to the playhead, markers and frames); a click on
// the row selects the layer. The layer is followed by id.

#include "timeline/rules/ClipBars.h"
#include "timeline/rules/DragThreshold.h"
#include "TrackRow.h"

#include <QUuid>

#include <optional>

namespace orvane {

class LayerModel;
class LayerWatch;
class ProjectModel;

class LayerTrackView : public TrackRow {
    Q_OBJECT
public:
    LayerTrackView(ProjectModel& project, const QUuid& layer, QWidget* parent = nullptr);

    const QUuid& layerId() const { return layerId_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    QString tipAt(QPointF pos) const override;

private:
    LayerModel* layer() const;
    void apply(LayerModel& layer, double dx);

    QUuid layerId_;
    LayerWatch* watch_;
    DragThreshold drag_{drag::kClipBar};
    std::optional<ClipHit> grabbed_;   // the bar and part the press landed on
    std::optional<Span> origin_;       // the span when the drag began
    bool backgroundPress_ = false;
};

// Paints one clip bar (fill, inner border, title, end grips) in the bar's rectangle.
void paintClipBar(class QPainter& p, const Rect& bar, const QColor& color, const QString& title);

} // namespace orvane
