/*
 * Draws a titled box whose header folds its content, with the open state held in Prefs and not in
 * the widget. A click on the header only writes the flipped flag; the watch on that key then calls
 * readOpen, which updates open_, the chevron and the content together. Sections with the same id
 * therefore stay in step.
 */
#include "editor/CollapsibleSection.h"

#include "editor/Icons.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {
// Side of the chevron's square. Keep it even: paintEvent halves it in whole pixels, and 11 would
// give a square from -5 to 6, off centre.
constexpr int kChevron = 10;
constexpr int kGap = 6;
} // namespace

SectionHeader::SectionHeader(QWidget* parent) : QAbstractButton(parent) {
    setFont(theme::font(theme::TextStyle::subheadline, QFont::DemiBold));
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tabFocusOnly(this);
}

void SectionHeader::setOpen(bool open) {
    if (open_ == open) return;
    open_ = open;
    update();
}

// A title 80 wide and 14 high gives 10 + 6 + 80 = 96 by 14 + 2 = 16. The height is never less than
// the chevron's plus 2.
QSize SectionHeader::sizeHint() const {
    const QFontMetrics fm(font());
    return {kChevron + kGap + fm.horizontalAdvance(text()), std::max(fm.height(), kChevron) + 2};
}

void SectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    // The chevron, rotated a quarter turn about its centre while open.
    p.save();
    // Moves the origin to the chevron's centre, so that the rotation turns it in place.
    p.translate(kChevron / 2.0, cy);
    if (open_) p.rotate(90);
    const QIcon chevron = icons::tinted(QStringLiteral("chevron.right"), theme::secondaryText(), kChevron);
    if (!chevron.isNull()) {
        chevron.paint(&p, QRect(-kChevron / 2, -kChevron / 2, kChevron, kChevron));
    } else {
        // Drawn when the icon is missing, around the same origin. The tip at (2, 0) turns to (0,
        // 2) when open, which is down, as y grows downwards.
        QPainterPath path;
        path.moveTo(-2, -4);
        path.lineTo(2, 0);
        path.lineTo(-2, 4);
        p.setPen(QPen(theme::secondaryText(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    // The title is laid out in widget coordinates, so the shift and turn must be undone first.
    p.restore();
    p.setPen(theme::primaryText());
    p.setFont(font());
    p.drawText(QRectF(kChevron + kGap, 0, width() - kChevron - kGap, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

// Members are initialised in the order the class declares them, so content_ must stay declared
// before contentLayout_, which is built on it.
CollapsibleSection::CollapsibleSection(const QString& title, const QString& id, bool defaultOpen, QWidget* parent)
    : QWidget(parent), id_(id), defaultOpen_(defaultOpen), header_(new SectionHeader(this)),
      content_(new QWidget(this)), contentLayout_(new QVBoxLayout(content_)) {
    header_->setText(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(header_);
    layout->addWidget(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    connect(header_, &QAbstractButton::clicked, this,
            [this] { Prefs::shared().setValue(prefsKey(id_), !open_); });
    watchPref(this, prefsKey(id_), [this] { readOpen(); });
    readOpen();
}

QString CollapsibleSection::title() const { return header_->text(); }

void CollapsibleSection::setTitle(const QString& title) {
    if (header_->text() == title) return;
    header_->setText(title);
    // The header's size hint is worked out from its text, so the layout has to be told to ask for
    // it again.
    header_->updateGeometry();
    header_->update();
}

// Apart from its initial value, open_ is set only here. Hidden content takes no room in the
// layout, so a folded section shrinks to its header and margins.
void CollapsibleSection::readOpen() {
    open_ = Prefs::shared().boolValue(prefsKey(id_), defaultOpen_);
    header_->setOpen(open_);
    content_->setVisible(open_);
}

void CollapsibleSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::grey(0.17));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace orvane
