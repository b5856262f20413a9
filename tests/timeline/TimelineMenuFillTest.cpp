// The timeline's menus as the one filler puts them into a real QMenu: checkmarks, labels,
// dividers and texts with "&" shown as written.
#include "editor/MenuBuilder.h"
#include "timeline/rules/TimelineMenus.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

using namespace orvane;

TEST(TimelineMenuFill, ChecksLabelsSeparatorsAndAmpersands) {
    ProjectModel p;
    p.setFPS(24);
    QMenu menu;
    fillMenu(menu, fpsMenu(p));
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 11);
    for (QAction* a : actions) EXPECT_EQ(a->isChecked(), a->text() == "24 fps") << a->text().toStdString();
    actions[0]->trigger();
    EXPECT_EQ(p.fps(), 6);

    bool ran = false;
    MenuItems entries{
        MenuItem::button("Salt & Pepper", [&] { ran = true; }, false),
        MenuItem::divider(),
        MenuItem::noteText("Custom Curve", true),
    };
    QMenu other;
    fillMenu(other, entries);
    const QList<QAction*> items = other.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->iconText(), "Salt & Pepper"); // shown as written
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_FALSE(ran);
}

// Filling in place reuses actions that may carry children of their own: the function the
// item runs is still the one that a trigger calls.
TEST(TimelineMenuFill, AnActionFilledInPlaceRunsItsItemWhateverElseItHolds) {
    QMenu menu;
    QAction* action = menu.addAction(QStringLiteral("Before"));
    auto* other = new QObject(action);
    other->setObjectName(QStringLiteral("not the menu's"));
    int ran = 0;
    fillMenu(menu, {MenuItem::button(QStringLiteral("After"), [&] { ++ran; })});
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().front(), action) << "filled in place";
    action->trigger();
    EXPECT_EQ(ran, 1);
    fillMenu(menu, {MenuItem::button(QStringLiteral("Again"), [&] { ran += 10; })});
    action->trigger();
    EXPECT_EQ(ran, 11);
}
