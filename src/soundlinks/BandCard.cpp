/*
 * Lays out, paints and handles the mouse for one band's card in the node editor. An edit in a
 * child widget goes through editBand to the project, and the canvas's next relayout brings the
 * stored values back through refresh(). That relayout is coalesced, so the card can outlive its
 * band for a moment; lookups therefore go by id and can come back empty. Child widgets and painted
 * text take their places from the same constants and must stay in step. A drag from the out port
 * runs through press, move and release, and ends in the canvas's dropPending.
 */
#include "BandCard.h"

#include "NodeCanvas.h"
#include "NodePaint.h"
#include "soundlinks/rules/NodeRules.h"
#include "SpectrumStrip.h"

#include "editor/DoubleSlider.h"
#include "editor/Icons.h"
#include "editor/NumberField.h"
#include "editor/Theme.h"
#include "editor/Typing.h"
#include "sound/AudioLinks.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

#include <cmath>

namespace orvane::nodes {

namespace {

constexpr double kPadX = 8;
constexpr double kPadTop = 6;
constexpr double kSpacing = 4;
constexpr double kNameRowHeight = 18;
constexpr double kStripHeight = 36;
constexpr double kSliderRowHeight = 18;
constexpr double kMeterHeight = 6;
constexpr double kInnerWidth = kBandCardWidth - 2 * kPadX;
// The name row right of the name field: low field, dash, high field, "Hz".
constexpr double kLowWidth = 44;
constexpr double kHighWidth = 50;
constexpr double kDashWidth = 7;
constexpr double kHzWidth = 13;
// With the widths above this is 44 + 4 + 7 + 4 + 50 + 4 + 13 = 126. Measured from its left edge,
// the low field takes 0 to 44, the dash 48 to 55, the high field 59 to 109 and "Hz" 113 to 126.
// The constructor and paintEvent each repeat these sums, so a change of order has to be made in
// both.
constexpr double kRangeWidth = kLowWidth + kSpacing + kDashWidth + kSpacing + kHighWidth + kSpacing + kHzWidth;
// A slider row: label, slider, value text.
constexpr double kSliderLabelWidth = 64;
constexpr double kSliderValueWidth = 46;

// Heights are in widget coordinates, where the header starts at 0. Across, everything starts at
// kPortMargin, since the widget is wider than the card to make room for the ports at its sides.
double bodyTop() { return kHeaderHeight + kPadTop; }
double stripTop() { return bodyTop() + kNameRowHeight + kSpacing; }
// Rows follow each other every 18 + 4 = 22 pixels. An index one past the last row gives the top of
// whatever lies below the rows.
double sliderTop(std::size_t i) {
    return stripTop() + kStripHeight + kSpacing + static_cast<double>(i) * (kSliderRowHeight + kSpacing);
}

} // namespace

BandCard::BandCard(NodeCanvas& owner, const QUuid& band, QWidget* parent)
    : NodeCard(owner, bandKey(band), kBandCardWidth, parent), band_(band) {
    const double x = kPortMargin + kPadX;

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setFont(theme::font(theme::TextStyle::caption));
    name_->setFrame(false);
    name_->setTextMargins(4, 0, 4, 0);
    name_->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(18, 18, 18); border-radius: 3px; }"));
    name_->setGeometry(QRectF(x, bodyTop(), kInnerWidth - kRangeWidth - kSpacing, kNameRowHeight).toRect());
    // textEdited fires for typing but not for setText, so a name set by code is not written back
    // to the project as an edit.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        editBand(project(), band_, [&text](AudioBand& b) { b.name = text; });
    });
    escapeRestores(
        name_, [this] { return shown().name; },
        [this](const QString& text) { editBand(project(), band_, [&text](AudioBand& b) { b.name = text; }); });

    // Each frequency is held to 20...20000 Hz on its own; low may be typed above high.
    const double rangeX = x + kInnerWidth - kRangeWidth;
    low_ = new NumberField([this] { return shown().low; },
                           [this](double v) { editBand(project(), band_, [v](AudioBand& b) { b.low = clampFrequency(v); }); },
                           static_cast<int>(kLowWidth), this);
    low_->setFont(theme::monoDigits(theme::TextStyle::caption));
    low_->setGeometry(QRectF(rangeX, bodyTop(), kLowWidth, kNameRowHeight).toRect());
    high_ = new NumberField([this] { return shown().high; },
                            [this](double v) { editBand(project(), band_, [v](AudioBand& b) { b.high = clampFrequency(v); }); },
                            static_cast<int>(kHighWidth), this);
    high_->setFont(theme::monoDigits(theme::TextStyle::caption));
    high_->setGeometry(
        QRectF(rangeX + kLowWidth + kSpacing + kDashWidth + kSpacing, bodyTop(), kHighWidth, kNameRowHeight).toRect());

    // The sliders write only what dragging sets; the stored value is shown as it is.
    const auto& rows = bandSliders();
    // Bounded by both sizes, as in refresh(): a slot without a row stays null and is never touched
    // there.
    for (std::size_t i = 0; i < sliders_.size() && i < rows.size(); ++i) {
        auto* slider = new DoubleSlider(rows[i].range, this);
        slider->setGeometry(QRectF(x + kSliderLabelWidth + kSpacing, sliderTop(i),
                                   kInnerWidth - kSliderLabelWidth - kSliderValueWidth - 2 * kSpacing, kSliderRowHeight)
                                .toRect());
        // The connection keeps a reference to the row for as long as the slider lives, so
        // bandSliders() has to return a lasting table, not a temporary.
        const BandSlider& row = rows[i];
        connect(slider, &DoubleSlider::moved, this, [this, &row](double v) {
            editBand(project(), band_, [&row, v](AudioBand& b) { applyBandSlider(row, b, v); });
        });
        sliders_[i] = slider;
    }

    remove_ = new QToolButton(this);
    remove_->setAutoRaise(true);
    remove_->setIcon(icons::tinted(QStringLiteral("xmark"), theme::secondaryText(), 9));
    remove_->setIconSize(QSize(9, 9));
    remove_->setToolTip(QStringLiteral("Delete this band and its wires"));
    remove_->setGeometry(QRectF(kPortMargin + kBandCardWidth - 8 - 18, 4, 18, 18).toRect());
    connect(remove_, &QToolButton::clicked, this, [this] { removeBand(project(), band_); });

    spectrum_ = new SpectrumStrip(project(), band_, this);
    spectrum_->setGeometry(QRectF(x, stripTop(), kInnerWidth, kStripHeight).toRect());
    // Paints nothing itself: it holds the strip's place while there is no sound, and paintEvent
    // fills the same rectangle. Mouse events pass through it to the card.
    placeholder_ = new QWidget(this);
    placeholder_->setGeometry(spectrum_->geometry());
    placeholder_->setAutoFillBackground(false);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);

    setToolTip(QString());
    // Comes last because it reads and sets the children created above.
    refresh();
}

