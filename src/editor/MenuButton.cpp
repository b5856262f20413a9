#include "MenuButton.h"

#include "editor/rules/AsWritten.h"
#include "MenuBuilder.h"
#include "WindowTabbing.h"

#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <algorithm>

namespace orvane {

MenuButton::MenuButton(std::function<MenuItems()> build, QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    tabFocusOnly(this);
    // A tool button keeps its natural width; this one gives way to a narrow row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    fillMenuOnOpen(*menu, std::move(build));
    setMenu(menu);
}

void MenuButton::setTitle(const QString& title) {
    if (title == title_ && !text().isEmpty()) return;
    title_ = title;
    setText(asWritten(title)); // the natural size and what assistive tools read
    update();
}

namespace {
// Room kept at either end and between the title and the arrow.
constexpr int kMargin = 4;
constexpr int kGap = 5;
} // namespace

int MenuButton::arrowWidth() const {
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The style's indicator is square and leaves a border inside it; the arrow itself
    // is drawn in the middle half.
    return std::max(6, style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, this) * 2 / 3);
}

QRect MenuButton::arrowRect() const {
    const int a = arrowWidth();
    const QRect r(width() - kMargin - a, (height() - a) / 2, a, a);
    return QStyle::visualRect(layoutDirection(), rect(), r);
}

QRect MenuButton::labelRect() const {
    const QRect r(kMargin, 0, std::max(0, width() - 2 * kMargin - kGap - arrowWidth()), height());
    return QStyle::visualRect(layoutDirection(), rect(), r);
}

QString MenuButton::shownTitle() const {
    return fontMetrics().elidedText(title_, Qt::ElideRight, labelRect().width());
}

QSize MenuButton::sizeHint() const {
    // The tool button's own height; the width of the whole title, the arrow and the room
    // around them.
    const int text = fontMetrics().horizontalAdvance(title_);
    return {2 * kMargin + text + kGap + arrowWidth(), QToolButton::sizeHint().height()};
}

QSize MenuButton::minimumSizeHint() const {
    const QSize full = sizeHint();
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("Wide\u2026"));
    return {std::min(full.width(), full.width() - fontMetrics().horizontalAdvance(title_) + least), full.height()};
}

void MenuButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The style draws the button alone; its own menu arrow would sit over the title's end.
    opt.text.clear();
    opt.features &= ~QStyleOptionToolButton::HasMenu;
    p.drawComplexControl(QStyle::CC_ToolButton, opt);

    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = arrowRect();
    p.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
    // Without a mnemonic flag the painter shows every "&" as written.
    p.drawItemText(labelRect(), Qt::AlignCenter | Qt::TextSingleLine, palette(), isEnabled(), shownTitle(),
                   QPalette::ButtonText);
}

} // namespace orvane
