#pragma once
// The sound's row in the label column: a waveform mark, the file's name (cut in the
// middle), "starts at …" when the sound does not start at 0, and a button that removes
// the sound. Its menu is the sound's menu. A sound the project cannot play shows the same,
// its name telling why when pointed at.

#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace orvane {

class ProjectModel;

class SoundLabelView : public QWidget {
    Q_OBJECT
public:
    explicit SoundLabelView(ProjectModel& project, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    QToolButton* removeButton() const { return remove_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* startLabel() const { return start_; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refresh();
    // Shows the start line whole in the room its label has now.
    void fitStart();

    ProjectModel& project_;
    QLabel* mark_;
    QLabel* name_;
    QLabel* start_;
    QToolButton* remove_;
    QString fullName_;
    QStringList startTexts_;
};

} // namespace orvane