QColor BandCard::accent() const { return toQColor(bandColor(bandColorIndex(project(), band_))); }

QPointF BandCard::outPort() const { return {kPortMargin + kBandCardWidth, kHeaderHeight / 2}; }

// The four slider rows have indices 0 to 3, so sliderTop(4) is the first free line below them: 4 *
// 22 = 88 pixels under the first row.
QRectF BandCard::meterRect() const {
    return {kPortMargin + kPadX, sliderTop(4), kInnerWidth, kMeterHeight};
}

// The fields' readers go through here, so they still have a value to show between the band's
// removal and the card's. Use the reference at once rather than keeping it: it may be the
// project's own record, which an edit can change.
const AudioBand& BandCard::shown() const {
    if (const AudioBand* band = findBand(project(), band_)) return *band;
    return shown_;
}

// Without the band it returns early and leaves shown_ and the widgets as they were last.
void BandCard::refresh() {
    const AudioBand* band = findBand(project(), band_);
    if (!band) return;
    shown_ = *band;
    showName(name_, band->name);
    low_->refresh();
    high_->refresh();
    const auto& rows = bandSliders();
    // The member pointer picks the row's field, and the product with its scale is what the slider
    // shows: a stored 0.25 with a scale of 100 would show as 25.
    for (std::size_t i = 0; i < sliders_.size() && i < rows.size(); ++i)
        sliders_[i]->setDoubleValue(band->*rows[i].field * rows[i].scale);
    const bool hasSound = project().audio() != nullptr;
    spectrum_->setVisible(hasSound);
    placeholder_->setVisible(!hasSound);
    spectrum_->setColor(accent());
    update();
}

// Called for each playhead move, so it repaints just the parts that depend on the time, not the
// whole card.
void BandCard::playheadMoved() {
    if (spectrum_->isVisible()) spectrum_->update();
    update(meterRect().toAlignedRect());
}

