// The node editor by keys alone: each target card is one stop of the window, its focus
// ring on the item the keys stand on; Up and Down walk the card's rows and its expand
// control, Return does what a click on the item does, the Menu key opens a row's menu.
// The link chosen so has its bar reached by Tab, its amount set by keys, and Tab leaves
// the editor again.
#include "soundlinks/LinkBar.h"
#include "soundlinks/TargetCard.h"
#include "soundlinks/rules/NodeRules.h"

#include "EditorFixture.h"
#include "editor/ControlKeys.h"
#include "editor/DoubleSlider.h"
#include "editor/NumberField.h"
#include "editor/WindowTabbing.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace orvane;
using namespace orvane::nodes;
using orvane::nodes::test::Editor;

namespace {

// A window that walks its stops as the program's windows do.
class TabbingWindow : public QWidget {
protected:
    bool focusNextPrevChild(bool next) override { return focusNextStop(this, next); }
};

// The editor in such a window; the band "Kick" links the layer's rotation by 0.35.
class Keys : public Editor {
protected:
    Keys() {
        installControlKeys();
        window.resize(1100, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(editor.get());
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        rotationLink = link(project, band, LinkTarget::layer(layer->id(), Param::rotation)).id;
        setLinkAmount(project, rotationLink, 0.35);
        settle();
    }
    ~Keys() override { editor->setParent(nullptr); } // the fixture deletes the editor

    TargetCard* card(const QString& key) const { return static_cast<TargetCard*>(canvas().card(key)); }
    TargetCard* layerCard() const { return card(layerKey(layer->id())); }
    const Target& layerTarget() const { return layerCard()->target(); }
    LinkBar* bar() const { return editor->linkBar(); }
    QWidget* focus() const { return QApplication::focusWidget(); }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focus(), k, mods);
        settle();
    }
    // Tab (or Shift+Tab) until `w` has the focus; false when it never comes.
    bool tabTo(const QWidget* w, bool next = true) {
        if (!focus()) focusNextStop(&window, next);
        for (int i = 0; i < 100 && focus() != w; ++i) key(Qt::Key_Tab, next ? Qt::NoModifier : Qt::ShiftModifier);
        return focus() == w;
    }
    // The ring shows on the focused stop and covers it.
    ::testing::AssertionResult ringOn(const QWidget* w) const {
        const QWidget* ring = focusRing();
        if (!ring || ring->parentWidget() != w || !ring->isVisible())
            return ::testing::AssertionFailure() << "no focus ring on the stop";
        if (ring->geometry() != w->rect()) return ::testing::AssertionFailure() << "the ring does not cover the stop";
        return ::testing::AssertionSuccess();
    }
    // Where the card's stop lies, in the card's nodes space.
    Rect stopPlace(const TargetCard* c) const {
        const QWidget* stop = c->keyStop();
        const Point tl = c->toNodes(QPointF(stop->pos()));
        return {tl.x, tl.y, double(stop->width()), double(stop->height())};
    }

    TabbingWindow window;
    QUuid rotationLink;
};

} // namespace

TEST_F(Keys, TabReachesATargetCardWhoseRowChoosesItsLinkAndTheBarIsThenReachedAndSetByKeys) {
    ASSERT_FALSE(bar()->isVisible());
    TargetCard* c = layerCard();
    ASSERT_TRUE(tabTo(c->keyStop())) << "the layer's card is never reached by Tab";
    EXPECT_TRUE(ringOn(c->keyStop()));
    // What Tab reaches after the card while no link is chosen.
    const QList<QWidget*> walk = tabStops(&window);
    const QWidget* afterCard = walk[(walk.indexOf(c->keyStop()) + 1) % walk.size()];
    // The keys stand on the card's first row, the linked rotation: the ring marks it.
    EXPECT_EQ(c->keyItem(), 0u);
    EXPECT_EQ(stopPlace(c), layerTarget().rowRect(0));

    key(Qt::Key_Return);
    EXPECT_EQ(project.selectedLinkID(), rotationLink);
    ASSERT_TRUE(bar()->isVisible());
    EXPECT_EQ(focus(), c->keyStop()) << "choosing a link keeps the focus where it is";

    // The bar is then reached by Tab, right after the card, and its controls set the
    // amount by keys.
    key(Qt::Key_Tab);
    EXPECT_TRUE(bar()->isAncestorOf(focus())) << "the bar comes right after the card";
    ASSERT_TRUE(tabTo(bar()->amountSlider())) << "the link bar's slider is never reached by Tab";
    EXPECT_TRUE(ringOn(bar()->amountSlider()));
    key(Qt::Key_Up); // a hundredth of the slider's -360...360
    EXPECT_NEAR(linkAmount(project, rotationLink), 0.35 + 7.2, 1e-9);
    key(Qt::Key_PageDown);
    EXPECT_NEAR(linkAmount(project, rotationLink), 0.35 + 7.2 - 72, 1e-9);

    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), bar()->amountField());
    EXPECT_TRUE(ringOn(bar()->amountField()));
    QTest::keyClicks(focus(), "12.5");
    key(Qt::Key_Return);
    EXPECT_EQ(linkAmount(project, rotationLink), 12.5);
    EXPECT_EQ(bar()->amountField()->text(), "12.5");

    // On past Remove and the close button, and on to what came after the card: no trap.
    // Shift+Tab comes back the same way.
    ASSERT_TRUE(tabTo(bar()->amountField()));
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), bar()->removeButton());
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), bar()->closeButton());
    EXPECT_TRUE(ringOn(bar()->closeButton()));
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), afterCard) << "Tab goes on past the bar";
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), bar()->closeButton());

    // Return on the close button closes the bar and keeps the link.
    key(Qt::Key_Return);
    EXPECT_FALSE(project.selectedLinkID());
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_EQ(project.links().size(), 1u);
}

