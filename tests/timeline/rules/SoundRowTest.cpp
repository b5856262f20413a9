/*
 * Checks the timeline's sound row: the shape of the waveform, the gesture on the row, its texts,
 * and what installing or removing a sound does to the project. The waveform is worked out from the
 * peaks, the sound's length, the timeline's length and the offset, with one stroke per point
 * column and only for the exposed stretch. The gesture decides between seeking and moving the
 * sound by how far the pointer went, and writes the offset to the project while the drag runs.
 * Installing a sound resets that offset.
 */
#include "timeline/rules/SoundRow.h"
#include "timeline/rules/TimelineLayout.h"

#include "TimelineTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

const QLocale kC = QLocale::c();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::vector<float> kPeaks{0, 1, 0.5f, 0.25f};   // a 4 s sound: one peak a second
} // namespace

// The exposed stretch is the whole row in each case, so an empty result comes from the sound or
// the timeline and not from clipping. The last two cases only touch the timeline: a start at 10 of
// 10 s, and an end at -4 + 4 = 0.
TEST(Waveform, NothingWithoutSomethingToShow) {
    struct Case { const char* what; std::vector<float> peaks; double d, shown, offset, W; };
    const Case cases[] = {
        {"width 1", kPeaks, 4, 10, 0, 1},
        {"no peaks", {}, 4, 10, 0, 100},
        {"zero-length sound", kPeaks, 0, 10, 0, 100},
        {"negative sound", kPeaks, -4, 10, 0, 100},
        {"NaN sound", kPeaks, kNaN, 10, 0, 100},
        {"zero-length timeline", kPeaks, 4, 0, 0, 100},
        {"negative timeline", kPeaks, 4, -10, 0, 100},
        {"NaN offset", kPeaks, 4, 10, kNaN, 100},
        {"sound after the end", kPeaks, 4, 10, 10, 100},
        {"sound before the start", kPeaks, 4, 10, -4, 100},
    };
    for (const Case& c : cases) {
        const WaveformShape w = waveformShape(c.peaks, c.d, c.shown, c.offset, c.W, 44, 0, c.W);
        EXPECT_FALSE(w.span) << c.what;
        EXPECT_TRUE(w.columns.empty()) << c.what;
    }
}

TEST(Waveform, SpanStartMarkAndOneStrokePerColumn) {
    // 10 s over 100 points: 0.1 s a point; the sound covers x 0...40.
    const WaveformShape w = waveformShape(kPeaks, 4, 10, 0, 100, 44, 0, 100);
    EXPECT_EQ(w.span, (Rect{0, 1, 40, 42}));
    EXPECT_EQ(w.startMark, (Rect{0, 1, 2, 42}));
    ASSERT_EQ(w.columns.size(), 40u);
    EXPECT_EQ(w.columns[0], (WaveColumn{0.5, 21.5, 22.5}));      // a silent slice still marks 1 point
    // Column 15 has its middle at 1.55 s, in the second peak, which is 1: 40 points high about the
    // middle of the row at 22. Column 25, at 2.55 s, falls on the peak 0.5 and gets half of that.
    EXPECT_EQ(w.columns[15], (WaveColumn{15.5, 2, 42}));         // the loudest fills H - 4
    EXPECT_EQ(w.columns[25], (WaveColumn{25.5, 12, 32}));
    EXPECT_EQ(w.columns[39].x, 39.5);
}

TEST(Waveform, ASoundStartingBeforeZeroHasNoStartMark) {
    const WaveformShape w = waveformShape(kPeaks, 4, 10, -2, 100, 44, 0, 100);
    // Two of the four seconds lie before zero, so 20 points are left and the first column starts
    // midway through the sound.
    EXPECT_EQ(w.span, (Rect{0, 1, 20, 42}));
    EXPECT_FALSE(w.startMark);
    ASSERT_EQ(w.columns.size(), 20u);
    EXPECT_EQ(w.columns[0], (WaveColumn{0.5, 12, 32}));          // the sound at 2.05 s

    const WaveformShape late = waveformShape(kPeaks, 4, 10, 8, 100, 44, 0, 100);
    EXPECT_EQ(late.span, (Rect{80, 1, 20, 42}));                 // cut at the end of the row
    EXPECT_EQ(late.startMark, (Rect{80, 1, 2, 42}));
    EXPECT_EQ(late.columns.size(), 20u);
}

TEST(Waveform, OnlyTheExposedColumns) {
    const WaveformShape w = waveformShape(kPeaks, 4, 10, 0, 100, 44, 10, 20);
    ASSERT_FALSE(w.columns.empty());
    // One column more than asked for is allowed on each side, which makes 12 for these 10 points.
    EXPECT_GE(w.columns.front().x, 9);
    EXPECT_LE(w.columns.back().x, 21);
    EXPECT_LE(w.columns.size(), 12u);

    // A sound of 1e9 s on a timeline as long, at the widest a widget may be.
    const std::vector<float> peaks(3000, 0.5f);
    const double W = tl::kMaxWidgetSize;
    const WaveformShape big = waveformShape(peaks, 1e9, 1e9, 0, W, 44, 5e6, 5e6 + 1400);
    // The count follows the 1400 exposed points, whatever the width of the row or the length of
    // the sound.
    EXPECT_LE(big.columns.size(), 1402u);
    EXPECT_GE(big.columns.size(), 1400u);
}

