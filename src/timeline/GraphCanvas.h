#pragma once
// The curves canvas: plots one numeric parameter of one layer against time with its keys,
// the picked key's handles, a value grid, the marker lines and the playhead, and turns
// the pointer into key and handle edits. The rules live in CurveGeometry, CurveGesture and
// CurvePanel; this widget translates events into them and paints what they return.
//
// By keys the plot is a stop of the window's Tab order: Ctrl+Left and Ctrl+Right pick the
// previous or next key and move the playhead to it (the key bar then edits it); the
// Menu key opens the picked key's menu.

#include "timeline/rules/CurveGesture.h"
#include "model/ProjectModel.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QMenu;

namespace orvane {

class LayerWatch;

class GraphCanvas : public QWidget {
    Q_OBJECT
public:
    // A monotonic clock in seconds: the double-click rule measures with it.
    using Clock = std::function<double()>;

    GraphCanvas(ProjectModel& project, const QUuid& layerId, Param p, double pps, QWidget* parent = nullptr);

    // Shows another layer (by id) or parameter; a drag in progress is dropped.
    void setLayer(const QUuid& layerId);
    void setParam(Param p);
    void setPps(double pps);
    // Where time 0 lies and the band kept above the plotted range (CurvePlot's left and
    // top); 0 and 16 until set.
    void setPlotInsets(double left, double top);
    void setClock(Clock clock) { clock_ = std::move(clock); }

    const QUuid& layerId() const { return layerId_; }
    Param param() const { return param_; }
    double pps() const { return pps_; }
    // The layer shown, looked up by id; null when it is gone.
    LayerModel* layer() const;
    // The mapping in effect: the range frozen by a drag, else the fitted one.
    curves::CurvePlot plot() const;
    const curves::CurveGesture& gesture() const { return gesture_; }

    // Fills `menu` with the context menu of the picked key (its actions act when triggered).
    void fillContextMenu(QMenu& menu);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    curves::CurveFrame frame(const LayerModel& layer) const;
    void apply(const std::optional<curves::CurveEdit>& edit);
    void apply(const std::optional<curves::CurveEdit>& edit, Param p);
    void showContextMenu(const QPoint& at);
    void watchLayer();

    ProjectModel& project_;
    QUuid layerId_;
    Param param_;
    double pps_;
    double plotLeft_ = 0;
    double plotTop_ = curves::kPad;
    LayerWatch* layerWatch_ = nullptr;
    curves::CurveGesture gesture_;
    Clock clock_;
};

} // namespace orvane
