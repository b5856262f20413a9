#include "timeline/SoundRowView.h"
#include "timeline/rules/TimelineLayout.h"

#include "TimelineTestUtil.h"
#include "WidgetTestUtil.h"

#include "editor/Theme.h"

#include <gtest/gtest.h>

using namespace orvane;
using test::at;

namespace {

struct SoundRowFixture : testing::Test {
    ProjectModel p;   // 10 s at 30 fps
    SoundRowView view{p};
    const double pps = 100;
    void SetUp() override {
        p.setAudio(test::sound(4, std::vector<float>(3000, 1.0f)));
        p.seek(0);
        view.setPps(pps);
        test::showAt(view, contentWidth(p.duration(), pps), 44);
    }
};

} // namespace

TEST_F(SoundRowFixture, ATapSeeksADragMovesTheSound) {
    test::dragFromTo(view, at(250, 20), at(253, 20));   // 3 points: a tap, at the release point
    EXPECT_DOUBLE_EQ(p.time(), 76.0 / 30);
    test::click(view, at(250, 20));
    EXPECT_DOUBLE_EQ(p.time(), 2.5);
    EXPECT_EQ(p.audioOffset(), 0);

    test::dragFromTo(view, at(250, 20), at(400, 20));
    EXPECT_DOUBLE_EQ(p.audioOffset(), 1.5);
    EXPECT_DOUBLE_EQ(p.time(), 2.5);

    test::dragFromTo(view, at(300, 20), at(-900, 20));
    EXPECT_DOUBLE_EQ(p.audioOffset(), -3.9);   // at most the sound's length less 0.1 s before 0
}

TEST_F(SoundRowFixture, PaintsTheWaveformAtItsOffset) {
    QApplication::processEvents();
    QImage img = test::grabbed(view);
    EXPECT_LT(test::distance(img.pixel(100, 22), theme::soundColor()), 100);   // inside the sound
    EXPECT_GT(test::distance(img.pixel(600, 22), theme::soundColor()), 200);   // after its end
    p.setAudioStart(5);
    QApplication::processEvents();
    img = test::grabbed(view);
    EXPECT_GT(test::distance(img.pixel(100, 22), theme::soundColor()), 200);
    EXPECT_LT(test::distance(img.pixel(600, 22), theme::soundColor()), 100);
    // Zero-length timelines and sounds draw nothing and take no clicks.
    p.setDuration(0);
    QApplication::processEvents();
    img = test::grabbed(view);
    EXPECT_GT(test::distance(img.pixel(0, 22), theme::soundColor()), 200);
    test::click(view, at(5, 20));
    EXPECT_DOUBLE_EQ(p.time(), 0);
}

TEST_F(SoundRowFixture, RemovingTheSoundWhilePlayingStops) {
    p.setMediaClock([] { return 0.0; });
    p.play();
    removeSound(p);
    EXPECT_FALSE(p.isPlaying());
    QApplication::processEvents();
    test::click(view, at(250, 20));    // no sound: the row takes no clicks
    EXPECT_EQ(p.time(), 0);
}
