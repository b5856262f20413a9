#pragma once
// The side column: a two-segment switch ("Layer", "Canvas & Look") bound to the "sideTab"
// user default, a divider, and the tab's content: the Canvas & Look panel, the inspector
// of the selected layer, or "No layer selected".

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVBoxLayout;

namespace orvane {

class ProjectModel;
class SegmentedControl;

// The panels the side column shows, made on demand (the inspector for one layer id).
struct SidePanels {
    std::function<QWidget*(ProjectModel&, const QUuid& layerId, QWidget* parent)> inspector;
    std::function<QWidget*(ProjectModel&, QWidget* parent)> canvasPanel;
};

class SideColumn : public QWidget {
    Q_OBJECT
public:
    SideColumn(ProjectModel& project, SidePanels panels, QWidget* parent = nullptr);

    QToolButton* layerTab() const;
    QToolButton* canvasTab() const;
    // The widget under the divider now.
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    QWidget* placeholder();

    ProjectModel& project_;
    SidePanels panels_;
    QVBoxLayout* column_;
    SegmentedControl* tabs_;
    QWidget* content_ = nullptr;
    enum class Shown { none, canvas, inspector, placeholder } shown_ = Shown::none;
    std::optional<QUuid> shownLayer_;
};

} // namespace orvane
