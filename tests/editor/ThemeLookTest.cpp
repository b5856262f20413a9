// The dark theme's marks, measured on grabbed pictures: a disabled control looks disabled
// (the look rows while "Screen effects" is off, the layers list's "−" while it cannot
// delete), a menu's dividers show, and a menu stands out from the panels it opens over.
#include "WidgetTestUtil.h"

#include "EditorTestUtil.h"
#include "editor/CanvasPanel.h"
#include "editor/DoubleSlider.h"
#include "editor/Icons.h"
#include "editor/LayersPanel.h"
#include "editor/LookRow.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace orvane;

namespace {

// The brightest grey of a picture, and its count of accent-tinted pixels.
int brightest(const QImage& image) {
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) most = std::max(most, qGray(image.pixel(x, y)));
    return most;
}

void themed() {
    theme::apply(*qApp);
    icons::init();
}

} // namespace

TEST(DisabledLook, LookRowsLookOffWhileTheScreenEffectsAreOff) {
    themed();
    ProjectModel project;
    CanvasPanel panel(project);
    panel.resize(340, 900);
    panel.show();
    test::turns();
    const auto look = [&](bool on) {
        ScreenLook l = project.look();
        l.on = on;
        l.glow = 1; // half the slider filled
        project.setLook(l);
        test::turns();
    };
    LookRow* glow = panel.lookRow("Glow");
    ASSERT_TRUE(glow);
    look(true);
    const QImage on = test::grabImage(glow->slider());
    look(false);
    ASSERT_FALSE(glow->slider()->isEnabled());
    const QImage off = test::grabImage(glow->slider());
    const QRect all(QPoint(0, 0), glow->slider()->size());
    EXPECT_GT(test::countAccentTint(on, all), 20) << "an enabled slider fills its groove in the accent";
    EXPECT_EQ(test::countAccentTint(off, all), 0) << "a disabled slider keeps no accent";
    EXPECT_LT(brightest(off), brightest(on) - 40) << "a disabled slider's handle is dimmer";
}

TEST(DisabledLook, TheLayersListsMinusLooksOffWhileItCannotDelete) {
    themed();
    auto project = orvane::testing::projectWithLayers(1);
    LayersPanel panel(*project);
    panel.resize(200, 400);
    panel.show();
    test::turns();
    QToolButton* minus = panel.removeButton();
    ASSERT_FALSE(minus->isEnabled());
    const int off = brightest(test::grabImage(minus));
    project->appendLayer(std::make_shared<LayerModel>());
    test::turns();
    ASSERT_TRUE(minus->isEnabled());
    const int on = brightest(test::grabImage(minus));
    EXPECT_LT(off, on - 60) << "the disabled minus is as bright as the enabled one";
}

// A menu's divider stands out from the menu's ground (Fusion drew it in grey 15 on 19).
TEST(MenuLook, DividersShow) {
    themed();
    QMenu menu;
    menu.addAction("Save");
    QAction* divider = menu.addSeparator();
    menu.addAction("Quit");
    menu.popup(QPoint(0, 0));
    test::turns();
    const QImage image = test::grabImage(&menu);
    const QRect r = menu.actionGeometry(divider);
    ASSERT_GT(r.height(), 0);
    const int ground = qGray(image.pixel(r.left() + 2, r.top()));
    int line = ground;
    for (int y = r.top(); y <= r.bottom(); ++y) line = std::max(line, qGray(image.pixel(r.center().x(), y)));
    EXPECT_GE(line - ground, 30) << "divider " << line << " on " << ground;
    menu.close();
}

// A menu opens over panels as dark as grey 0.075 (the node canvas) to 0.13 (the window):
// its edge, all round, stands clear of every one of them and of the menu's own ground, so
// the menu never melts into what lies under it (Fusion's edge was a darker grey than the
// window's, its ground as dark as the node canvas).
TEST(MenuLook, AMenuHasAnEdgeDistinctFromThePanelsAndItsGround) {
    themed();
    QMenu menu;
    for (const char* item : {"Kick  (40\u2013120 Hz)", "Sub  (20\u201360 Hz)", "Bass  (60\u2013250 Hz)"})
        menu.addAction(QString::fromUtf8(item));
    menu.popup(QPoint(100, 100));
    test::turns();
    const QImage image = test::grabImage(&menu);
    ASSERT_GT(image.width(), 20);
    ASSERT_GT(image.height(), 20);
    const double dpr = image.devicePixelRatio();
    const int w = image.width(), h = image.height();
    // The mean grey of the outermost ring's four sides, and of the ground just inside it
    // (right of the items' text, which ends well before the menu's edge).
    const auto meanOf = [&](auto pixelAt, int n) {
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += qGray(pixelAt(i));
        return sum / n;
    };
    const double sides[] = {
        meanOf([&](int i) { return image.pixel(i, 0); }, w),
        meanOf([&](int i) { return image.pixel(i, h - 1); }, w),
        meanOf([&](int i) { return image.pixel(0, i); }, h),
        meanOf([&](int i) { return image.pixel(w - 1, i); }, h),
    };
    const int ground = qGray(image.pixel(w - 1 - int(4 * dpr), h / 2));
    for (const double panel : {0.075, 0.085, 0.11, 0.13}) {
        const int panelGrey = qGray(theme::grey(panel).rgb());
        EXPECT_GE(ground - panelGrey, 8) << "the menu's ground " << ground << " on a panel of " << panelGrey;
        for (const double side : sides)
            EXPECT_GE(side - panelGrey, 25) << "an edge of " << side << " on a panel of " << panelGrey;
    }
    for (const double side : sides) EXPECT_GE(side - ground, 15) << "an edge of " << side << " on a ground of " << ground;
    menu.close();
}
