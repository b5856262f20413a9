/*
 * Keeps the strip's text in step with the project's ProjectOpening: read once at construction and
 * again on each openingChanged, with an empty text hiding the strip while nothing is being opened.
 */
#include "OpeningNotice.h"

#include "Theme.h"
#include "editor/rules/MainWindowRules.h"

#include "document/ProjectOpening.h"

namespace orvane {

OpeningNotice::OpeningNotice(ProjectModel& project, QWidget* parent)
    : NoticeStrip(theme::menuGround(), parent), opening_(ProjectOpening::of(project)) {
    setObjectName(QStringLiteral("openingNotice"));
    connect(&opening_, &ProjectOpening::openingChanged, this, &OpeningNotice::refresh);
    refresh();
}

void OpeningNotice::refresh() { say(opening_.opening() ? openingNoticeText(*opening_.opening()) : QString()); }

} // namespace orvane
