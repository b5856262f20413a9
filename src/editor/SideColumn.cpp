/*
 * Keeps one panel under a two-way switch and swaps it when the stored tab or the selected layer
 * changes. A click only writes the preference; its watcher then runs refresh, which sets the
 * switch and picks the panel, so clicks and changes made elsewhere take the same path. Setting the
 * switch emits nothing, so refresh does not write the preference back. shown_ and shownLayer_
 * record what content_ was made for.
 */
#include "SideColumn.h"

#include "Icons.h"
#include "PanelWidgets.h"
#include "Prefs.h"
#include "SegmentedControl.h"
#include "Theme.h"
#include "Watch.h"

#include "model/ProjectModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kSideTabKey = QStringLiteral("sideTab");

} // namespace

// Positions 0 and 1 follow the order of the texts given to tabs_, which refresh and the click
// handler rely on too.
QToolButton* SideColumn::layerTab() const { return tabs_->button(0); }
QToolButton* SideColumn::canvasTab() const { return tabs_->button(1); }

SideColumn::SideColumn(ProjectModel& project, SidePanels panels, QWidget* parent)
    : QWidget(parent), project_(project), panels_(std::move(panels)) {
    setMinimumWidth(330);
    setMaximumWidth(420);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* switcher = new QHBoxLayout;
    switcher->setContentsMargins(8, 6, 8, 6);
    switcher->setSpacing(0);
    // A stored value that matches neither segment shows none.
    tabs_ = new SegmentedControl({QStringLiteral("Layer"), QStringLiteral("Canvas & Look")}, this);
    switcher->addWidget(tabs_);
    column_->addLayout(switcher);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border: none;"));
    column_->addWidget(divider);

    connect(tabs_, &SegmentedControl::activated, this, [](int index) {
        Prefs::shared().setValue(kSideTabKey, index == 1 ? QStringLiteral("canvas") : QStringLiteral("layer"));
    });
    watchPref(this, kSideTabKey, [this] { refresh(); });
    using F = ProjectModel::Field;
    watch(this, project_, {F::layers, F::selectedID}, [this] { refresh(); });
    // Makes the first content; tabs_ and column_ must exist by now.
    refresh();
}

QWidget* SideColumn::placeholder() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setPixmap(icons::tinted(QStringLiteral("square.dashed"), theme::secondaryText(), 32).pixmap(32, 32));
    icon->setAlignment(Qt::AlignHCenter);
    auto* title = secondaryLabel(QStringLiteral("No layer selected"), box);
    title->setFont(theme::font(theme::TextStyle::title3, QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(icon);
    v->addWidget(title);
    v->addStretch(1);
    return box;
}

void SideColumn::refresh() {
    const QString tab = Prefs::shared().stringValue(kSideTabKey, QStringLiteral("layer"));
    // A stored "other" gives -1 and checks no segment, while the content below is still chosen as
    // for Layer.
    tabs_->setCurrent(tab == QLatin1String("layer") ? 0 : tab == QLatin1String("canvas") ? 1 : -1);
    // Any value other than "canvas" (the empty text included) shows the Layer tab.
    Shown want = Shown::placeholder;
    // Stays empty for the canvas and the placeholder, so selecting another layer while the canvas
    // is shown changes nothing and the panel is kept.
    std::optional<QUuid> layerId;
    if (tab == QLatin1String("canvas")) {
        want = Shown::canvas;
    } else if (const LayerModel* layer = project_.selectedLayer()) {
        want = Shown::inspector;
        layerId = layer->id();
    }
    // The inspector follows its layer by id across undo and open; it is remade only for
    // another layer.
    if (want == shown_ && layerId == shownLayer_ && content_) return;
    if (content_) {
        // Hidden at once: until it is deleted it would still be drawn, and Tab could reach it.
        column_->removeWidget(content_);
        // removeWidget only ends the layout's hold; the widget remains a child of the column.
        // deleteLater waits for the event loop, so a refresh set off from inside the old panel
        // does not destroy it in the middle of its own call.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
    // layerId holds a value whenever want is inspector, as both are set together.
    if (want == Shown::canvas && panels_.canvasPanel) content_ = panels_.canvasPanel(project_, this);
    else if (want == Shown::inspector && panels_.inspector) content_ = panels_.inspector(project_, *layerId, this);
    else if (want == Shown::placeholder) content_ = placeholder();
    if (!content_) content_ = new QWidget(this); // a panel not built into this program shows nothing
    column_->addWidget(content_, 1);
    // Recorded even when an empty widget stands in, so the next refresh with the same choice
    // returns early.
    shown_ = want;
    shownLayer_ = layerId;
}

void SideColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::grey(0.11));
}

} // namespace orvane
