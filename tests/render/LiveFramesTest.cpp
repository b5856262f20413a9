// The live canvas's frames drawn beside the window's thread: the picture is the export
// renderer's, the newest edit wins over a frame still drawing (which is never shown),
// playback shows the frame drawing and then only the newest, and going stops a frame.
// Drawings that wait at a gate make every order certain.
#include "DrawKit.h"

#include "render/ExportFrame.h"
#include "render/LiveFrames.h"

#include "model/ProjectModel.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

using namespace orvane;
using namespace orvane::drawkit;

namespace {

// Frames told apart by their frame index, which a gated drawing paints as its picture's red.
LiveFrames::Inputs marked(long long index) {
    auto frame = std::make_shared<FrameData>();
    frame->frameIndex = index;
    return {std::move(frame), QSize(4, 3), 1};
}
int markOf(const QImage& image) { return image.isNull() ? -1 : qRed(image.pixel(0, 0)); }

// A drawing that holds every frame until the test opens the gate or the frame is told to
// stop, noting what began and whether it saw its stop.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    std::vector<long long> began;
    std::vector<long long> stopped;

    LiveFrames::Draw draw() {
        return [this](LiveFrames::Inputs& in, QImage& image, const std::atomic<bool>& stop) {
            std::unique_lock lock(mutex);
            began.push_back(in.frame->frameIndex);
            changed.notify_all();
            // The stop is set without our lock: looked at again every millisecond.
            while (!open && !stop.load()) changed.wait_for(lock, std::chrono::milliseconds(1));
            if (stop.load()) stopped.push_back(in.frame->frameIndex);
            image = QImage(in.pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(qRgb(int(in.frame->frameIndex), 0, 0));
            return true;
        };
    }
    bool hasBegun(std::size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return began.size() >= n; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// What the frames show, one entry per shown frame.
struct Shown {
    explicit Shown(LiveFrames& f) {
        QObject::connect(&f, &LiveFrames::shown, &f, [this, &f] { marks.push_back(markOf(f.image())); });
    }
    std::vector<int> marks;
};

bool settles(const LiveFrames& frames) { return QTest::qWaitFor([&] { return frames.current(); }, 60000); }

// Frames of the index set last, drawn at the gate, and what they showed.
struct GatedFrames : ::testing::Test {
    Gate gate;
    long long index = 1;
    LiveFrames frames{[this] { return marked(index); }, nullptr, nullptr, gate.draw()};
    Shown shown{frames};
    // Frame 1 asked for; true once it has begun drawing.
    bool firstBegun(bool supersede) {
        frames.inputsChanged(supersede);
        return gate.hasBegun(1);
    }
};

TEST_F(GatedFrames, AFrameSupersededWhileItDrawsIsNeverShown) {
    ASSERT_TRUE(firstBegun(true));
    EXPECT_FALSE(frames.current());
    // An edit while frame 1 draws: it is told to stop, and frame 2 is drawn instead.
    index = 2;
    frames.inputsChanged(true);
    ASSERT_TRUE(gate.hasBegun(2));
    gate.release();
    ASSERT_TRUE(settles(frames));
    EXPECT_EQ(shown.marks, std::vector<int>{2});
    EXPECT_EQ(gate.stopped, std::vector<long long>{1});
    EXPECT_EQ(markOf(frames.image()), 2);
    EXPECT_EQ(frames.started(), 2);
}

TEST_F(GatedFrames, AFrameFinishingAsANewerIsAskedForIsNeverShown) {
    // Frame 1 is not held: the edit comes as it finishes, before or after its picture is
    // handed back, and either way the picture is dropped.
    gate.release();
    ASSERT_TRUE(firstBegun(true));
    index = 2;
    frames.inputsChanged(true); // the event loop has not run: frame 1 cannot have been shown
    ASSERT_TRUE(settles(frames));
    EXPECT_EQ(shown.marks, std::vector<int>{2});
}

TEST_F(GatedFrames, WhilePlayingTheFrameDrawingIsShownThenOnlyTheNewest) {
    ASSERT_TRUE(firstBegun(false));
    // The clock moves the playhead three times while frame 1 draws: it is not stopped,
    // and no frame is asked for until it has come back.
    for (long long i = 2; i <= 4; ++i) {
        index = i;
        frames.inputsChanged(false);
    }
    EXPECT_EQ(frames.started(), 1);
    gate.release();
    ASSERT_TRUE(settles(frames));
    EXPECT_EQ(shown.marks, (std::vector<int>{1, 4}));
    EXPECT_TRUE(gate.stopped.empty());
    EXPECT_EQ(frames.started(), 2);
}

TEST(LiveFrames, GoingWhileAFrameDrawsStopsIt) {
    Gate gate;
    bool gone = false;
    {
        auto frames = std::make_unique<LiveFrames>([] { return marked(1); }, nullptr, nullptr, gate.draw());
        QObject::connect(frames.get(), &QObject::destroyed, [&] { gone = true; });
        frames->inputsChanged(true);
        ASSERT_TRUE(gate.hasBegun(1));
        frames.reset(); // returns once the frame has stopped and the thread has ended
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(gate.stopped, std::vector<long long>{1});
    // Nothing of it arrives afterwards.
    QCoreApplication::processEvents();
}

TEST(LiveFrames, AnEmptySizeShowsNoPictureAtOnce) {
    LiveFrames frames([] { return LiveFrames::Inputs{}; });
    Shown shown(frames);
    frames.inputsChanged(true);
    EXPECT_TRUE(frames.current());
    EXPECT_TRUE(frames.image().isNull());
    EXPECT_EQ(shown.marks, std::vector<int>{-1});
}

// With the real renderer, many edits in a row (each superseding the frame drawing): what
// is shown in the end is, byte for byte, the export renderer's picture of the last one,
// at the size in device pixels and carrying the screen's ratio.
TEST(LiveFrames, ShowsTheExportRenderersPictureOfTheNewestInputs) {
    auto project = ProjectModel::demo();
    project->setLook(preset("Phosphor"));
    double time = 1;
    // The curves are left to the drawing thread, and given back to the layers.
    const auto inputs = [&] {
        return LiveFrames::Inputs{std::make_shared<FrameData>(FrameData::buildLeavingCurves(*project, time, true)),
                                  QSize(331, 207), 1.5};
    };
    int back = 0;
    LiveFrames frames(inputs, [&](const FrameData& f) {
        f.giveCurvesTo(*project);
        ++back;
    });
    Shown shown(frames);
    for (int i = 0; i < 8; ++i) {
        time = 1 + 0.37 * i;
        frames.inputsChanged(true);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(settles(frames));
    ASSERT_FALSE(shown.marks.empty());
    // Those begun came back, shown or not (one replaced before it began does not).
    EXPECT_GE(back, 1);
    EXPECT_LE(back, frames.started());
    EXPECT_TRUE(FrameData::buildLeavingCurves(*project, time, true).leftCurves.empty());
    QImage expected;
    ASSERT_TRUE(renderExportFrame(FrameData::build(*project, time, true), 331, 207, expected));
    const QImage& image = frames.image();
    EXPECT_EQ(image.size(), QSize(331, 207));
    EXPECT_EQ(image.devicePixelRatio(), 1.5);
    EXPECT_EQ(image.format(), expected.format());
    EXPECT_EQ(image.constBits() ? QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())
                                : QByteArray(),
              QByteArray(reinterpret_cast<const char*>(expected.constBits()), expected.sizeInBytes()));
}

// A frame told to stop leaves out the layers it has not begun: with the stop set from the
// start it is the frame without layers.
TEST(LiveFrames, TheRendererLeavesOutTheLayersOfAStoppedFrame) {
    FrameData frame = sampleFrame();
    frame.look = preset("Phosphor");
    const std::atomic<bool> stop{true};
    QImage stopped, empty;
    ASSERT_TRUE(renderExportFrame(frame, 300, 200, stopped, &stop));
    frame.layers.clear();
    ASSERT_TRUE(renderExportFrame(frame, 300, 200, empty));
    EXPECT_EQ(stopped, empty);
}

} // namespace
