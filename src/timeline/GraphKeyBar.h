#pragma once
// The small bar floating over the curves canvas that edits the picked key by number: its
// time (put on the frame grid) and value, the five eases, the custom-curve mark and
// delete. It shows only while the picked key is a key of the shown layer and parameter;
// its contents come from curves::keyBar, its edits go through curves::applyCurveEdit.

#include "timeline/rules/CurvePanel.h"

#include <QUuid>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QToolButton;

namespace orvane {

class NumberField;
class ProjectModel;

class GraphKeyBar : public QWidget {
    Q_OBJECT
public:
    explicit GraphKeyBar(ProjectModel& project, QWidget* parent = nullptr);

    // Follows the picked key of `layerId`'s parameter `p`: shows it, or hides the bar.
    void showKeyOf(const QUuid& layerId, Param p);
    // The key shown (none while hidden).
    const std::optional<curves::KeyBarContent>& content() const { return content_; }

    NumberField* timeField() const { return time_; }
    NumberField* valueField() const { return value_; }
    QToolButton* easeButton(std::size_t i) const { return eases_.at(i); }
    QLabel* customMark() const { return custom_; }
    QToolButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // The key typed for, looked up now; none when it is gone.
    const Keyframe* liveKey() const;
    void apply(const curves::CurveEdit& edit);
    void commitTime(double t);
    void commitValue(double v);

    ProjectModel& project_;
    QUuid layerId_;
    Param param_ = Param::posX;
    std::optional<curves::KeyBarContent> content_;
    // The key the text in a field was typed for: a pick that changes while typing does not
    // redirect the entry to another key.
    std::optional<QUuid> typingFor_;
    // What the icons show now, so a refresh during a drag repaints none of them.
    std::optional<std::array<bool, 6>> lit_;

    NumberField* time_;
    NumberField* value_;
    std::array<QToolButton*, 5> eases_{};
    QLabel* custom_;
    QToolButton* delete_;
};

} // namespace orvane
