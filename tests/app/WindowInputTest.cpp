// The windowed program on a private X server, driven through the server's input as a
// user drives it: Tab commits each field it leaves, and a wheel gesture
// that began by scrolling the side panel keeps scrolling when a focused slider comes under
// the pointer, while a gesture on the focused slider is one undo step. Where to point is
// read from a twin of the window, built in this process at the same size and driven the
// same way offscreen.
#include "UiEvents.h"
#include "WindowPicture.h"
#include "WindowTwin.h"

#include "TestApp.h"
#include "document/History.h"
#include "editor/DoubleSlider.h"
#include "editor/Inspector.h"
#include "editor/NumberField.h"
#include "editor/ParamRow.h"
#include "model/ProjectModel.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

constexpr std::uint32_t kTab = 0xff09; // XK_Tab

class WindowInput : public WindowTwinTest {};

} // namespace

TEST_F(WindowInput, TabCommitsEachFieldAndAWheelGestureKeepsWhatItBeganAs) {
    const QSize size(1040, 700);
    startBoth(QStringLiteral("Input"), size);
    if (HasFatalFailure()) return;

    // From the name, Tab on to X; 10 into X, Tab; Tab on to Y; 20 into Y, Tab. The
    // reached field's text is selected, so typing replaces it; Tab commits the field it
    // leaves.
    QLineEdit* name = inspector->nameField();
    x->click(window, centre(name));
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    const auto tab = [&] {
        x->key(kTab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    const auto tabTo = [&](QWidget* field) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != field; ++i) tab();
        return QApplication::focusWidget() == field;
    };
    const auto type = [&](const char* text) {
        x->type(QString::fromLatin1(text));
        QTest::keyClicks(QApplication::focusWidget(), text);
    };
    ASSERT_TRUE(tabTo(inspector->paramRow(QStringLiteral("transform"), Param::posX)->field()));
    type("10");
    tab();
    ASSERT_TRUE(tabTo(inspector->paramRow(QStringLiteral("transform"), Param::posY)->field()));
    type("20");
    tab();
    LayerModel* twinLayer = project->selectedLayer();
    ASSERT_EQ(twinLayer->baseValue(Param::posX), 10);
    ASSERT_EQ(twinLayer->baseValue(Param::posY), 20);
    // The program's value of the first layer's parameter in its session file, `otherwise`
    // while there is none. Once the session holds both, each was an undo step of its own.
    const auto sessionValue = [&](Param p, double otherwise) {
        const auto s = session();
        return s ? s->layers().front()->baseValue(p) : otherwise;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessionValue(Param::posX, 0) == 10 && sessionValue(Param::posY, 0) == 20; }, kWindowWaitMs))
        << "the program's fields did not commit";

    // Click the X slider's handle (it keeps its value and takes the focus), then put the
    // pointer a notch of scrolling above it and turn the wheel on past it. The notches
    // carry their own time stamps, 60 ms apart (the server's for the program, given ones
    // for the twin): a stall of this process cannot split the gesture.
    DoubleSlider* slider = inspector->paramRow(QStringLiteral("transform"), Param::posX)->slider();
    const QPoint handle = at(slider, orvane::test::sliderHandle(slider).center());
    x->click(window, handle);
    QTest::mouseClick(slider, Qt::LeftButton, {}, orvane::test::sliderHandle(slider).center());
    ASSERT_TRUE(slider->hasFocus());
    QScrollBar* bar = inspector->verticalScrollBar();
    const int notch = QApplication::styleHints()->wheelScrollLines() * bar->singleStep();
    const int top = at(inspector->viewport(), QPoint(0, 0)).y();
    constexpr int kNotches = 3;
    const QPoint above = centre(slider) - QPoint(0, notch);
    ASSERT_GE(bar->maximum() - bar->value(), kNotches * notch) << "room to scroll the slider under the pointer";
    ASSERT_GE(above.y() - (kNotches - 1) * notch, top + 10) << "the slider stays in view";
    // The program has taken the click once the slider shows its ring.
    const QRect sliderRect(at(slider, QPoint(0, 0)), slider->size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ringPixels(x->grab(window), sliderRect) > sliderRect.width(); }, kWindowWaitMs))
        << "the program's slider took no focus";
    const QImage before = x->grab(window);
    x->moveTo(window, above);
    x->wheelNotches(false, kNotches, 60);
    quint64 stamp = 1000;
    for (int i = 0; i < kNotches; ++i, stamp += 60) orvane::test::wheelAt(twin.get(), above, -1, stamp);
    EXPECT_EQ(twinLayer->baseValue(Param::posX), 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return x->grab(window) != before; }, kWindowWaitMs)) << "the side panel did not scroll";

    // A new gesture over the focused slider edits it, notch by notch more than a
    // housekeeping tick apart; one Ctrl+Z takes it all back.
    const QPoint onSlider = centre(slider);
    x->moveTo(window, onSlider);
    x->wheelNotches(true, 5, 350, 1000); // the wheel rests a second first
    stamp += 1000; // the wheel rested between the gestures
    for (int i = 0; i < 5; ++i, stamp += 350) orvane::test::wheelAt(twin.get(), onSlider, 1, stamp);
    EXPECT_NE(twinLayer->baseValue(Param::posX), 10) << "the twin's slider did not take the wheel";
    // The program took it too: its session, written a little after each change, says so.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionValue(Param::posX, 10) != 10; }, kWindowWaitMs))
        << "the focused slider did not take the wheel";
    x->key('z', false, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionValue(Param::posX, 0) == 10; }, kWindowWaitMs))
        << "one Ctrl+Z did not undo the gesture";

    x->requestClose(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, kWindowWaitMs));
    const auto restored = session();
    ASSERT_TRUE(restored);
    const LayerModel& first = *restored->layers().front();
    EXPECT_EQ(first.baseValue(Param::posX), 10) << "the scroll edited X, or one Ctrl+Z did not undo the gesture";
    EXPECT_EQ(first.baseValue(Param::posY), 20);
}
