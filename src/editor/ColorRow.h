#pragma once
// The editing row of a layer colour: keyframe buttons, the label (always the pen wording)
// and a colour well with opacity. A picked colour goes through sRGB into setColor at the
// playhead. Like ParamRow, only an animated colour follows the playhead.

#include "model/ProjectModel.h"

#include <QUuid>
#include <QWidget>

class QLabel;

namespace orvane {

class ColorWell;
class KeyButtons;
class LayerWatch;

class ColorRow : public QWidget {
    Q_OBJECT
public:
    ColorRow(ProjectModel& project, const QUuid& layerId, Param p, QWidget* parent = nullptr);

    Param param() const { return p_; }
    ColorWell* well() const { return well_; }
    KeyButtons* keyButtons() const { return keys_; }
    QLabel* label() const { return label_; }
    void refresh();

private:
    ProjectModel& project_;
    QUuid layerId_;
    Param p_;
    KeyButtons* keys_;
    QLabel* label_;
    ColorWell* well_;
    LayerWatch* watch_ = nullptr;
};

} // namespace orvane
