#pragma once
// The "Canvas & Look" tab of the side column: the canvas size (named sizes, pixel fields,
// swap, ratio), the background colour, and the screen look with its presets, every look
// row and the tint. Everything is bound straight to the project; the panel keeps no state
// of its own besides the two sections' stored open flags.

#include "model/ProjectModel.h"

#include <QScrollArea>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace orvane {

class CollapsibleSection;
class ColorWell;
class LookRow;
class MenuButton;
class NumberField;

class CanvasPanel : public QScrollArea {
    Q_OBJECT
public:
    CanvasPanel(ProjectModel& project, QWidget* parent = nullptr);
    ~CanvasPanel() override;

    // The look preset matching the project's look, or "Custom look".
    QString currentLookName() const;

    CollapsibleSection* canvasSection() const { return canvas_; }
    CollapsibleSection* lookSection() const { return lookSection_; }
    MenuButton* sizeMenuButton() const { return size_; }
    NumberField* widthField() const { return width_; }
    NumberField* heightField() const { return height_; }
    QToolButton* swapButton() const { return swap_; }
    QLabel* ratioLabel() const { return ratio_; }
    ColorWell* backgroundWell() const { return background_; }
    QCheckBox* effectsToggle() const { return effects_; }
    MenuButton* lookMenuButton() const { return lookMenu_; }
    QWidget* lookRowsGroup() const { return lookRows_; }
    QWidget* tintRow() const { return tintRow_; }
    QComboBox* tintPicker() const { return tint_; }
    // The look row with this label ("Glow", "Fades to", "Tint", ...); null when none.
    LookRow* lookRow(const QString& label) const;

    void refresh();

protected:
    // Tab walks the window's controls (WindowTabbing), also when the panel is a window.
    bool focusNextPrevChild(bool next) override;

private:
    void buildCanvasSection(QLayout* page);
    void buildLookSection(QLayout* page);
    LookRow* addLookRow(QLayout* to, QWidget* parent, const QString& label, std::optional<LookParam> lp,
                        double ScreenLook::*field, Range range, double step, const QString& unit, bool percent);

    ProjectModel& project_;
    CollapsibleSection* canvas_ = nullptr;
    CollapsibleSection* lookSection_ = nullptr;
    MenuButton* size_ = nullptr;
    NumberField* width_ = nullptr;
    NumberField* height_ = nullptr;
    QToolButton* swap_ = nullptr;
    QLabel* ratio_ = nullptr;
    ColorWell* background_ = nullptr;
    QCheckBox* effects_ = nullptr;
    MenuButton* lookMenu_ = nullptr;
    QWidget* lookRows_ = nullptr;
    QWidget* tintRow_ = nullptr;
    QComboBox* tint_ = nullptr;
    LookRow* tintAmount_ = nullptr;
    LookRow* fadesTo_ = nullptr;
    std::vector<LookRow*> rows_;
};

} // namespace orvane
