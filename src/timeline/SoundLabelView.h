#pragma once
// The sound's row in the label column: a waveform mark, the file's name (cut in the
// middle), "starts at …" when the sound does not start at 0, and a button that removes
// the sound. Its menu is the sound's menu. A sound the project cannot play shows the same,
// its name telling why when pointed at.
//
// By keys the row is a stop of its own, over the mark and the texts (the Menu key there
// opens the sound's menu); the focus comes to it from "Add Audio…" once the sound is in,
// and goes back to "Add Audio…" when the remove button takes the sound away.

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
    // The row's stop, which stands for the sound.
    QWidget* rowStop() const { return rowStop_; }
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
    void placeRowStop();

    ProjectModel& project_;
    QLabel* mark_;
    QLabel* name_;
    QLabel* start_;
    QToolButton* remove_;
    QWidget* rowStop_;
    QString fullName_;
    QStringList startTexts_;
};

} // namespace orvane
