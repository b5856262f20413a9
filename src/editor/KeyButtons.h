#pragma once
// The keyframe buttons at the head of a parameter row: a stopwatch that switches the
// parameter's animation on and off, and a diamond that adds or removes the key at the
// playhead. The diamond keeps its place while hidden. Only while the parameter is animated
// do the buttons follow the playhead; the layer is looked up by id at every action.

#include "model/ProjectModel.h"

#include <QUuid>
#include <QWidget>

class QToolButton;

namespace orvane {

class LayerWatch;

class KeyButtons : public QWidget {
    Q_OBJECT
public:
    // Each button is 14 wide, 5 apart: 33 in all, the width of the rows' filler.
    static constexpr int kButtonWidth = 14;
    static constexpr int kSpacing = 5;
    static constexpr int kWidth = 2 * kButtonWidth + kSpacing;

    enum class State { off, animated, keyHere };

    KeyButtons(ProjectModel& project, const QUuid& layerId, Param p, QWidget* parent = nullptr);

    State state() const { return state_; }
    QToolButton* stopwatch() const { return stopwatch_; }
    QToolButton* diamond() const { return diamond_; }
    // How often the buttons re-read the model (tests check that unanimated ones stay put).
    int refreshes() const { return refreshes_; }
    void refresh();

private:
    ProjectModel& project_;
    QUuid layerId_;
    Param p_;
    QToolButton* stopwatch_;
    QToolButton* diamond_;
    LayerWatch* watch_ = nullptr;
    State state_ = State::off;
    int refreshes_ = 0;
};

} // namespace orvane
