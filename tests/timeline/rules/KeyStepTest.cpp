// Stepping from key to key by keys: which presses step, which key a step reaches from the
// picked key or from the playhead, and the pick and playhead that follow.
#include "timeline/rules/KeyStepping.h"

#include "TimelineTestUtil.h"

#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using namespace orvane::keysteps;
using test::key;

TEST(KeyStepping, CtrlWithAnArrowStepsAndThePlainArrowsAreLeftToTheFrames) {
    struct Case { int key; Qt::KeyboardModifiers mods; std::optional<int> want; };
    const Case cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, 1},
        {Qt::Key_Left, Qt::ControlModifier, -1},
        {Qt::Key_Right, Qt::ControlModifier | Qt::KeypadModifier, 1},
        {Qt::Key_Right, Qt::NoModifier, std::nullopt},
        {Qt::Key_Left, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
        {Qt::Key_Up, Qt::ControlModifier, std::nullopt},
        {Qt::Key_C, Qt::ControlModifier, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepDirection(c.key, c.mods), c.want) << c.key << " with " << c.mods.toInt();
}

TEST(KeyStepping, AStepReachesTheNextKeyFromThePickedOneOrFromThePlayhead) {
    // Two keys share 4 s.
    const KeyTrack keys{key(1), key(2.5), key(4), key(4), key(7)};
    using I = std::optional<std::size_t>;
    struct Case { const char* what; I picked; double playhead; int dir; I want; };
    const Case cases[] = {
        {"nothing picked, a key at the playhead: that key first", std::nullopt, 1, 1, 0},
        {"the same going back", std::nullopt, 1, -1, 0},
        {"nothing picked: the nearest after the playhead", std::nullopt, 3, 1, 2},
        {"nothing picked: the nearest before the playhead", std::nullopt, 3, -1, 1},
        {"keys at the playhead: the first of them forward", std::nullopt, 4, 1, 2},
        {"keys at the playhead: the last of them back", std::nullopt, 4, -1, 3},
        {"within a 120th of a second counts as at the playhead", std::nullopt, 2.5 + 1.0 / 120, 1, 1},
        {"picked at the playhead: the next in the track", 2, 4, 1, 3},
        {"picked at the playhead: the one before", 3, 4, -1, 2},
        {"picked at the playhead: on to the last", 3, 4, 1, 4},
        {"past the last key: nothing", 4, 7, 1, std::nullopt},
        {"before the first key: nothing", 0, 1, -1, std::nullopt},
        {"after every key, nothing picked: nothing forward", std::nullopt, 9, 1, std::nullopt},
        {"after every key, nothing picked: the last going back", std::nullopt, 9, -1, 4},
        {"before every key: nothing back", std::nullopt, 0, -1, std::nullopt},
        {"picked, but the playhead moved on: from the playhead", 0, 3, 1, 2},
        {"picked, but the playhead moved back: from the playhead", 4, 3, -1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(steppedKey(keys, c.picked, c.playhead, c.dir), c.want) << c.what;
    EXPECT_EQ(steppedKey({}, std::nullopt, 0, 1), std::nullopt);
}

// A key off the frame grid: the step to it leaves the playhead on its frame, and the next
// step goes on from the key, not back to it.
TEST(KeyStepping, APickedKeyOffTheFrameGridStaysTheStartOfTheNextStep) {
    const KeyTrack keys{key(0), key(0.02), key(1)};
    const auto toFrame = [](double t) { return std::round(t * 30) / 30; };
    EXPECT_EQ(steppedKey(keys, 1, 1.0 / 30, -1, toFrame), std::optional<std::size_t>(0));
    EXPECT_EQ(steppedKey(keys, 1, 1.0 / 30, 1, toFrame), std::optional<std::size_t>(2));
    // Without the frame rule the playhead is past that key, and the step back reaches it again.
    EXPECT_EQ(steppedKey(keys, 1, 1.0 / 30, -1), std::optional<std::size_t>(1));
}

TEST(KeyStepping, TheKeyReachedIsPickedAndThePlayheadMovesToIt) {
    ProjectModel project; // 30 fps
    LayerModel& layer = *project.layers().front();
    const Keyframe a = key(1, 10), b = key(2, 20);
    layer.setTrack(Param::scale, {a, b});
    layer.setTrack(Param::rotation, {key(0.5)});
    project.setSelectedID(std::nullopt);
    project.seek(1.5);

    EXPECT_EQ(stepPick(project, layer.id(), Param::scale, 1), 2.0);
    EXPECT_EQ(project.selectedKey(), (KeyRef{layer.id(), Param::scale, b.id}));
    EXPECT_EQ(project.selectedID(), layer.id());
    EXPECT_DOUBLE_EQ(project.time(), 2);
    EXPECT_EQ(stepPick(project, layer.id(), Param::scale, -1), 1.0);
    EXPECT_EQ(project.selectedKey(), (KeyRef{layer.id(), Param::scale, a.id}));
    EXPECT_DOUBLE_EQ(project.time(), 1);

    // Nothing before the first key: nothing changes.
    EXPECT_EQ(stepPick(project, layer.id(), Param::scale, -1), std::nullopt);
    EXPECT_EQ(project.selectedKey(), (KeyRef{layer.id(), Param::scale, a.id}));
    EXPECT_DOUBLE_EQ(project.time(), 1);

    // A key of another parameter picked: this track steps from the playhead.
    EXPECT_EQ(stepPick(project, layer.id(), Param::rotation, -1), 0.5);
    EXPECT_EQ(project.selectedKey()->param, Param::rotation);
    // No track, or a layer that is gone: nothing.
    EXPECT_EQ(stepPick(project, layer.id(), Param::posX, 1), std::nullopt);
    EXPECT_EQ(stepPick(project, QUuid::createUuid(), Param::scale, 1), std::nullopt);
    EXPECT_EQ(project.selectedKey()->param, Param::rotation);
}
