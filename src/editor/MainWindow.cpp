#include "MainWindow.h"

#include "CanvasColumn.h"
#include "ControlKeys.h"
#include "LayersPanel.h"
#include "ExportCommands.h"
#include "Icons.h"
#include "editor/rules/MainWindowRules.h"
#include "MenuBuilder.h"
#include "SafeOpen.h"
#include "OpeningNotice.h"
#include "SessionNotice.h"
#include "Typing.h"
#include "Watch.h"
#include "WindowTabbing.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace orvane {

// The view the window's content lies in. It asks as its least size the content's, but no
// more than the room the screen gives: where the content needs more than the screen has,
// it scrolls, and the window still fits the screen.
class WindowView : public QScrollArea {
public:
    explicit WindowView(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        // Not a stop of the keyboard's walk through the window, and no background of its own.
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
    }
    void setRoom(QSize room) {
        if (room == room_) return;
        room_ = room;
        updateGeometry();
    }
    QSize minimumSizeHint() const override {
        const QSize least = widget() ? widget()->minimumSizeHint().expandedTo(widget()->minimumSize()) : QSize(0, 0);
        return least.boundedTo(room_);
    }

private:
    QSize room_{kLargestWidgetSide, kLargestWidgetSide};
};

MainWindow::MainWindow(ProjectModel& project, FilePanels& panels, const BottomPanelFactory& bottom, SidePanels side,
                       QWidget* parent)
    : QMainWindow(parent), project_(project), panels_(panels) {
    // Before any control is made: the keys and the focus rules reach every one of them.
    installControlKeys();
    // The notices above the content, taking room only while they show.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    sessionNotice_ = new SessionNotice(History::of(project_), central);
    openingNotice_ = new OpeningNotice(project_, central);
    content_ = new ContentView(project_, bottom, std::move(side), central);
    column->addWidget(sessionNotice_);
    column->addWidget(openingNotice_);
    column->addWidget(content_, 1);
    view_ = new WindowView(this);
    view_->setWidget(central);
    setCentralWidget(view_);
    // The bottom panel's editor changing its least size changes what the panels need.
    content_->installEventFilter(this);
    resize(kOpeningWindowWidth, kOpeningWindowHeight);

    auto* toolbar = new QToolBar(this);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    badge_ = new QToolButton(toolbar);
    badge_->setText(QStringLiteral("Update available"));
    badge_->setAutoRaise(true);
    badgeAction_ = toolbar->addWidget(badge_);
    badgeAction_->setVisible(false);
    connect(badge_, &QToolButton::clicked, this, [this] {
        if (updateURL_) openExternal(*updateURL_);
    });

    exportButton_ = new QToolButton(toolbar);
    exportButton_->setText(QStringLiteral("Export"));
    exportButton_->setIcon(icons::icon(QStringLiteral("square.and.arrow.up")));
    exportButton_->setToolTip(QStringLiteral("Save this frame as a picture, render a movie or export the lines as SVG"));
    exportButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportButton_->setPopupMode(QToolButton::InstantPopup);
    exportButton_->setAutoRaise(true);
    exportMenu_ = new QMenu(exportButton_);
    exportButton_->setMenu(exportMenu_);
    toolbar->addWidget(exportButton_);
    addToolBar(Qt::TopToolBarArea, toolbar);
    // The regions Tab walks one after the other, and F6 goes between.
    const QList<QWidget*> regions{toolbar, sessionNotice_, openingNotice_, content_->layersPanel(), content_->canvasColumn(),
                                  content_->sideColumn(), content_->bottomPanel()};
    for (QWidget* region : regions) markTabGroup(region);
    markNoTabGroup(view_);
    // The window keeps the focus itself until the user moves it: its activation would
    // otherwise hand it to the first control of Qt's own chain.
    setFocus(Qt::OtherFocusReason);
    connect(exportMenu_, &QMenu::aboutToShow, this, [this] { rebuildExportMenu(); });
    rebuildExportMenu();

    // A new or opened project starts every view of the content at its origin (the node
    // view's scroll, the timeline's, the lists'): where they were in the old one no longer
    // applies. Once the views have followed the project (a later turn).
    connect(&History::of(project_), &History::restarted, this, [this] {
        QTimer::singleShot(0, this, [this] { startViewsAtOrigin(); });
    });

    // What the desktop could not open is said in this window's alert.
    setOpenFailureReport(this, [this](const QString& message) { project_.setExportError(message, ErrorSubject::opening); });

    using F = ProjectModel::Field;
    watch(this, project_, {F::fileURL, F::dirty}, [this] { refreshTitle(); });
    // At once: the progress card, which shows and goes a turn later, gives the focus back
    // to the button only once it can take it again.
    watchNow(this, project_, {F::isExporting}, [this](F) { exportButton_->setEnabled(!project_.isExporting()); });
    watch(this, project_, {F::exportError}, [this] { refreshAlert(); });
    refreshTitle();
    exportButton_->setEnabled(!project_.isExporting());
    refreshAlert();
}

