// "Add Audio…" in the window, where sounds load in the background: the window goes on
// painting and its timers firing while a long sound loads, the busy cursor shows until the
// sound is in, a later choice wins over an earlier one, and closing mid-load leaves
// nothing behind.
#include "timeline/AddAudio.h"
#include "timeline/TimelinePanel.h"
#include "timeline/TransportBar.h"

#include "WidgetTestUtil.h"

#include "document/FilePanels.h"
#include "document/SoundLoading.h"
#include "model/ProjectModel.h"
#include "sound/SampleAudio.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <functional>

using namespace orvane;

namespace {

// A widget that counts the times it is painted.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

struct BackgroundAdd : ::testing::Test {
    static void SetUpTestSuite() { silenceMediaLogs(); }
    QTemporaryDir dir;
    std::unique_ptr<ProjectModel> owned = ProjectModel::demo();
    ProjectModel& p = *owned;
    ScriptedFilePanels panels;
    std::unique_ptr<TimelinePanel> panel;
    QStringList installed; // every sound the project was given

    void SetUp() override {
        loadSoundsInBackground(p);
        panel = std::make_unique<TimelinePanel>(p, addAudioCommand(panels, PlayerOutput::none), BottomEditors{});
        test::showAt(*panel, 1000, 320);
        QObject::connect(&p, &ProjectModel::changed, [this](ProjectModel::Field f) {
            if (f == ProjectModel::Field::audio && p.audio()) installed << p.audio()->path;
        });
    }
    void TearDown() override {
        panel.reset();
        owned.reset();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is always taken back";
    }
    // `seconds` of 48 kHz stereo: some tens of seconds take a while to decode and analyse.
    QString soundFile(const QString& name, double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * 48000);
        std::vector<float> s(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            s[2 * i] = static_cast<float>(0.4 * std::sin(0.03 * static_cast<double>(i)));
            s[2 * i + 1] = static_cast<float>(0.3 * std::sin(0.11 * static_cast<double>(i)));
        }
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFloatWav(path, s, 2, 48000));
        return path;
    }
    SoundLoading& sounds() { return SoundLoading::of(p); }
    void clickAddAudio() {
        QToolButton* add = panel->transportBar()->addAudioButton();
        test::click(*add, add->rect().center());
    }
    // Spins the event loop until no sound loads (at most 60 s).
    void waitForTheSound() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !sounds().isBusy(); }, 60000));
        QApplication::processEvents();
    }
    static bool busyCursorShows() {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c != nullptr && c->shape() == Qt::BusyCursor;
    }
};

} // namespace

TEST_F(BackgroundAdd, TheWindowKeepsPaintingWhileALongSoundLoads) {
    const QString file = soundFile(QStringLiteral("long.wav"), 40);
    PaintCounter counter;
    test::showAt(counter, 100, 40);
    // A timer that must keep firing, and a widget that must keep painting.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        counter.update();
    });
    timer.start(1);

    panels.soundPaths.push_back(file);
    clickAddAudio();
    // The click came back before the sound was in: the window is free, and shows it waits.
    EXPECT_EQ(panels.soundPanelsShown, 1);
    EXPECT_FALSE(p.audio());
    EXPECT_TRUE(sounds().isBusy());
    EXPECT_TRUE(busyCursorShows());

    const int paintsBefore = counter.paints;
    ticks = 0;
    waitForTheSound();
    EXPECT_GE(ticks, 3) << "timers fire while the sound loads";
    EXPECT_GE(counter.paints - paintsBefore, 2) << "the window paints while the sound loads";

    // Then the sound is in, as the synchronous command would have put it.
    ASSERT_TRUE(p.audio());
    EXPECT_EQ(p.audio()->path, file);
    EXPECT_DOUBLE_EQ(p.audio()->duration, 40.0);
    EXPECT_DOUBLE_EQ(p.duration(), 40.0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    panel->flush();
    QApplication::processEvents();
    EXPECT_TRUE(panel->transportBar()->addAudioButton()->isHidden());
}

