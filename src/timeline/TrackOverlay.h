#pragma once
// The lines over the whole track content: one per marker in the marker colour and the
// playhead line. They take no clicks: the rows under them receive the pointer. A moving
// playhead repaints only the strips it leaves and enters.

#include <QWidget>

namespace orvane {

class ProjectModel;

class TrackOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TrackOverlay(ProjectModel& project, QWidget* parent = nullptr);
    void setPps(double pps);
    double pps() const { return pps_; }
    // Where time 0 lies across the widget (as for the rows under it).
    void setZeroX(double x);

    // The strip the playhead line covers at time t.
    QRectF playheadStrip(double t) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ProjectModel& project_;
    double pps_ = 100;
    double zeroX_ = 0;
    double shownTime_ = 0;   // where the last requested repaint put the playhead
};

} // namespace orvane
