/*
 * Stacks the transport bar over a single editor and swaps that editor when the project's panel
 * mode changes. The constructor builds the fixed parts, then calls showMode for the first editor;
 * later calls come from the watch. The factories are kept for the panel's whole life, as each
 * switch calls one again.
 */
#include "TimelinePanel.h"

#include "TimelineView.h"
#include "TransportBar.h"

#include "editor/Theme.h"
#include "editor/Watch.h"

#include <QFrame>
#include <QVBoxLayout>

namespace orvane {

TimelinePanel::TimelinePanel(ProjectModel& project, AddAudioCommand addAudio, BottomEditors editors, QWidget* parent)
    : QWidget(parent), project_(project), editors_(std::move(editors)) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::windowBackground());
    setPalette(pal);
    setAutoFillBackground(true);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    bar_ = new TransportBar(project_, std::move(addAudio), this);
    column_->addWidget(bar_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column_->addWidget(divider);

    modeWatch_ = watch(this, project_, {ProjectModel::Field::panelMode}, [this] {
        // If the mode is already the one shown when this runs, the editor stays, and its view
        // state with it.
        if (project_.panelMode() != shown_) showMode();
    });
    shown_ = project_.panelMode();
    showMode();
}

TimelineView* TimelinePanel::timeline() const { return qobject_cast<TimelineView*>(editor_); }

void TimelinePanel::flush() { modeWatch_->flush(); }

void TimelinePanel::showMode() {
    shown_ = project_.panelMode();
    if (editor_) {
        column_->removeWidget(editor_);
        editor_->hide();
        // Later: the old editor may be handling the event that switched the mode.
        editor_->deleteLater();
        // Cleared because a mode without a factory assigns nothing below, and the fallback page is
        // made only when this is null.
        editor_ = nullptr;
    }
    switch (shown_) {
    case PanelMode::timeline: editor_ = new TimelineView(project_, this); break;
    case PanelMode::curves:
        if (editors_.curves) editor_ = editors_.curves(project_, this);
        break;
    case PanelMode::audio:
        if (editors_.nodes) editor_ = editors_.nodes(project_, this);
        break;
    }
    if (!editor_) editor_ = new QWidget(this);   // nothing to show for this mode yet
    // The stretch of 1 gives the editor all the height the bar and the divider leave.
    column_->addWidget(editor_, 1);
    editor_->show();
}

} // namespace orvane
