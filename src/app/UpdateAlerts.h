#pragma once
// How "Check for Updates…" talks to the user, behind an interface: the windowed program
// shows plain-text message boxes and opens pages in the browser; tests record the alerts
// and answer from a script.

#include "UpdateFeed.h"

#include <QUrl>

#include <deque>
#include <vector>

class QMessageBox;
class QWidget;

namespace orvane {

// The title of every alert of "Check for Updates…": the command it answers.
QString updateAlertTitle();

class UpdateAlerts {
public:
    virtual ~UpdateAlerts();
    // Shows `alert` modally; the index of the button chosen (0 is the default button).
    virtual int present(const UpdateAlert& alert) = 0;
    // Opens the page of a newer version.
    virtual void openPage(const QUrl& url) = 0;
};

// Message boxes (application-modal) and the desktop's browser, https only.
class MessageBoxUpdateAlerts : public UpdateAlerts {
public:
    int present(const UpdateAlert& alert) override;
    void openPage(const QUrl& url) override;

    // The box itself, not yet shown: titled "Check for Updates", every text plain, the
    // buttons in order with the first as default, wide enough for its title.
    static QMessageBox* makeBox(const UpdateAlert& alert, QWidget* parent = nullptr);
};

// Records every alert and answers with the next scripted button index (0 when the
// script is empty); records the pages it was asked to open.
class ScriptedUpdateAlerts : public UpdateAlerts {
public:
    std::deque<int> answers;
    std::vector<UpdateAlert> shown;
    std::vector<QUrl> opened;

    int present(const UpdateAlert& alert) override;
    void openPage(const QUrl& url) override;
};

} // namespace orvane
