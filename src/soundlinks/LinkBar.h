#pragma once
// The bar that floats at the bottom of the node editor while a link is selected: the
// link's band and target (a long layer name cut with "…", the parameter kept whole), how
// far it moves its target (a slider over the target's reach either side of 0, and a
// number field that takes any value), Remove, and a close button.

#include "model/ProjectModel.h"

#include <QFrame>
#include <QUuid>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace orvane {
class DoubleSlider;
class NumberField;
} // namespace orvane

namespace orvane::nodes {

class LinkBar : public QFrame {
    Q_OBJECT
public:
    explicit LinkBar(ProjectModel& project, QWidget* parent = nullptr);

    // Shows the selected link, or hides the bar when no link of the project has the
    // selected id (the selection is left as it is).
    void refresh();
    const std::optional<QUuid>& link() const { return link_; }

    QLabel* bandLabel() const { return band_; }
    QLabel* targetLabel() const { return target_; }
    DoubleSlider* amountSlider() const { return slider_; }
    NumberField* amountField() const { return amount_; }
    QPushButton* removeButton() const { return remove_; }
    QToolButton* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ProjectModel& project_;
    std::optional<QUuid> link_;
    QLabel* band_;
    QLabel* target_;
    DoubleSlider* slider_;
    NumberField* amount_;
    QPushButton* remove_;
    QToolButton* close_;
};

} // namespace orvane::nodes
