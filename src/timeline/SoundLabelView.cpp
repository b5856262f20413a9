#include "SoundLabelView.h"

#include "editor/MenuBuilder.h"
#include "timeline/rules/SoundRow.h"
#include "timeline/rules/TimelineMenus.h"
#include "timeline/rules/TimelineLayout.h"

#include "editor/rules/FitText.h"
#include "editor/Icons.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
constexpr int kLeastStartSize = 8;
} // namespace

SoundLabelView::SoundLabelView(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    setFixedHeight(static_cast<int>(tl::kSoundRowHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    mark_ = new QLabel(this);
    mark_->setPixmap(icons::tinted(QStringLiteral("waveform"), theme::secondaryText(), 14).pixmap(14, 14));
    row->addWidget(mark_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);   // a file name is never markup
    name_->setFont(theme::font(theme::TextStyle::caption));
    // The layout gives the name the room there is; the text is cut to fit it.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    start_ = new QLabel(this);
    start_->setTextFormat(Qt::PlainText);
    // The caption font's digits are all as wide as each other; shrunk to fit, the line
    // keeps its sign and its " s".
    start_->setFont(theme::font(theme::TextStyle::caption2));
    start_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette secondary = start_->palette();
    secondary.setColor(QPalette::WindowText, theme::secondaryText());
    start_->setPalette(secondary);
    start_->installEventFilter(this);
    texts->addStretch();
    texts->addWidget(name_);
    texts->addWidget(start_);
    texts->addStretch();
    row->addLayout(texts, 1);

    remove_ = new QToolButton(this);
    remove_->setAutoRaise(true);
    tabFocusOnly(remove_);
    remove_->setIcon(icons::tinted(QStringLiteral("xmark.circle.fill"), theme::secondaryText(), 12));
    remove_->setToolTip(removeSoundTip());
    remove_->installEventFilter(this);
    connect(remove_, &QToolButton::clicked, this, [this] { removeSound(project_); });
    handFocusOnHide(remove_, focusRoles::sound);
    row->addWidget(remove_);

    rowStop_ = overlayStop(this);
    markFocusRole(rowStop_, focusRoles::sound);

    watch(this, project_,
          {ProjectModel::Field::audio, ProjectModel::Field::audioOffset, ProjectModel::Field::unplayableSound},
          [this] { refresh(); });
    refresh();
}

QSize SoundLabelView::sizeHint() const {
    return {static_cast<int>(tl::kLabelColumnWidth), static_cast<int>(tl::kSoundRowHeight)};
}

void SoundLabelView::refresh() {
    const auto& audio = project_.audio();
    const auto& unplayable = project_.unplayableSound();
    fullName_ = audio ? soundName(*audio) : unplayable ? shownFileName(unplayable->path) : QString();
    name_->setText(name_->fontMetrics().elidedText(fullName_, Qt::ElideMiddle, std::max(name_->width(), 1)));
    // The row beside says why it is not heard; the name says it too when pointed at.
    name_->setToolTip(unplayable && !audio ? boundedText(unplayable->reason, kMessageTextMax) : QString());
    startTexts_ = soundStartTexts(project_.audioOffset(), locale());
    fitStart();
    start_->setVisible(!startTexts_.isEmpty());
}

void SoundLabelView::fitStart() {
    if (startTexts_.isEmpty()) return;
    const FittedText fit =
        fitText(startTexts_, theme::font(theme::TextStyle::caption2), start_->contentsRect().width(), kLeastStartSize,
                TextRoom::advance);
    if (start_->font() != fit.font) start_->setFont(fit.font);
    start_->setText(fit.text);
}

void SoundLabelView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    refresh();
    placeRowStop();
}

void SoundLabelView::placeRowStop() {
    // The row up to the remove button: its mark and its texts.
    rowStop_->setGeometry(0, 0, std::max(remove_->geometry().left() - 2, 0), height());
}

bool SoundLabelView::eventFilter(QObject* watched, QEvent* e) {
    // The label's room is known only once the layout has placed it.
    if (watched == start_ && e->type() == QEvent::Resize) fitStart();
    if (watched == remove_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) placeRowStop();
    return QWidget::eventFilter(watched, e);
}

void SoundLabelView::contextMenuEvent(QContextMenuEvent* e) {
    if (!project_.namesSound()) return;
    const MenuItems items = soundMenu(project_);
    execMenu(this, [&items](QMenu& menu) { fillMenu(menu, items); }, e->globalPos());
}

} // namespace orvane
