// The editor window on its screen: on a desktop it opens at its designed size with its
// designed least size and nothing scrolls; on a screen too small for it (1600 x 1000 at
// display scale 2) it opens within the screen, can be made as small as the screen, and
// its content scrolls so that every column stays within reach.
#include "editor/ContentView.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/SideColumn.h"

#include "EditorTestUtil.h"
#include "ScreenScale.h"
#include "document/FilePanels.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QWindow>

using namespace orvane;
using namespace orvane::testing;

namespace {

struct WindowOnScreen : ::testing::Test {
    std::unique_ptr<ProjectModel> project = projectWithLayers(2);
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;

    // The window made and shown on `screen`.
    void openOn(QScreen* screen) {
        Prefs::shared().setMemoryOnly(true);
        window = std::make_unique<MainWindow>(*project, panels, BottomPanelFactory{}, SidePanels{});
        window->winId();
        window->windowHandle()->setScreen(screen);
        window->move(screen->availableGeometry().topLeft());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    QSize room() const { return window->screen()->availableGeometry().size(); }
    // Where `w` lies in the content's view, in the view's viewport.
    QRect inView(QWidget* w) const {
        QWidget* viewport = window->contentView()->viewport();
        return {w->mapTo(viewport, QPoint(0, 0)), w->size()};
    }
};

} // namespace

TEST_F(WindowOnScreen, OnADesktopItOpensAsDesignedAndNothingScrolls) {
    openOn(QGuiApplication::primaryScreen());
    EXPECT_EQ(window->size(), QSize(1320, 900));
    EXPECT_EQ(window->content()->minimumWidth(), 1040);
    EXPECT_EQ(window->content()->minimumHeight(), 640);
    EXPECT_EQ(window->minimumWidth(), 1040);
    const int chrome = window->height() - window->contentView()->height();
    EXPECT_EQ(window->minimumHeight(), 640 + chrome);
    for (const QSize size : {QSize(1320, 900), window->minimumSize()}) {
        window->resize(size);
        settle();
        EXPECT_EQ(window->contentView()->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(window->contentView()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(window->content()->size(), window->contentView()->viewport()->size());
    }
}

TEST_F(WindowOnScreen, OnAScreenAtScaleTwoItFitsAndShrinksToTheScreen) {
    QScreen* small = test::screenNamed(test::smallScreenName());
    ASSERT_TRUE(small);
    ASSERT_EQ(small->devicePixelRatio(), 2.0);
    openOn(small);
    ASSERT_EQ(window->screen(), small);
    // 1600 x 1000 pixels at scale 2: 800 x 500.
    EXPECT_TRUE(QRect(QPoint(), room()).contains(QRect(QPoint(), window->size())))
        << window->width() << " x " << window->height() << " on " << room().width() << " x " << room().height();
    EXPECT_TRUE(QRect(QPoint(), room()).contains(QRect(QPoint(), window->minimumSize())))
        << window->minimumWidth() << " x " << window->minimumHeight();
    window->resize(room());
    settle();
    EXPECT_EQ(window->size(), room());

    // The columns keep their least widths and the content scrolls across to show them all:
    // scrolled to its end, the side column lies whole in the view.
    QScrollArea* view = window->contentView();
    QScrollBar* across = view->horizontalScrollBar();
    EXPECT_GT(across->maximum(), 0);
    across->setValue(across->maximum());
    settle();
    SideColumn* side = window->content()->sideColumn();
    EXPECT_GE(side->width(), 330);
    const QRect sideShown = inView(side);
    EXPECT_TRUE(sideShown.left() >= 0 && sideShown.right() <= view->viewport()->rect().right())
        << "the side column lies at " << sideShown.left() << "..." << sideShown.right() << " in a view "
        << view->viewport()->width() << " wide";
    // Top to bottom the content fits: the bottom panel ends inside the view.
    QWidget* bottom = window->content()->bottomPanel();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    settle();
    EXPECT_LE(inView(bottom).bottom(), view->viewport()->rect().bottom());
    EXPECT_GE(window->content()->splitter()->height(), 300);
}

TEST_F(WindowOnScreen, MovedToASmallerScreenItsLeastSizeFollows) {
    openOn(QGuiApplication::primaryScreen());
    EXPECT_EQ(window->minimumWidth(), 1040);
    QScreen* small = test::screenNamed(test::smallScreenName());
    ASSERT_TRUE(test::moveToScreen(window.get(), small, {0, 0}));
    settle();
    EXPECT_TRUE(QRect(QPoint(), room()).contains(QRect(QPoint(), window->minimumSize())))
        << window->minimumWidth() << " x " << window->minimumHeight();
    ASSERT_TRUE(test::moveToScreen(window.get(), QGuiApplication::primaryScreen()));
    settle();
    EXPECT_EQ(window->minimumWidth(), 1040);
}
