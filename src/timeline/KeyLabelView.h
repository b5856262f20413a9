#pragma once
// A key row's label: a small diamond, the parameter's label for the layer's mode, and the
// loop-mode button that cycles what the track does after its last key. The row's menu
// (the shared key menu of the side panels) is handed in.

#include "model/Param.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QMenu;
class QToolButton;

namespace orvane {

class LayerWatch;
class ProjectModel;

class KeyLabelView : public QWidget {
    Q_OBJECT
public:
    KeyLabelView(ProjectModel& project, const QUuid& layer, Param p, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    using RowMenu = std::function<void(QMenu&)>;
    void setRowMenu(RowMenu m) { rowMenu_ = std::move(m); }

    QToolButton* loopButton() const { return loop_; }
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();

    ProjectModel& project_;
    QUuid layerId_;
    Param param_;
    LayerWatch* watch_;
    QToolButton* loop_;
    RowMenu rowMenu_;
};

} // namespace orvane
