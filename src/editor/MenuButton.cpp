#include "MenuButton.h"

#include "editor/rules/AsWritten.h"
#include "MenuBuilder.h"

#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace orvane {

MenuButton::MenuButton(std::function<MenuItems()> build, QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFocusPolicy(Qt::NoFocus);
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

int MenuButton::textRoom() const {
    // What the button keeps around its text at its natural size (margins, the menu mark).
    const int around = sizeHint().width() - fontMetrics().horizontalAdvance(title_);
    return width() - around;
}

QString MenuButton::shownTitle() const { return fontMetrics().elidedText(title_, Qt::ElideRight, textRoom()); }

QSize MenuButton::minimumSizeHint() const {
    const QSize full = sizeHint();
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("Wide\u2026"));
    return {std::min(full.width(), full.width() - fontMetrics().horizontalAdvance(title_) + least), full.height()};
}

void MenuButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    opt.text = asWritten(shownTitle());
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
}

} // namespace orvane