TEST_F(Keys, UpAndDownWalkTheRowsAndTheExpandControlAndReturnActsOnTheItem) {
    TargetCard* c = layerCard();
    ASSERT_TRUE(tabTo(c->keyStop()));
    ASSERT_EQ(layerTarget().rows.size(), 1u);
    ASSERT_EQ(cardItemCount(layerTarget()), 2u);

    // Down: the "Show all" control; at the end the keys stay.
    key(Qt::Key_Down);
    EXPECT_EQ(c->keyItem(), 1u);
    EXPECT_EQ(stopPlace(c), layerTarget().expandRect());
    key(Qt::Key_Down);
    EXPECT_EQ(c->keyItem(), 1u);
    EXPECT_TRUE(ringOn(c->keyStop()));

    // Return shows all the parameters; the keys stay on the control, now "Show linked only".
    key(Qt::Key_Return);
    ASSERT_TRUE(layerTarget().isExpanded);
    ASSERT_EQ(layerTarget().rows.size(), 16u);
    EXPECT_EQ(expandControl(layerTarget()).title, "Show linked only");
    EXPECT_EQ(c->keyItem(), 16u);
    EXPECT_EQ(stopPlace(c), layerTarget().expandRect());
    EXPECT_EQ(focus(), c->keyStop());
    EXPECT_TRUE(ringOn(c->keyStop()));

    // Up to the rotation's row (the sixth), then Return chooses its link.
    while (c->keyItem() > 5) key(Qt::Key_Up);
    EXPECT_EQ(layerTarget().rows[5].target, LinkTarget::layer(layer->id(), Param::rotation));
    EXPECT_EQ(stopPlace(c), layerTarget().rowRect(5));
    key(Qt::Key_Return);
    EXPECT_EQ(project.selectedLinkID(), rotationLink);
    // An unlinked row clears the choice, as a click on it does.
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_FALSE(project.selectedLinkID());
    // At the top the keys stay.
    for (int i = 0; i < 8; ++i) key(Qt::Key_Up);
    EXPECT_EQ(c->keyItem(), 0u);

    // Back on the control, Return lists only the linked row again; the keys stay on the control.
    for (int i = 0; i < 20; ++i) key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(layerTarget().isExpanded);
    EXPECT_EQ(c->keyItem(), 1u);
    EXPECT_EQ(stopPlace(c), layerTarget().expandRect());
}

TEST_F(Keys, TabLandsOnTheChosenLinksRowAndTheMenuKeyOpensTheRowsMenu) {
    // A link chosen by a click on its wire: Tab to the screen card lands on its row.
    const AudioLink core = link(project, band, LinkTarget::screen(LookParam::core));
    project.setSelectedLinkID(core.id);
    settle();
    TargetCard* screen = card(screenKey());
    ASSERT_TRUE(tabTo(screen->keyStop()));
    EXPECT_EQ(screen->keyItem(), 1u);
    EXPECT_EQ(stopPlace(screen), screen->target().rowRect(1));

    // The Menu key opens the row's menu under the row: Remove the band's link.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), screen->keyStop()->mapToGlobal(QPoint()));
    QApplication::sendEvent(screen->keyStop(), &menuKey);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "the Menu key opened no menu";
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Remove Kick Link");
    EXPECT_GE(menu->y(), screen->keyStop()->mapToGlobal(QPoint(0, screen->keyStop()->height())).y() - 1);
    menu->actions()[0]->trigger();
    menu->close();
    settle();
    EXPECT_EQ(project.links().size(), 1u);
    EXPECT_FALSE(project.selectedLinkID());
}

// A card's stop takes no click: a click on a row acts on the card below it and leaves
// the focus where it was, and the keys then go on from that row.
TEST_F(Keys, AClickOnARowLeavesTheFocusAndMovesTheKeysThere) {
    const AudioLink grain = link(project, band, LinkTarget::screen(LookParam::grain));
    settle();
    ASSERT_TRUE(tabTo(layerCard()->keyStop()));
    TargetCard* screen = card(screenKey());
    const Rect row = screen->target().rowRect(2);
    const QPoint at = canvas().mapTo(&window, QPointF(row.x + 100, row.y + 9).toPoint());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(project.selectedLinkID(), grain.id);
    EXPECT_EQ(focus(), layerCard()->keyStop()) << (focus() ? focus()->metaObject()->className() : "none");
    EXPECT_EQ(screen->keyItem(), 2u);
}

// In a short view the item the keys reach is scrolled into view, the whole row.
TEST_F(Keys, TheItemTheKeysReachIsScrolledIntoView) {
    window.resize(1100, 260);
    settle();
    TargetCard* c = layerCard();
    ASSERT_TRUE(tabTo(c->keyStop()));
    QWidget* view = editor->scrollArea()->viewport();
    const auto inView = [&] {
        const QRect stop(c->keyStop()->mapTo(view, QPoint(0, 0)), c->keyStop()->size());
        return view->rect().contains(stop);
    };
    key(Qt::Key_Down);
    key(Qt::Key_Return); // all 16 rows: the control now lies below the view's bottom
    ASSERT_EQ(c->keyItem(), 16u);
    EXPECT_TRUE(inView()) << "the expand control";
    while (c->keyItem() > 0) {
        key(Qt::Key_Up);
        ASSERT_TRUE(inView()) << "row " << c->keyItem();
    }
}
