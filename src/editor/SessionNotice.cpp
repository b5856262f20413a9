#include "SessionNotice.h"

#include "editor/rules/MainWindowRules.h"

#include "document/History.h"

namespace orvane {

SessionNotice::SessionNotice(History& history, QWidget* parent)
    : NoticeStrip(QColor(122, 74, 18), parent), // a warm, dark amber: a warning, not an error
      history_(history) {
    setObjectName(QStringLiteral("sessionNotice"));
    connect(&history_, &History::sessionProblemChanged, this, &SessionNotice::refresh);
    refresh();
}

void SessionNotice::refresh() {
    const std::string& reason = history_.sessionError();
    // A problem of now first; else where another window's session file was kept.
    if (!reason.empty()) say(sessionNoticeText(QString::fromStdString(reason), history_.sessionFolder()));
    else say(history_.sessionNote());
}

} // namespace orvane
