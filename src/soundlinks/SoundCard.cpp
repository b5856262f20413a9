#include "SoundCard.h"

#include "NodeCanvas.h"
#include "NodePaint.h"
#include "SpectrumStrip.h"

#include "editor/Icons.h"
#include "editor/Theme.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

namespace orvane::nodes {

namespace {

constexpr int kPad = 8;
constexpr int kInnerWidth = static_cast<int>(kSoundCardWidth) - 2 * kPad;

} // namespace

SoundCard::SoundCard(NodeCanvas& owner, QWidget* parent) : NodeCard(owner, soundKey(), kSoundCardWidth, parent) {
    const int x = static_cast<int>(kPortMargin) + kPad;
    const int top = static_cast<int>(kHeaderHeight) + kPad;

    empty_ = textLabel(this, QStringLiteral("No sound yet"), theme::font(theme::TextStyle::caption), true);
    empty_->setGeometry(x, top, kInnerWidth, 14);
    addAudio_ = new QPushButton(icons::icon(QStringLiteral("waveform")), QStringLiteral("Add Audio\u2026"), this);
    addAudio_->setFont(theme::font(theme::TextStyle::caption));
    addAudio_->adjustSize();
    addAudio_->move(x, top + 20);
    connect(addAudio_, &QPushButton::clicked, this, [this] {
        if (canvas().addAudio()) canvas().addAudio()(project());
    });

    fileName_ = textLabel(this, QString(), theme::font(theme::TextStyle::caption2), true);
    fileName_->setGeometry(x, top, kInnerWidth, 14);
    spectrum_ = new SpectrumStrip(project(), std::nullopt, this);
    spectrum_->setColor(theme::soundColor());
    spectrum_->setGeometry(x, top + 20, kInnerWidth, 56);
    caption_ = textLabel(this, QStringLiteral("At the playhead, low to high"), theme::font(theme::TextStyle::caption2),
                         true);
    caption_->setGeometry(x, top + 82, kInnerWidth, 14);
    refresh();
}

void SoundCard::refresh() {
    const auto& audio = project().audio();
    const bool has = audio != nullptr;
    empty_->setVisible(!has);
    addAudio_->setVisible(!has);
    fileName_->setVisible(has);
    spectrum_->setVisible(has);
    caption_->setVisible(has);
    if (has) {
        const QString name = QFileInfo(audio->path).fileName();
        fileName_->setText(QFontMetrics(fileName_->font()).elidedText(name, Qt::ElideMiddle, kInnerWidth));
    }
    spectrum_->update();
}

void SoundCard::playheadMoved() {
    if (spectrum_->isVisible()) spectrum_->update();
}

void SoundCard::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    paintFrame(p, e->region(), theme::soundColor(), QStringLiteral("Sound"));
    paintPort(p, toLocal(canvas().layout().soundOut()), true, theme::soundColor());
}

} // namespace orvane::nodes
