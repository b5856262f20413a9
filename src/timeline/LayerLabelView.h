#pragma once
// A layer's row in the label column: a dot in its colour and its name (secondary when the
// layer is hidden), on a lighter ground when selected; a click selects the layer. The
// layer is followed by id.

#include <QUuid>
#include <QWidget>

namespace orvane {

class LayerModel;
class LayerWatch;
class ProjectModel;

class LayerLabelView : public QWidget {
    Q_OBJECT
public:
    LayerLabelView(ProjectModel& project, const QUuid& layer, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The name as shown (plain text, cut at its own end to the width; a cut name shows
    // whole in a tooltip).
    QString shownName() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ProjectModel& project_;
    QUuid layerId_;
    LayerWatch* watch_;
};

} // namespace orvane
