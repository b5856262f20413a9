// The dark theme's marks, measured on grabbed pictures: a disabled control looks disabled
// (the look rows while "Screen effects" is off, the layers list's "−" while it cannot
// delete), and a menu's dividers show.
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
