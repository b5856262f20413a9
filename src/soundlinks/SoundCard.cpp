/*
 * Builds the sound card out of child widgets stacked in the same space and shows the set that fits
 * the project: an offer to add audio, the file name over a spectrum, or the file name over a
 * reason it cannot be played. The constructor makes and places them once and ends in refresh,
 * which from then on only switches visibility and fills in texts. The frame and the outgoing port
 * are painted beneath the children, at the place the canvas layout gives.
 */
#include "SoundCard.h"

#include "NodeCanvas.h"
#include "NodePaint.h"
#include "SpectrumStrip.h"

#include "editor/Icons.h"
#include "editor/Theme.h"
#include "editor/WindowTabbing.h"
#include "model/ShownText.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

namespace orvane::nodes {

namespace {

constexpr int kPad = 8;
// The card's width less the padding on both sides, 16 in all; the full-width children and the
// elided name share it.
constexpr int kInnerWidth = static_cast<int>(kSoundCardWidth) - 2 * kPad;
// Why a sound cannot be played takes the spectrum's and its caption's room.
constexpr int kProblemHeight = 76;

// `text` wrapped at words into width x height; when it does not fit, its start and its end
// with "…" between them (the end says why, the start names the file).
QString wrappedToFit(const QString& text, const QFont& font, int width, int height) {
    const QFontMetrics fm(font);
    const auto fits = [&](const QString& t) {
        return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, t).height() <= height;
    };
    if (fits(text)) return text;
    // The most characters that fit.
    qsizetype lo = 1, hi = text.size();
    // Binary search on the length: lo moves up only to lengths that fit, hi drops below those that
    // do not. Length 1 is never tested, so it is the answer even when nothing fits.
    while (lo < hi) {
        // Rounds up so that lo = mid makes progress: with lo 4 and hi 5, mid is 5, while rounding
        // down would give 4 and loop forever.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(boundedText(text, mid))) lo = mid;
        else hi = mid - 1;
    }
    return boundedText(text, lo);
}

} // namespace

SoundCard::SoundCard(NodeCanvas& owner, QWidget* parent) : NodeCard(owner, soundKey(), kSoundCardWidth, parent) {
    // The frame starts kPortMargin inside the widget, so the contents start at 10 + 8 = 18.
    const int x = static_cast<int>(kPortMargin) + kPad;
    const int top = static_cast<int>(kHeaderHeight) + kPad;

    empty_ = textLabel(this, QStringLiteral("No sound yet"), theme::font(theme::TextStyle::caption), true);
    empty_->setGeometry(x, top, kInnerWidth, 14);
    addAudio_ = new QPushButton(icons::icon(QStringLiteral("waveform")), QStringLiteral("Add Audio\u2026"), this);
    addAudio_->setFont(theme::font(theme::TextStyle::caption));
    addAudio_->adjustSize();
    addAudio_->move(x, top + 20);
    connect(addAudio_, &QPushButton::clicked, this, [this] {
        // The canvas may have no handler set, in which case the click does nothing.
        if (canvas().addAudio()) canvas().addAudio()(project());
    });
    markFocusRole(addAudio_, focusRoles::sound);
    handFocusOnHide(addAudio_, focusRoles::sound);

    fileName_ = textLabel(this, QString(), theme::font(theme::TextStyle::caption2), true);
    fileName_->setGeometry(x, top, kInnerWidth, 14);
    // The sound's name is the card's stop while it names one: the focus comes to it from
    // "Add Audio…" once the sound is in.
    nameStop_ = overlayStop(this);
    nameStop_->setGeometry(fileName_->geometry().adjusted(-3, -2, 3, 2));
    markFocusRole(nameStop_, focusRoles::sound);
    spectrum_ = new SpectrumStrip(project(), std::nullopt, this);
    spectrum_->setColor(theme::soundColor());
    spectrum_->setGeometry(x, top + 20, kInnerWidth, 56);
    caption_ = textLabel(this, QStringLiteral("At the playhead, low to high"), theme::font(theme::TextStyle::caption2),
                         true);
    caption_->setGeometry(x, top + 82, kInnerWidth, 14);
    problem_ = textLabel(this, QString(), theme::font(theme::TextStyle::caption2), true);
    problem_->setWordWrap(true);
    problem_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Starts where the spectrum does and ends where the caption does: 20 + 76 equals 82 + 14, both
    // 96 below the top.
    problem_->setGeometry(x, top + 20, kInnerWidth, kProblemHeight);
    refresh();
}

void SoundCard::refresh() {
    const auto& audio = project().audio();
    const auto& unplayable = project().unplayableSound();
    const bool has = audio != nullptr;
    // Audio that is loaded wins over an unplayable sound: the problem text shows only without
    // audio.
    const bool names = has || unplayable;
    empty_->setVisible(!names);
    addAudio_->setVisible(!names);
    fileName_->setVisible(names);
    nameStop_->setVisible(names);
    spectrum_->setVisible(has);
    caption_->setVisible(has);
    problem_->setVisible(!has && unplayable);
    if (names) {
        const QString name = has ? QFileInfo(audio->path).fileName() : shownFileName(unplayable->path);
        fileName_->setText(QFontMetrics(fileName_->font()).elidedText(name, Qt::ElideMiddle, kInnerWidth));
    }
    if (!has && unplayable) {
        const QString reason = boundedText(unplayable->reason, kMessageTextMax);
        problem_->setText(wrappedToFit(reason, problem_->font(), kInnerWidth, kProblemHeight));
        // The label may have lost its middle to fit, so the tooltip carries the longer reason.
        problem_->setToolTip(reason);
    }
    spectrum_->update();
}

void SoundCard::playheadMoved() {
    // A hidden strip needs no repaint here, since refresh updates it when the sound changes.
    if (spectrum_->isVisible()) spectrum_->update();
}

void SoundCard::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    paintFrame(p, e->region(), theme::soundColor(), QStringLiteral("Sound"));
    paintPort(p, toLocal(canvas().layout().soundOut()), true, theme::soundColor());
}

} // namespace orvane::nodes
