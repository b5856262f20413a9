#pragma once
// A button that opens a menu built from the model each time it opens (menu data filled by
// the one filler of MenuBuilder.h). Its title is shown as written, left of the menu's
// arrow and never under it: when the row it sits in is narrower than the title, the title
// is cut with an ellipsis before the arrow rather than widening the row.

#include "editor/rules/MenuItems.h"

#include <QToolButton>

#include <functional>

namespace orvane {

class MenuButton : public QToolButton {
    Q_OBJECT
public:
    MenuButton(std::function<MenuItems()> build, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    // The title as painted now: whole, or cut with an ellipsis.
    QString shownTitle() const;
    // Where the title and the menu's arrow are painted; they never overlap.
    QRect labelRect() const;
    QRect arrowRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int arrowWidth() const;

    QString title_;
};

} // namespace orvane
