#pragma once
// The sound-links editor of the bottom panel: a toolbar (add a band from the ready-made
// ones, tidy the cards up, a hint, add a sound), the node canvas in a scroll area that
// scrolls both ways, and the link bar at its bottom while a link is selected, in a strip
// of its own under the view (the cards scroll above it, never under it). By Tab the bar
// comes right after the card of the parameter its link moves.

#include "NodeCanvas.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace orvane::nodes {

class LinkBar;
class NodeScroll;

class NodeEditor : public QWidget {
    Q_OBJECT
public:
    NodeEditor(ProjectModel& project, AddAudio addAudio, QWidget* parent = nullptr);

    NodeCanvas* canvas() const { return canvas_; }
    QScrollArea* scrollArea() const;
    LinkBar* linkBar() const { return linkBar_; }
    QToolButton* addBandButton() const { return addBand_; }
    QPushButton* tidyUpButton() const { return tidyUp_; }
    QPushButton* addAudioButton() const { return addAudio_; }
    QLabel* hint() const { return hint_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refreshToolbar();
    void placeLinkBar();
    // The link bar walked by Tab right after the card of its link's target.
    void followLinkCard();

    ProjectModel& project_;
    QToolButton* addBand_;
    QPushButton* tidyUp_;
    QLabel* hint_;
    QPushButton* addAudio_;
    NodeScroll* scroll_;
    NodeCanvas* canvas_;
    LinkBar* linkBar_;
};

} // namespace orvane::nodes
