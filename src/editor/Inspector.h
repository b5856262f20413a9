#pragma once
// The "Layer" tab of the side column: every setting of one layer in nine collapsible
// sections. Parameters and colours are edited through ParamRow and ColorRow; the layer's
// other settings (name, mode, guide, shape, spin, decay, colour mode, switches, draw-on
// and dissolve times) directly here. Which sections and rows show follows the layer's
// mode, guide type, stamp shape, colour mode and dissolve switch at once.
//
// The inspector keeps the layer's id, never the object: undo, redo and open replace every
// layer object, and each action looks the layer up again (doing nothing when it is gone).

#include "model/ProjectModel.h"

#include <QScrollArea>
#include <QString>
#include <QUuid>

#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orvane {

class CollapsibleSection;
class ColorRow;
class FilePanels;
class LayerWatch;
class MenuButton;
class ParamRow;
class SegmentedControl;
class TimeRow;

class Inspector : public QScrollArea {
    Q_OBJECT
public:
    Inspector(ProjectModel& project, QUuid layerId, FilePanels& panels, QWidget* parent = nullptr);
    ~Inspector() override;

    const QUuid& layerId() const { return layerId_; }
    // The preset menu's title: "Pick a look…" until a preset or "Random" is chosen here.
    QString presetTitle() const;

    // Parts, for the window and for tests.
    CollapsibleSection* section(const QString& id) const;
    // The row of a parameter in a section ("pen", "stamp", "transform", ...); null when none.
    ParamRow* paramRow(const QString& sectionId, Param p) const;
    ColorRow* colorRow(Param p) const;
    QLineEdit* nameField() const { return name_; }
    MenuButton* presetButton() const { return preset_; }
    QPushButton* randomButton() const { return random_; }
    SegmentedControl* drawsPicker() const { return draws_; }
    TimeRow* drawStartRow() const { return drawStart_; }
    TimeRow* drawEndRow() const { return drawEnd_; }
    TimeRow* offStartRow() const { return offStart_; }
    TimeRow* offEndRow() const { return offEnd_; }
    QComboBox* easingPicker() const { return easing_; }
    QCheckBox* dissolveToggle() const { return dissolve_; }
    QComboBox* guideTypePicker() const { return guideType_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* drawButton() const { return drawPath_; }
    QCheckBox* closedToggle() const { return closed_; }
    QCheckBox* smoothToggle() const { return smooth_; }
    QLabel* pointCount() const { return points_; }
    SegmentedControl* shapePicker() const { return shape_; }
    SegmentedControl* spinPicker(LayerMode mode) const { return spin_[index(mode)]; }
    QCheckBox* followTangentToggle(LayerMode mode) const { return follow_[index(mode)]; }
    QComboBox* decayPicker() const { return decay_; }
    QComboBox* colorModePicker() const { return colorMode_; }
    QCheckBox* penHeadToggle() const { return penHead_; }
    QCheckBox* cometToggle() const { return comet_; }

    // Runs the SVG import: an open panel, then the file's longest outline as the guide.
    void importSVG();
    void refresh();

protected:
    // Tab walks the window's controls (WindowTabbing), also when the panel is a window.
    bool focusNextPrevChild(bool next) override;

private:
    static std::size_t index(LayerMode m) { return m == LayerMode::pen ? 0 : 1; }
    LayerModel* layer() const;
    CollapsibleSection* addSection(QLayout* page, const QString& title, const QString& id, bool open);
    ParamRow* addParamRow(CollapsibleSection* s, Param p);
    void buildLayerSection(QLayout* page);
    void buildTimingSection(QLayout* page);
    void buildGuideSection(QLayout* page);
    void buildOffsetSections(QLayout* page);
    void addSpinRows(CollapsibleSection* s, LayerMode m);
    void buildLineSections(QLayout* page);
    void applyPreset(const QString& name);

    ProjectModel& project_;
    QUuid layerId_;
    FilePanels& panels_;
    QString presetName_;
    LayerWatch* watch_ = nullptr;

    std::map<QString, CollapsibleSection*> sections_;
    std::vector<std::pair<QString, ParamRow*>> rows_;
    QLineEdit* name_ = nullptr;
    MenuButton* preset_ = nullptr;
    QPushButton* random_ = nullptr;
    SegmentedControl* draws_ = nullptr;
    TimeRow* drawStart_ = nullptr;
    TimeRow* drawEnd_ = nullptr;
    QComboBox* easing_ = nullptr;
    QCheckBox* dissolve_ = nullptr;
    TimeRow* offStart_ = nullptr;
    TimeRow* offEnd_ = nullptr;
    QComboBox* guideType_ = nullptr;
    ParamRow* guideSides_ = nullptr;
    QWidget* pathButtons_ = nullptr;
    QWidget* pathOptions_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* drawPath_ = nullptr;
    QCheckBox* closed_ = nullptr;
    QCheckBox* smooth_ = nullptr;
    QLabel* points_ = nullptr;
    SegmentedControl* shape_ = nullptr;
    ParamRow* stampSides_ = nullptr;
    SegmentedControl* spin_[2] = {nullptr, nullptr};
    QCheckBox* follow_[2] = {nullptr, nullptr};
    QComboBox* decay_ = nullptr;
    QComboBox* colorMode_ = nullptr;
    ColorRow* colorA_ = nullptr;
    ColorRow* colorB_ = nullptr;
    ParamRow* samples_ = nullptr;
    QCheckBox* penHead_ = nullptr;
    QCheckBox* comet_ = nullptr;
};

} // namespace orvane