TEST(SoundRowGesture, ATapSeeksADragMovesTheSound) {
    ProjectModel p;    // 10 s at 30 fps, playhead at 10
    p.setAudio(test::sound(10));
    SoundRowGesture g;

    g.press();
    g.move(p, 100, 2);
    g.move(p, 100, -3);       // exactly 3 points is still a tap
    // A tap seeks to where it is released: 250 points at 100 per second are 2.5 s.
    g.release(p, 100, 250);
    EXPECT_DOUBLE_EQ(p.time(), 2.5);
    EXPECT_EQ(p.audioOffset(), 0);

    g.press();
    g.move(p, 100, 150);
    EXPECT_TRUE(g.dragging());
    EXPECT_DOUBLE_EQ(p.audioOffset(), 1.5);
    // Hardly more than the tap distance, but the drag has begun, so coming back near the start
    // moves the sound instead of turning into a tap.
    g.move(p, 100, 3.1);      // snaps to 0 within seven points
    EXPECT_EQ(p.audioOffset(), 0);
    g.move(p, 100, 101.2);    // the frame nearest 1.012 s
    EXPECT_DOUBLE_EQ(p.audioOffset(), 1.0);
    // As a tap this release would seek to 9 s.
    g.release(p, 100, 900);
    EXPECT_DOUBLE_EQ(p.time(), 2.5);   // a drag never seeks
    EXPECT_FALSE(g.dragging());

    // Left and right limits come from the model: -(10 - 0.1) and 10 - 0.1.
    g.press();
    // 500 s to the left, held at the limit that keeps a tenth of a second of the sound on the
    // timeline.
    g.move(p, 100, -50000);
    EXPECT_DOUBLE_EQ(p.audioOffset(), -9.9);
    g.move(p, 100, 50000);
    EXPECT_DOUBLE_EQ(p.audioOffset(), 9.9);
    g.release(p, 100, 0);
    // Each drag starts from the offset it found.
    g.press();
    g.move(p, 100, -10);
    // 10 points back are 0.1 s off the 9.9 that the last drag left, and 9.8 s is frame 294
    // exactly.
    EXPECT_DOUBLE_EQ(p.audioOffset(), 9.8);
}

TEST(SoundLabel, NameAndStart) {
    auto s = test::sound(3);
    EXPECT_EQ(soundName(*s), "beat.wav");
    const QLocale german(QLocale::German, QLocale::Germany);
    // An offset within a millionth of a second of zero counts as a start at zero and gets no text.
    const struct {
        double offset;
        const char* c;
        const char* german;
    } starts[] = {
        {0, "", ""},
        {1e-6, "", ""},
        {-1e-6, "", ""},
        {1.5, "starts at 1.50 s", "starts at 1,50 s"},
        {-0.25, "starts at -0.25 s", "starts at -0,25 s"},
    };
    for (const auto& s : starts) {
        EXPECT_EQ(soundStartText(s.offset, kC), s.c) << s.offset;
        EXPECT_EQ(soundStartText(s.offset, german), QString::fromUtf8(s.german)) << s.offset;
    }
    // The forms a narrow label falls back on keep the locale too.
    EXPECT_EQ(soundStartTexts(-123456.5, german),
              QStringList({"starts at -123456,50 s", "starts at -1,235E5 s", "starts at -1,23E5 s",
                           "starts at -1,2E5 s", "starts at -1E5 s"}));
    EXPECT_EQ(soundRowTip(), "Drag sideways to move the sound in time. Click to jump there.");
    EXPECT_EQ(removeSoundTip(), "Remove the audio");
}

// The project grows to fit the sound but never shrinks, as with 20 s and 12.34 s, and stops at 600
// s. A sound already on a whole tenth keeps its length, while the smallest excess goes up a step:
// 10.0000001 gives 10.1.
TEST(InstallSound, LengthensToTheSoundRoundedUpToATenth) {
    struct Case { double project, sound, want; };
    const Case cases[] = {
        {10, 12.34, 12.4}, {20, 12.34, 20}, {10, 700, 600}, {10, 12.3, 12.3},
        {10, 10, 10},      {0.5, 0.51, 0.6}, {10, 10.0000001, 10.1},
    };
    for (const Case& c : cases) {
        ProjectModel p;
        p.setDuration(c.project);
        installSound(p, test::sound(c.sound));
        EXPECT_DOUBLE_EQ(p.duration(), c.want) << c.project << " " << c.sound;
    }
    EXPECT_DOUBLE_EQ(ceilToTenth(12.34), 12.4);
    EXPECT_DOUBLE_EQ(ceilToTenth(12.3), 12.3);
    EXPECT_DOUBLE_EQ(ceilToTenth(0.01), 0.1);
}

TEST(InstallSound, PausesAndStartsTheNewSoundAtZero) {
    ProjectModel p;
    // A clock that stands at 0 keeps playback from depending on a real sound device.
    p.setMediaClock([] { return 0.0; });
    p.setAudio(test::sound(5));
    p.setAudioOffset(3);
    p.setBands({AudioBand::presets()[0]});
    p.play();
    // The pause checked below would prove nothing if the project were not playing here.
    ASSERT_TRUE(p.isPlaying());
    int audioWrites = 0;
    QObject::connect(&p, &ProjectModel::changed, [&](ProjectModel::Field f) { audioWrites += f == ProjectModel::Field::audio; });
    auto next = test::sound(4);
    installSound(p, next);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.audio(), next);
    EXPECT_EQ(p.audioOffset(), 0);
    // The new sound replaces the old one in a single write, with no moment of silence notified in
    // between.
    EXPECT_EQ(audioWrites, 1);
    EXPECT_EQ(p.bands().size(), 1u);
    // The sound of 4 s fits into the 10 s, so the duration stays.
    EXPECT_EQ(p.duration(), 10);

    removeSound(p);
    EXPECT_EQ(p.audio(), nullptr);
    EXPECT_EQ(p.bands().size(), 1u);   // bands and links stay
}
