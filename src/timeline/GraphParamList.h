#pragma once
// The curves editor's parameter list: the layer's name, one row per animated parameter
// (the shown one lit, colours dimmed and inert, a loop mark where the track repeats) and
// a footer with the editor's gestures. A click on a number row chooses it for the canvas;
// every row carries the shared keyframe menu and its own help tip. The rows come from
// curves::paramRows.
//
// By keys the list is one stop of the window's Tab order, its shown row: Up and Down
// choose the number row above or below (colour rows are passed over), and the focus goes
// with the choice; the Menu key opens the row's keyframe menu.

#include "timeline/rules/CurvePanel.h"

#include <QHash>
#include <QPixmap>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

namespace orvane {

class ProjectModel;

class GraphParamList : public QWidget {
    Q_OBJECT
public:
    explicit GraphParamList(ProjectModel& project, QWidget* parent = nullptr);

    // Lists the rows of `layer` with `shown` lit; repaints only what changed.
    void setRows(const LayerModel& layer, const std::optional<Param>& shown);

    const std::vector<curves::ParamRow>& rows() const { return rows_; }
    const QString& title() const { return title_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // A tinted symbol of the rows, made once.
    const QPixmap& mark(const QString& symbol, const QColor& tint, int size);

    // The row widget of each row, in order.
    const std::vector<QWidget*>& rowViews() const { return rowViews_; }
    // Up (-1) or Down (+1) from the shown row: chooses the number row that way for the
    // canvas and hands it the focus. False past either end.
    bool step(int direction);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    double footerHeight(double width) const;
    void fitHeight();
    void placeRows();

    ProjectModel& project_;
    QUuid layerId_;
    QString title_;
    std::vector<curves::ParamRow> rows_;
    std::vector<QWidget*> rowViews_;
    QHash<QString, QPixmap> marks_;
};

} // namespace orvane
