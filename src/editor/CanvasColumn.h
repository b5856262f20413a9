#pragma once
// The centre column: an opaque dark fill, the live canvas fitted to the canvas's aspect
// ratio and inset 8, and, while a movie export runs, the progress card over it.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvane {

class ProjectModel;
class StudioCanvas;

class CanvasColumn : public QWidget {
    Q_OBJECT
public:
    explicit CanvasColumn(ProjectModel& project, QWidget* parent = nullptr);
    StudioCanvas* canvas() const { return canvas_; }
    QWidget* progressCard() const { return card_; }
    QLabel* progressLabel() const { return label_; }
    QProgressBar* progressBar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    void refreshProgress();

    ProjectModel& project_;
    StudioCanvas* canvas_;
    QWidget* card_;
    QProgressBar* bar_;
    QLabel* label_;
    QPushButton* cancel_;
};

} // namespace orvane
