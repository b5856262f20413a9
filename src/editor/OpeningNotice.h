#pragma once
// The strip at the top of the main window that says which file the window is opening
// while the file is read in the background (ProjectOpening): "Opening “NAME”…". The
// window answers meanwhile; the strip goes once the file is the project, or failed, or
// was given up. Hidden otherwise, it takes no room.

#include "NoticeStrip.h"

namespace orvane {

class ProjectModel;
class ProjectOpening;

class OpeningNotice : public NoticeStrip {
    Q_OBJECT
public:
    explicit OpeningNotice(ProjectModel& project, QWidget* parent = nullptr);

private:
    void refresh();

    ProjectOpening& opening_;
};

} // namespace orvane
