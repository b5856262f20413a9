#pragma once
// The sound row of the track column: the sound's waveform at its offset (only the exposed
// point columns), a click that seeks, a drag of more than 3 points sideways that moves
// the sound's start, and the sound's menu. For a sound the project names but cannot play,
// the reason, on one line from the row's start, and a menu that removes it.

#include "timeline/rules/SoundRow.h"
#include "TrackRow.h"

class QLabel;
class QPainter;

namespace orvane {

class ProjectModel;

class SoundRowView : public TrackRow {
    Q_OBJECT
public:
    explicit SoundRowView(ProjectModel& project, QWidget* parent = nullptr);

    // The sound's menu (empty without a sound).
    MenuItems menuAt(QPointF pos) override;
    // The waveform's width: the project's duration at the row's scale.
    double waveWidth() const;
    // Why the sound cannot be played, shown while it cannot.
    QLabel* problemLabel() const { return problem_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    QString tipAt(QPointF pos) const override;

private:
    void refreshProblem();

    QLabel* problem_;
    SoundRowGesture gesture_;
    bool pressed_ = false;
    double pressGlobalX_ = 0;
};

// Paints a waveform shape in the sound's colour.
void paintWaveform(QPainter& p, const WaveformShape& shape);

} // namespace orvane
