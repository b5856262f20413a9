#pragma once
// The editor window: its content, the title (the project's name, " (edited)" while
// dirty), the toolbar with the update badge and the Export menu, the notices that the
// session cannot be written (SessionNotice) and which file is being opened
// (OpeningNotice), and the alert that shows whatever lands in
// the project's `exportError`, titled by what it is about ("Export", "Open", …). Tab walks
// the whole window by its regions (WindowTabbing.h); F6 goes from region to region; Escape
// cancels a running movie export as the progress card's "Cancel" does; Return that no
// focused control takes ends drawing a path, as the path editor's "Done" does.
// It fits the screen it is on (fitWindow): it opens no larger than the screen's available
// area, its frame and title bar included (a window manager's frame, known only once the
// window is mapped, makes it fit itself again), and its least size yields to a smaller
// screen, the content then scrolling where its panels need more room.

#include "ContentView.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <optional>

#include <QMessageBox>
class QAction;
class QMenu;
class QScrollArea;

class QToolButton;

namespace orvane {

class FilePanels;
class ProjectModel;
class OpeningNotice;
class SessionNotice;
class WindowView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ProjectModel& project, FilePanels& panels, const BottomPanelFactory& bottom, SidePanels side,
               QWidget* parent = nullptr);

    ContentView* content() const { return content_; }
    // The view the content lies in; it scrolls only on a screen too small for the content.
    QScrollArea* contentView() const;
    QToolButton* exportButton() const { return exportButton_; }
    QMenu* exportMenu() const { return exportMenu_; }
    QToolButton* updateBadge() const { return badge_; }
    QMessageBox* alert() const { return alert_; }
    // The strip that shows while the session file cannot be written.
    SessionNotice* sessionNotice() const { return sessionNotice_; }
    // The strip that shows while a file being opened is read.
    OpeningNotice* openingNotice() const { return openingNotice_; }

    // Shows the update badge for a newer version's page, or hides it.
    void setUpdateURL(const std::optional<QUrl>& url);
    // The web site's name shown in the badge's help text.
    void setSiteName(const QString& name) { siteName_ = name; }

    // Builds the Export menu's items from the project now (it is also rebuilt each time
    // it opens).
    void rebuildExportMenu();

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTitle();
    // Every scroll area of the content back at its origin.
    void startViewsAtOrigin();
    void refreshAlert();
    // Fits the window to the screen it is on (see fitWindow): the least sizes always, the
    // window's own size only as it opens.
    void fitToScreen(bool opening);
    // Fits the window again, once, when a window manager's frame around it is first known.
    void fitToFrame();

    ProjectModel& project_;
    FilePanels& panels_;
    SessionNotice* sessionNotice_;
    OpeningNotice* openingNotice_;
    ContentView* content_;
    WindowView* view_;
    bool opened_ = false;
    bool framed_ = false;
    QToolButton* exportButton_;
    QMenu* exportMenu_;
    QToolButton* badge_;
    // The toolbar's place of the badge: hiding it hides the badge and its room.
    QAction* badgeAction_;
    QPointer<QMessageBox> alert_;
    std::optional<QUrl> updateURL_;
    QString siteName_;
};

} // namespace orvane