bool MainWindow::focusNextPrevChild(bool next) { return focusNextStop(this, next); }

void MainWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F6 && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        focusNextRegion(this, mods == Qt::NoModifier);
        return;
    }
    // Return reaches the window when the focused control has no use for it (a button or a
    // box presses itself, a list keeps it, a field being typed in commits and stops it
    // here, a field at rest lets it go on): while a path is drawn it ends drawing, as
    // "Done" does, wherever the focus is.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        project_.pathEditing() && !typedText(this)) {
        project_.setPathEditing(false);
        return;
    }
    // Escape reaches the window when the focused control has no use for it.
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (QWidget* card = content_->canvasColumn()->progressCard(); card && card->isVisible()) {
            content_->canvasColumn()->cancelButton()->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

QScrollArea* MainWindow::contentView() const { return view_; }

void MainWindow::startViewsAtOrigin() {
    for (QAbstractScrollArea* area : content_->findChildren<QAbstractScrollArea*>()) {
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            bar->setValue(bar->minimum());
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (opened_ || event->spontaneous()) return;
    opened_ = true;
    fitToScreen(true);
    // Moved to another screen, the least sizes follow its room.
    if (QWindow* window = windowHandle())
        connect(window, &QWindow::screenChanged, this, [this] { fitToScreen(false); });
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    // A window manager's frame is known only once the window is mapped in it: the window
    // opened with none fits itself again, frame and all, as soon as it has one.
    const QEvent::Type type = event->type();
    if (opened_ && !framed_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose))
        fitToFrame();
    return handled;
}

void MainWindow::fitToFrame() {
    QWindow* window = windowHandle();
    if (!window || testAttribute(Qt::WA_DontShowOnScreen) || window->frameMargins().isNull()) return;
    framed_ = true;
    fitToScreen(true);
    // The frame, title bar included, inside the screen's available area.
    if (QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (!room.contains(frame)) {
            const QPoint at(std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())),
                            std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
            move(at);
        }
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest && opened_) fitToScreen(false);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fitToScreen(bool opening) {
    // A window that is drawn but never shown on a screen (the window snapshot) has no
    // screen to fit.
    QScreen* screen = testAttribute(Qt::WA_DontShowOnScreen) ? nullptr : this->screen();
    QSize room;
    if (screen) {
        const QWindow* window = windowHandle();
        const QMargins frame = window ? window->frameMargins() : QMargins();
        room = windowRoom(screen->availableGeometry().size(), frame,
                          window ? window->devicePixelRatio() : screen->devicePixelRatio());
    }
    // What the window puts around its content: the toolbar and the menu bar.
    layout()->activate();
    const QSize chrome = (size() - view_->size()).expandedTo(QSize(0, 0));
    const WindowFit fit = fitWindow(size(), chrome, room, content_->panelsLeast());
    content_->setMinimumSize(fit.contentLeast);
    view_->setRoom(fit.contentRoom);
    layout()->activate();
    if (opening && fit.size != size()) resize(fit.size.expandedTo(minimumSize()));
}

void MainWindow::setUpdateURL(const std::optional<QUrl>& url) {
    updateURL_ = url;
    badgeAction_->setVisible(url.has_value());
    badge_->setToolTip(QStringLiteral("A newer Orvane is on ") + siteName_);
}

void MainWindow::rebuildExportMenu() {
    ExportMenuCommands commands;
    commands.saveFrame = [this] { saveSnapshot(project_, panels_); };
    commands.renderMovie = [this] { exportVideo(project_, panels_); };
    commands.exportLines = [this] { exportSVG(project_, panels_); };
    fillMenu(*exportMenu_, exportMenuItems(project_, commands));
}

void MainWindow::refreshTitle() {
    setWindowTitle(orvane::windowTitle(boundedText(displayName(project_)), project_.dirty()));
}

void MainWindow::refreshAlert() {
    const auto& error = project_.exportError();
    if (!error) {
        if (alert_) alert_->close();
        return;
    }
    if (!alert_) {
        alert_ = new QMessageBox(this);
        alert_->setAttribute(Qt::WA_DeleteOnClose);
        alert_->setTextFormat(Qt::PlainText);
        alert_->setStandardButtons(QMessageBox::Ok);
        alert_->setWindowModality(Qt::WindowModal);
        // OK, Escape or closing the box all clear the error.
        connect(alert_, &QMessageBox::finished, this, [this] { project_.setExportError(std::nullopt); });
    }
    alert_->setWindowTitle(alertTitle(project_.exportErrorSubject()));
    // Whatever put the text there, a label never lays out more than a bounded message.
    alert_->setText(boundedText(*error, kMessageTextMax));
    alert_->open();
}

} // namespace orvane