void BandCard::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QColor c = accent();
    const AudioBand* band = findBand(project(), band_);
    paintFrame(p, e->region(), c, band ? band->name : QString(), 22);
    // A paint can arrive after the band was removed but before the relayout drops the card; it
    // then gets a frame with an empty name and nothing else.
    if (!band) return;
    p.setRenderHint(QPainter::Antialiasing);

    const QColor secondary = theme::secondaryText();
    const double x = kPortMargin + kPadX;
    p.setPen(secondary);
    const double rangeX = x + kInnerWidth - kRangeWidth;
    p.setFont(theme::font(theme::TextStyle::caption));
    p.drawText(QRectF(rangeX + kLowWidth + kSpacing, bodyTop(), kDashWidth, kNameRowHeight), Qt::AlignCenter,
               QStringLiteral("\u2013"));
    p.setFont(theme::font(theme::TextStyle::caption2));
    p.drawText(QRectF(x + kInnerWidth - kHzWidth, bodyTop(), kHzWidth, kNameRowHeight),
               Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Hz"));

    if (!project().audio()) p.fillRect(QRectF(x, stripTop(), kInnerWidth, kStripHeight), theme::white(0.04));

    const auto& sliders = bandSliders();
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        const QRectF row(x, sliderTop(i), kInnerWidth, kSliderRowHeight);
        p.drawText(QRectF(row.left(), row.top(), kSliderLabelWidth, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   sliders[i].label);
        p.setFont(theme::monoDigits(theme::TextStyle::caption2));
        p.drawText(QRectF(row.right() - kSliderValueWidth, row.top(), kSliderValueWidth, row.height()),
                   Qt::AlignVCenter | Qt::AlignRight,
                   bandSliderText(sliders[i], *band, locale()));
        // Back to the label font, since the next row draws its label before it switches to
        // even-width digits.
        p.setFont(theme::font(theme::TextStyle::caption2));
    }

    const QRectF meter = meterRect();
    QPainterPath track;
    track.addRoundedRect(meter, 2, 2);
    p.fillPath(track, theme::white(0.08));
    const double level = bandLevel(project(), *band, project().time());
    // At 0 nothing is filled. Levels above 1 are capped so the fill stays inside the track: 0.5
    // fills half the width, 1.4 all of it.
    if (level > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(meter.left(), meter.top(), meter.width() * std::min(level, 1.0), meter.height()), 2, 2);
        p.fillPath(fill, c);
    }

    paintPort(p, {kPortMargin, kHeaderHeight / 2}, false, theme::white(0.5));
    paintPort(p, outPort(), true, c);
}

// A circle around the port's centre, edge included; tooltip and press share it, so the hint
// appears exactly where a drag can start.
bool BandCard::onOutPort(QPointF local) const {
    const QPointF d = local - outPort();
    return std::hypot(d.x(), d.y()) <= kPortHitRadius;
}

// The port and the meter are painted, not widgets, so they cannot carry tooltips of their own. The
// card picks the text by position, hides an old tip when neither is hit, and keeps the event from
// NodeCard.
bool BandCard::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        QString tip;
        if (onOutPort(help->pos()))
            tip = QStringLiteral("Drag to a parameter to link it");
        else if (meterRect().contains(help->pos()))
            tip = QStringLiteral("The band\u2019s level at the playhead");
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return NodeCard::event(e);
}

// A left press on the port is remembered in portPress_, and while that is set moves and releases
// are not passed to NodeCard. It is not yet a drag, so portDrag_ starts false.
void BandCard::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && onOutPort(e->position())) {
        portDrag_ = false;
        portPress_ = e->globalPosition();
        e->accept();
        return;
    }
    portPress_.reset();
    NodeCard::mousePressEvent(e);
}

void BandCard::mouseMoveEvent(QMouseEvent* e) {
    if (portPress_) {
        const QPointF d = e->globalPosition() - *portPress_;
        // The drag starts once the pointer is a full pixel from the press: a move of (0.6, 0.6) is
        // about 0.85 and does not count, (1, 0) does. After that portDrag_ keeps it going even if
        // the pointer returns to where it began.
        if (portDrag_ || std::hypot(d.x(), d.y()) >= 1) {
            portDrag_ = true;
            canvas().setPending(band_, toNodes(e->position()));
        }
        e->accept();
        return;
    }
    NodeCard::mouseMoveEvent(e);
}

void BandCard::mouseReleaseEvent(QMouseEvent* e) {
    if (portPress_) {
        // The state is cleared before dropPending, which flushes the relayout and may hide this
        // card and schedule its deletion. Deletion is deferred to the event loop, so the lines
        // after the call still run on a live card. A press released without a drag makes no link.
        const bool dragged = portDrag_;
        portDrag_ = false;
        portPress_.reset();
        // Looked up again: the band may have gone while the wire was being dragged.
        if (dragged) canvas().dropPending(band_, toNodes(e->position()));
        e->accept();
        return;
    }
    NodeCard::mouseReleaseEvent(e);
}

} // namespace orvane::nodes
