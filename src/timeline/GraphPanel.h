#pragma once
// The curves editor, the bottom panel's "Curves" mode: the selected layer's animated
// parameters in a list on the left; on the right, in a column that scrolls sideways, the
// ruler and the curves canvas of one parameter at the timeline's scale, with the key bar
// floating over the column's top-right corner. With nothing to shape it explains how to
// start. It holds no state of its own: the layer, the parameter and the key bar follow
// the project's selection (by id, so undo and opening a file keep it bound).

#include "timeline/rules/CurvePanel.h"

#include <QWidget>

#include <optional>

class QScrollArea;

namespace orvane {

class GraphCanvas;
class GraphKeyBar;
class GraphParamList;
class ProjectModel;
class RulerView;

class GraphPanel : public QWidget {
    Q_OBJECT
public:
    GraphPanel(ProjectModel& project, QWidget* parent = nullptr);

    // The panel as the bottom panel's curves factory makes it.
    static QWidget* make(ProjectModel& project, QWidget* parent) { return new GraphPanel(project, parent); }

    // The parameter on the canvas; none in the empty state.
    std::optional<Param> shownParam() const { return shown_; }
    bool showsEmptyState() const;
    // The layout in effect.
    const curves::PanelGeometry& geometry() const { return geometry_; }

    GraphParamList* paramList() const { return list_; }
    QScrollArea* listScroll() const { return listScroll_; }
    QScrollArea* column() const { return column_; }
    RulerView* ruler() const { return ruler_; }
    GraphCanvas* canvas() const { return canvas_; }
    GraphKeyBar* keyBar() const { return keyBar_; }
    QWidget* emptyState() const { return empty_; }

    // As tall as the ruler, a plot with room for its value labels and whole keys, and the
    // scroll bar: the bottom panel is never made shorter.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void layOut();
    void placeKeyBar();

    ProjectModel& project_;
    std::optional<Param> shown_;
    curves::PanelGeometry geometry_;

    QWidget* empty_;
    QWidget* editor_;
    QScrollArea* listScroll_;
    GraphParamList* list_;
    QScrollArea* column_;
    QWidget* content_;
    RulerView* ruler_;
    GraphCanvas* canvas_;
    GraphKeyBar* keyBar_;
};

} // namespace orvane
