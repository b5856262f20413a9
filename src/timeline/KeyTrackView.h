#pragma once
// One parameter's key row of the selected layer: a diamond per key (only those the
// exposed stretch needs are painted or hit-tested, so a track of 100,000 keys costs the
// row's width), a click that picks the key and seeks to it, a drag that moves it with
// snapping, and the diamond's menu. The row's own menu (off the diamonds) is handed in,
// as it belongs to the side panels' shared key menu.
//
// By keys: the row is a stop of the window's Tab order; Ctrl+Left and Ctrl+Right pick the
// previous or next key and move the playhead to it, as a click on its diamond does, and
// the Menu key opens the picked key's diamond menu (its easing among it), or the row's
// own menu while no key of the row is picked.

#include "timeline/rules/DragThreshold.h"
#include "TrackRow.h"

#include "model/Param.h"

#include <QUuid>

#include <functional>
#include <optional>

class QMenu;
class QPainter;

namespace orvane {

class LayerModel;
class LayerWatch;
class ProjectModel;
struct DiamondLook;

class KeyTrackView : public TrackRow {
    Q_OBJECT
public:
    KeyTrackView(ProjectModel& project, const QUuid& layer, Param p, QWidget* parent = nullptr);

    Param param() const { return param_; }

    // Fills the menu of the row off its diamonds (the shared key menu).
    using RowMenu = std::function<void(QMenu&)>;
    void setRowMenu(RowMenu m) { rowMenu_ = std::move(m); }

    // The diamond's menu at `pos` (empty off the diamonds).
    MenuItems menuAt(QPointF pos) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    QString tipAt(QPointF pos) const override;
    void fillOtherMenu(QMenu& menu) override;

private:
    LayerModel* layer() const;
    std::optional<QUuid> keyAt(QPointF pos) const;

    QUuid layerId_;
    Param param_;
    LayerWatch* watch_;
    RowMenu rowMenu_;
    DragThreshold drag_{drag::kDiamond};
    std::optional<QUuid> grabbed_;     // the key the press landed on, by id
    std::optional<double> origin_;     // its time when the drag began
};

// Paints one key diamond centred at (cx, cy).
void paintDiamond(QPainter& p, double cx, double cy, const DiamondLook& look);

// Paints a key row's diamonds for the exposed stretch x0...x1 (the row `height` high);
// returns how many were painted.
std::size_t paintKeyRow(QPainter& p, const ProjectModel& project, const LayerModel& layer, Param param, double pps,
                        double x0, double x1, double height);

} // namespace orvane
