#include "SideColumn.h"

#include "Icons.h"
#include "Prefs.h"
#include "Theme.h"
#include "Watch.h"

#include "model/ProjectModel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QString kSideTabKey = QStringLiteral("sideTab");

QToolButton* segment(const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setCheckable(true);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

bool SideColumn::canvasTabShown() {
    return Prefs::shared().stringValue(kSideTabKey, QStringLiteral("layer")) == QLatin1String("canvas");
}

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
    layerTab_ = segment(QStringLiteral("Layer"), this);
    canvasTab_ = segment(QStringLiteral("Canvas && Look"), this);
    group_ = new QButtonGroup(this);
    group_->setExclusive(false); // a stored value that matches neither may show no segment
    group_->addButton(layerTab_);
    group_->addButton(canvasTab_);
    switcher->addWidget(layerTab_);
    switcher->addWidget(canvasTab_);
    column_->addLayout(switcher);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border: none;"));
    column_->addWidget(divider);

    connect(layerTab_, &QToolButton::clicked, this, [] { Prefs::shared().setValue(kSideTabKey, QStringLiteral("layer")); });
    connect(canvasTab_, &QToolButton::clicked, this, [] { Prefs::shared().setValue(kSideTabKey, QStringLiteral("canvas")); });
    connect(&Prefs::shared(), &Prefs::changed, this, [this](const QString& key) {
        if (key == kSideTabKey) refresh();
    });
    using F = ProjectModel::Field;
    watch(this, project_, {F::layers, F::selectedID}, [this] { refresh(); });
    refresh();
}

QWidget* SideColumn::placeholder() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setPixmap(icons::tinted(QStringLiteral("square.dashed"), theme::secondaryText(), 32).pixmap(32, 32));
    icon->setAlignment(Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("No layer selected"), box);
    title->setFont(theme::font(theme::TextStyle::title3, QFont::DemiBold));
    title->setAlignment(Qt::AlignHCenter);
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, theme::secondaryText());
    title->setPalette(pal);
    v->addWidget(icon);
    v->addWidget(title);
    v->addStretch(1);
    return box;
}

void SideColumn::refresh() {
    const QString tab = Prefs::shared().stringValue(kSideTabKey, QStringLiteral("layer"));
    {
        QSignalBlocker a(layerTab_), b(canvasTab_);
        layerTab_->setChecked(tab == QLatin1String("layer"));
        canvasTab_->setChecked(tab == QLatin1String("canvas"));
    }
    // Any value other than "canvas" (the empty text included) shows the Layer tab.
    Shown want = Shown::placeholder;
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
        column_->removeWidget(content_);
        content_->deleteLater();
        content_ = nullptr;
    }
    if (want == Shown::canvas && panels_.canvasPanel) content_ = panels_.canvasPanel(project_, this);
    else if (want == Shown::inspector && panels_.inspector) content_ = panels_.inspector(project_, *layerId, this);
    else if (want == Shown::placeholder) content_ = placeholder();
    if (!content_) content_ = new QWidget(this); // a panel not built into this program shows nothing
    column_->addWidget(content_, 1);
    shown_ = want;
    shownLayer_ = layerId;
}

void SideColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::grey(0.11));
}

} // namespace orvane
