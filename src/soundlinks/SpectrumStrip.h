#pragma once
// The spectrum of the sound at the playhead, as 64 bars on a logarithmic frequency
// scale. On a band card it also shows the band's range and sets it when dragged across;
// on the sound card (no band) it only shows.

#include "model/ProjectModel.h"

#include <QColor>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace orvane::nodes {

class SpectrumStrip : public QWidget {
    Q_OBJECT
public:
    SpectrumStrip(ProjectModel& project, std::optional<QUuid> band, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ProjectModel& project_;
    std::optional<QUuid> band_;
    QColor color_;
    std::optional<QPointF> press_;
    bool dragging_ = false;
};

} // namespace orvane::nodes
