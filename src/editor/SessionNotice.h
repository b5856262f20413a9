#pragma once
// The strip at the top of the main window that says the session file cannot be written:
// while it cannot, the window's work would be gone after a crash. It shows the folder and
// the system's reason, stays while the failure lasts (the history keeps trying) and goes
// once a write succeeds. When a session file that was not this window's was moved aside to
// make way for its session, the strip names where it went, for the rest of the window's
// life. Hidden otherwise, it takes no room.

#include "NoticeStrip.h"

namespace orvane {

class History;

class SessionNotice : public NoticeStrip {
    Q_OBJECT
public:
    explicit SessionNotice(History& history, QWidget* parent = nullptr);

private:
    void refresh();

    History& history_;
};

} // namespace orvane
