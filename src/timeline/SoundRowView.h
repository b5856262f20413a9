#pragma once
// The sound row of the track column: the sound's waveform at its offset (only the exposed
// point columns), a click that seeks, a drag of more than 3 points sideways that moves
// the sound's start, and the sound's menu.

#include "SoundRow.h"
#include "TimelineMenus.h"

#include <QWidget>

class QPainter;

namespace orvane {

class ProjectModel;

class SoundRowView : public QWidget {
    Q_OBJECT
public:
    explicit SoundRowView(ProjectModel& project, QWidget* parent = nullptr);

    void setPps(double pps);
    double pps() const { return pps_; }
    QSize sizeHint() const override;
    // The waveform's width: the project's duration at the row's scale.
    double waveWidth() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;

private:
    ProjectModel& project_;
    double pps_ = 100;
    SoundRowGesture gesture_;
    bool pressed_ = false;
    double pressGlobalX_ = 0;
};

// Paints a waveform shape in the sound's colour.
void paintWaveform(QPainter& p, const WaveformShape& shape);

} // namespace orvane
