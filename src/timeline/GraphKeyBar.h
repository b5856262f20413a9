#pragma once
// The small bar floating over the curves canvas that edits the picked key by number: its
// time (put on the frame grid) and value, the five eases, the custom-curve mark, the
// handles of its segment ("Out" and "In", each its place in time and its height, as the
// plot's handles are dragged; not for the last key or a hold key) and delete. It shows
// only while the picked key is a key of the shown layer and parameter; its contents come
// from curves::keyBar, its edits go through curves::applyCurveEdit.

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
    // The handle fields: the outgoing handle's time and height, then the incoming one's.
    NumberField* handleField(std::size_t i) const { return handles_.at(i); }
    // What holds the handle fields and their words; hidden for a key without handles.
    QWidget* handleFields() const { return handleBox_; }
    QToolButton* deleteButton() const { return delete_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // The key typed for, looked up now; none when it is gone.
    const Keyframe* liveKey() const;
    // The handles of that key's segment; none when it has none.
    std::optional<std::array<double, 4>> liveHandles() const;
    void apply(const curves::CurveEdit& edit);
    void commitTime(double t);
    void commitValue(double v);
    void commitHandle(std::size_t i, double v);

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
    QWidget* handleBox_;
    std::array<NumberField*, 4> handles_{};
    QToolButton* delete_;
};

} // namespace orvane