TEST_F(BackgroundAdd, ALaterChoiceWinsAndTheEarlierNeverArrives) {
    const QString first = soundFile(QStringLiteral("first.wav"), 30);
    const QString second = soundFile(QStringLiteral("second.wav"), 2);
    panels.soundPaths.push_back(first);
    panels.soundPaths.push_back(second);
    clickAddAudio();
    clickAddAudio();
    EXPECT_TRUE(busyCursorShows());
    waitForTheSound();
    EXPECT_EQ(installed, QStringList{second});
    EXPECT_DOUBLE_EQ(p.duration(), 10.0); // the demo is longer than the 2 s sound
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A choice whose result already waits in the event queue is dropped as well.
    installed.clear();
    panels.soundPaths.push_back(first);
    panels.soundPaths.push_back(second);
    clickAddAudio();
    sounds().waitForWorkers();
    clickAddAudio();
    waitForTheSound();
    EXPECT_EQ(installed, QStringList{second});
}

TEST_F(BackgroundAdd, ASoundThatDoesNotLoadChangesNothingAndTheCursorComesBack) {
    const QString notes = dir.filePath(QStringLiteral("notes.wav"));
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound at all");
    f.close();
    panels.soundPaths.push_back(notes);
    clickAddAudio();
    waitForTheSound();
    EXPECT_FALSE(p.audio());
    EXPECT_EQ(p.duration(), 10);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // It says why, as the window's alert shows it.
    EXPECT_EQ(p.exportError().value_or(QString()),
              QStringLiteral("Cannot load the sound file \u201Cnotes.wav\u201D: it is not a sound file."));

    // A sound there already stays when the next choice does not load.
    const QString good = soundFile(QStringLiteral("good.wav"), 1);
    panels.soundPaths.push_back(good);
    clickAddAudio();
    waitForTheSound();
    ASSERT_TRUE(p.audio());
    p.setExportError(std::nullopt);
    // (The transport bar offers the command only without a sound; the node editor's does too.)
    startAddingAudio(p, dir.filePath(QStringLiteral("missing.wav")), PlayerOutput::none);
    waitForTheSound();
    ASSERT_TRUE(p.audio());
    EXPECT_EQ(p.audio()->path, good);
    EXPECT_EQ(p.exportError().value_or(QString()),
              QStringLiteral("Cannot load the sound file \u201Cmissing.wav\u201D: the file does not exist."));
}

TEST_F(BackgroundAdd, ClosingWhileASoundLoadsLeavesNothingBehind) {
    panels.soundPaths.push_back(soundFile(QStringLiteral("long.wav"), 40));
    clickAddAudio();
    ASSERT_TRUE(sounds().isBusy());
    // The window and its project go while the worker decodes; TearDown checks the
    // cursor, and the sanitizers any thread or memory left behind.
}

// A sound that has loaded waits while a menu is open, and comes in once it has closed:
// a sound added, and the same sound read again from its file.
TEST_F(BackgroundAdd, ALoadedSoundWaitsWhileAMenuIsOpen) {
    const QString file = soundFile(QStringLiteral("short.wav"), 1);
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    struct Case {
        const char* what;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"added", [&] { startAddingAudio(p, file, PlayerOutput::none); }},
        {"read again", [&] { sounds().reload(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<AudioTrack> before = p.audio();
        menu.popup(panel->mapToGlobal(QPoint(100, 100)));
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        c.start();
        sounds().waitForWorkers();
        // What the worker handed over has been through the event loop.
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
        EXPECT_EQ(p.audio(), before);
        EXPECT_TRUE(sounds().isBusy());
        menu.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sounds().isBusy(); }, 20000));
        ASSERT_TRUE(p.audio());
        EXPECT_NE(p.audio(), before);
        EXPECT_EQ(p.audio()->path, file);
    }
}
