#include "ContentView.h"

#include "CanvasColumn.h"
#include "LayersPanel.h"
#include "editor/rules/MainWindowRules.h"
#include "Prefs.h"
#include "Theme.h"
#include "Watch.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <QMouseEvent>
#include <QSplitter>

#include <algorithm>

namespace orvane {

namespace {

const QString kHeightKey = QStringLiteral("timelineHeight");

int widgetHeight(double h) { return std::clamp(saturatingRound<int>(h), 0, QWIDGETSIZE_MAX); }

} // namespace

ContentView::ContentView(ProjectModel& project, const BottomPanelFactory& bottom, SidePanels side, QWidget* parent)
    : QWidget(parent), project_(project) {
    setMinimumSize(kLeastContentWidth, kLeastContentHeight); // the window may let it yield to a small screen
    // The stack is placed by hand (placeStack): the bottom panel is as tall as wanted
    // only while the columns keep their least height above it.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    splitter_->setMinimumHeight(kLeastColumnsHeight);
    layers_ = new LayersPanel(project_, splitter_);
    layers_->setMinimumWidth(160);
    layers_->setMaximumWidth(260);
    canvas_ = new CanvasColumn(project_, splitter_);
    side_ = new SideColumn(project_, std::move(side), splitter_);
    splitter_->addWidget(layers_);
    splitter_->addWidget(canvas_);
    splitter_->addWidget(side_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    splitter_->setSizes({190, 780, 350}); // the columns' ideal widths; the canvas takes the rest

    line_ = new QWidget(this);
    line_->setFixedHeight(1);
    line_->setAutoFillBackground(true);
    QPalette pal = line_->palette();
    pal.setColor(QPalette::Window, theme::grey(0.3));
    line_->setPalette(pal);

    bottom_ = bottom ? bottom(project_, this) : nullptr;
    if (!bottom_) bottom_ = new QWidget(this);

    // The grip lies over the line, 9 pt tall, and takes the pointer.
    grip_ = new QWidget(this);
    grip_->setCursor(Qt::SizeVerCursor);
    grip_->setAttribute(Qt::WA_NoSystemBackground);
    grip_->installEventFilter(this);
    line_->installEventFilter(this);
    grip_->raise();

    watchPref(this, kHeightKey, [this] { showPanelHeight(storedTimelineHeight()); });
    // Another editor may need more than the height the user set: what it shows is raised
    // to its least height, and the height set stays for the editors that need less.
    watch(this, project_, {ProjectModel::Field::panelMode}, [this] { requestPlace(); });
    // The stored height is used as stored; only a drag changes it.
    showPanelHeight(storedTimelineHeight());
}

void ContentView::showPanelHeight(double height) {
    wantedHeight_ = height;
    requestPlace();
}

void ContentView::requestPlace() {
    // Like a layout, on a later turn: a drag's next move is measured where the grip was.
    if (placePending_) return;
    placePending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        placePending_ = false;
        placeStack();
    }, Qt::QueuedConnection);
}

double ContentView::leastPanelHeight() const {
    // The panel's editor may need more than the least height of a drag (the curves and
    // sound-links editors do): its own least size says how much. A stored height below
    // 110 is shown as stored where the editor does not need more.
    return std::clamp(double(bottom_->minimumSizeHint().height()), 0.0, kMaxPanelHeight);
}

QSize ContentView::panelsLeast() const {
    return {std::max(splitter_->minimumSizeHint().width(), bottom_->minimumSizeHint().width()),
            kLeastColumnsHeight + 1 + widgetHeight(leastPanelHeight())};
}

bool ContentView::event(QEvent* event) {
    // The bottom panel's least size changed (its editor was switched).
    if (event->type() == QEvent::LayoutRequest) requestPlace();
    return QWidget::event(event);
}

void ContentView::placeStack() {
    const int w = width(), h = height();
    const int panel = widgetHeight(shownPanelHeight(wantedHeight_, h, leastPanelHeight()));
    const int columns = std::max(0, h - panel - 1);
    splitter_->setGeometry(0, 0, w, columns);
    line_->setGeometry(0, columns, w, 1);
    bottom_->setGeometry(0, columns + 1, w, panel);
    placeGrip();
}

void ContentView::placeGrip() {
    const int y = line_->geometry().center().y();
    grip_->setGeometry(0, y - 4, width(), 9);
}

void ContentView::resizeEvent(QResizeEvent*) { placeStack(); }

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeGrip();
        return false;
    }
    if (watched != grip_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        pressed_ = true;
        pressY_ = e->globalPosition().y();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!pressed_) return false;
        const double dy = e->globalPosition().y() - pressY_;
        if (!dragStartHeight_) {
            if (std::abs(dy) < 1) return true; // the drag starts after 1 pt
            // From what is shown: a stored height the window has no room for would
            // otherwise swallow the first part of the drag.
            dragStartHeight_ = shownPanelHeight(wantedHeight_, height(), leastPanelHeight());
        }
        Prefs::shared().setValue(kHeightKey, draggedPanelHeight(*dragStartHeight_, dy, height(), leastPanelHeight()));
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        dragStartHeight_.reset();
        return true;
    default:
        return false;
    }
}

} // namespace orvane
