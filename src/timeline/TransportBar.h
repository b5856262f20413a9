#pragma once
// The row of controls on top of the bottom panel: the panel mode, back to the start,
// play / pause, loop, the playhead time and the timeline length, the frame number, the
// frame rate with its presets, the markers, the zoom and, while there is no sound,
// "Add Audio…". Every control writes straight into the project; the bar keeps nothing.

#include "AddAudio.h"

#include <QWidget>

class QLabel;
class QMenu;
class QToolButton;

namespace orvane {

class DoubleSlider;
class NumberField;
class ProjectModel;
class SegmentedControl;

class TransportBar : public QWidget {
    Q_OBJECT
public:
    TransportBar(ProjectModel& project, AddAudioCommand addAudio, QWidget* parent = nullptr);

    SegmentedControl* modePicker() const { return mode_; }
    QToolButton* backToStartButton() const { return start_; }
    QToolButton* playButton() const { return play_; }
    QToolButton* loopButton() const { return loop_; }
    NumberField* timeField() const { return time_; }
    NumberField* lengthField() const { return length_; }
    QLabel* frameLabel() const { return frame_; }
    NumberField* fpsField() const { return fps_; }
    QToolButton* fpsMenuButton() const { return fpsButton_; }
    QToolButton* addMarkerButton() const { return addMarker_; }
    QToolButton* removeMarkersButton() const { return removeMarkers_; }
    DoubleSlider* zoomSlider() const { return zoom_; }
    QToolButton* addAudioButton() const { return addAudio_; }

private:
    void refreshTime();
    void refreshState();

    ProjectModel& project_;
    AddAudioCommand addAudioCommand_;
    SegmentedControl* mode_;
    QToolButton* start_;
    QToolButton* play_;
    QToolButton* loop_;
    NumberField* time_;
    NumberField* length_;
    QLabel* frame_;
    NumberField* fps_;
    QToolButton* fpsButton_;
    QMenu* fpsMenu_;
    QToolButton* addMarker_;
    QToolButton* removeMarkers_;
    DoubleSlider* zoom_;
    QToolButton* addAudio_;
};

} // namespace orvane
