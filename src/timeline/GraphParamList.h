#pragma once
// The curves editor's parameter list: the layer's name, one row per animated parameter
// (the shown one lit, colours dimmed and inert, a loop mark where the track repeats) and
// a footer with the editor's gestures. A click on a number row chooses it for the canvas;
// every row carries the shared keyframe menu. The rows come from curves::paramRows.

#include "CurvePanel.h"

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

    // Lists the rows of `layer` with `shown` lit; repaints only when something changed.
    void setRows(const LayerModel& layer, const std::optional<Param>& shown);

    const std::vector<curves::ParamRow>& rows() const { return rows_; }
    const QString& title() const { return title_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The row's tip and keyframe menu at a point (tests, and the events below).
    QString tipAt(QPointF pos) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    const curves::ParamRow* rowAt(QPointF pos) const;
    double footerHeight(double width) const;
    void fitHeight();
    const QPixmap& mark(const QString& symbol, const QColor& tint, int size);

    ProjectModel& project_;
    QUuid layerId_;
    QString title_;
    std::vector<curves::ParamRow> rows_;
    std::optional<Param> pressed_;
    QHash<QString, QPixmap> marks_; // the few tinted symbols the rows paint, made once
};

} // namespace orvane
