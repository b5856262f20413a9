#include "NodeEditor.h"

#include "LinkBar.h"
#include "NodeCard.h"
#include "NodePaint.h"
#include "soundlinks/rules/NodeLayout.h"
#include "soundlinks/rules/NodeRules.h"

#include "editor/Icons.h"
#include "editor/MenuBuilder.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace orvane::nodes {

// The scroll area of the canvas, which gives the link bar a strip of its own under the
// view while the bar shows, so the bar never lies over the cards.
class NodeScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    void setBarRoom(int height) {
        if (viewportMargins().bottom() != height) setViewportMargins(0, 0, 0, height);
    }
};

NodeEditor::NodeEditor(ProjectModel& project, AddAudio addAudio, QWidget* parent)
    : QWidget(parent), project_(project) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QWidget(this);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(10);
    addBand_ = new QToolButton(toolbar);
    addBand_->setText(QStringLiteral("Add Band"));
    addBand_->setIcon(icons::icon(QStringLiteral("plus")));
    addBand_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addBand_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(addBand_);
    MenuItems bands;
    for (const PresetItem& item : addBandMenu())
        bands.push_back(MenuItem::button(item.title, [this, preset = item.preset] { addPresetBand(project_, preset); }));
    fillMenu(*menu, bands);
    addBand_->setMenu(menu);
    row->addWidget(addBand_);
    tidyUp_ = new QPushButton(QStringLiteral("Tidy Up"), toolbar);
    tidyUp_->setToolTip(QStringLiteral("Put every node back in its column"));
    connect(tidyUp_, &QPushButton::clicked, this, [this] { nodes::tidyUp(project_); });
    row->addWidget(tidyUp_);
    hint_ = textLabel(toolbar, QString(), theme::font(theme::TextStyle::caption), true);
    row->addWidget(hint_);
    row->addStretch(1);
    addAudio_ = new QPushButton(icons::icon(QStringLiteral("waveform")), QStringLiteral("Add Audio\u2026"), toolbar);
    connect(addAudio_, &QPushButton::clicked, this, [this, addAudio] {
        if (addAudio) addAudio(project_);
    });
    // Once the sound is in, the focus goes to what stands for it (the sound card's name).
    markFocusRole(addAudio_, focusRoles::sound);
    handFocusOnHide(addAudio_, focusRoles::sound);
    row->addWidget(addAudio_);
    column->addWidget(toolbar);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    scroll_ = new NodeScroll(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A click on the canvas or a card acts and leaves the focus where it was (on a card's
    // stop, the keys then go on from the row clicked).
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette back = scroll_->palette();
    back.setColor(QPalette::Window, theme::grey(0.075));
    scroll_->setPalette(back);
    scroll_->setAutoFillBackground(true); // under the link bar too
    scroll_->viewport()->setPalette(back);
    scroll_->viewport()->setAutoFillBackground(true);
    // Made in the view it lies in, so that it makes only the cards near what is shown.
    canvas_ = new NodeCanvas(project_, std::move(addAudio), scroll_->viewport());
    scroll_->setWidget(canvas_);
    column->addWidget(scroll_, 1);

    linkBar_ = new LinkBar(project_, this);
    // The bar lies at the canvas: a wheel its controls leave goes on to the canvas.
    linkBar_->installEventFilter(this);
    // The bar is placed under the view wherever the view goes.
    scroll_->viewport()->installEventFilter(this);
    // Never so short that the cards' tops leave the view above the bar's strip: the bottom
    // panel keeps this room.
    scroll_->setMinimumHeight(static_cast<int>(std::ceil(leastCanvasViewHeight(
        linkBar_->sizeHint().height(), scroll_->horizontalScrollBar()->sizeHint().height()))));
    connect(canvas_, &NodeCanvas::laidOut, this, [this] {
        linkBar_->refresh();
        placeLinkBar();
        followLinkCard();
    });
    using F = ProjectModel::Field;
    watch(this, project_, {F::selectedLinkID, F::links}, [this] {
        linkBar_->refresh(); // shown or hidden first: the strip under the view follows it
        placeLinkBar();
        followLinkCard();
    });
    watch(this, project_, {F::audio}, [this] { refreshToolbar(); });
    refreshToolbar();
    placeLinkBar();
}

QScrollArea* NodeEditor::scrollArea() const { return scroll_; }

void NodeEditor::followLinkCard() {
    // Tab goes on from the card whose row the link moves to the bar (the band cards that
    // lie between them in reading order come after it).
    NodeCard* card = nullptr;
    if (const auto id = project_.selectedLinkID())
        for (const AudioLink& l : project_.links())
            if (l.id == *id) {
                if (const auto target = l.target())
                    card = canvas_->card(target->isLayer() ? layerKey(target->layerID()) : screenKey());
                break;
            }
    walkTabGroupAfter(linkBar_, card);
}

void NodeEditor::refreshToolbar() {
    const bool hasSound = project_.audio() != nullptr;
    hint_->setText(toolbarHint(hasSound));
    addAudio_->setVisible(!hasSound);
}

void NodeEditor::placeLinkBar() {
    if (linkBar_->isHidden()) {
        scroll_->setBarRoom(0);
        return;
    }
    // The bar lies at the bottom of the canvas, 8 points from every edge, in a strip of
    // its own: the view above it scrolls to every card, and none is under the bar.
    const QSize hint = linkBar_->sizeHint();
    scroll_->setBarRoom(hint.height() + 16);
    const QRect view(scroll_->viewport()->mapTo(this, QPoint(0, 0)), scroll_->viewport()->size());
    const int maxWidth = std::max(view.width() - 16, 0);
    const int w = std::min(hint.width(), maxWidth);
    linkBar_->setGeometry(view.left() + (view.width() - w) / 2, view.bottom() + 1 + 8, w, hint.height());
    linkBar_->raise();
}

bool NodeEditor::eventFilter(QObject* watched, QEvent* e) {
    if (watched == scroll_->viewport() && (e->type() == QEvent::Resize || e->type() == QEvent::Move)) {
        placeLinkBar();
        return false;
    }
    // The bar fits itself to what it shows (a band renamed, another link chosen): it is
    // held to the view's width again, where it cuts its names.
    if (watched == linkBar_ && e->type() == QEvent::Resize) {
        placeLinkBar();
        return false;
    }
    if (watched == linkBar_ && e->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(e);
        QWidget* viewport = scroll_->viewport();
        QWheelEvent forwarded(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                              wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(viewport, &forwarded);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void NodeEditor::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeLinkBar();
}

} // namespace orvane::nodes
