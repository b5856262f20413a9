// The windowed program on a private X server follows its sound file: a mix rendered again
// and renamed over the project's sound is what the window's timeline then shows, and a
// movie rendered from the window's Export menu carries it, sample for sample. Where to
// click is read from a twin of the window built in this process at the same size.
#include "ChildHome.h"
#include "WindowedChild.h"
#include "XServer.h"

#include "SameSound.h"
#include "TwinLook.h"
#include "app/Menus.h"
#include "app/Shell.h"
#include "app/Updater.h"
#include "document/FilePanels.h"
#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"
#include "sound/SampleAudio.h"
#include "timeline/SoundRowView.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <numbers>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

constexpr int kRate = 8000;
constexpr double kSeconds = 4;
constexpr std::uint32_t kUp = 0xff52;     // XK_Up
constexpr std::uint32_t kReturn = 0xff0d; // XK_Return

// A 4 s sine, loud in one half and nearly silent in the other.
bool writeHalfLoud(const QString& path, bool loudFirst) {
    std::vector<float> s(static_cast<std::size_t>(kSeconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool first = i < s.size() / 2;
        const double amp = first == loudFirst ? 0.8 : 0.01;
        s[i] = static_cast<float>(amp * std::sin(2 * std::numbers::pi * 300 * static_cast<double>(i) / kRate));
    }
    return writeFloatWav(path, s, 1, kRate);
}

// The waveform's ink in the left and the right half of the sound row: its teal pixels.
struct Halves {
    long left = 0, right = 0;
};
Halves waveformInk(const QImage& shot, const QRect& row) {
    Halves h;
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = row.top(); y <= row.bottom() && y < img.height(); ++y)
        for (int x = row.left(); x <= row.right() && x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qGreen(c) > 120 && qBlue(c) > 110 && qGreen(c) - qRed(c) > 60) (x < row.center().x() ? h.left : h.right) += 1;
        }
    return h;
}

class SoundFollowRun : public WindowedTest {};

} // namespace

TEST_F(SoundFollowRun, ASoundReplacedOnTheDiskIsWhatTheWindowShowsAndTheMovieCarries) {
    const QString sound = dir.filePath("mix.wav");
    ASSERT_TRUE(writeHalfLoud(sound, true));
    // A small project as long as its sound, the sound at 0.
    auto saved = ProjectModel::demo();
    saved->setCanvas(64, 64);
    saved->setDuration(kSeconds);
    saved->setFPS(10);
    auto named = std::make_shared<AudioTrack>();
    named->path = sound;
    named->duration = kSeconds;
    saved->setAudio(named);
    saved->setAudioOffset(0);
    const QString file = dir.filePath("Mix.orvane");
    QString error;
    ASSERT_TRUE(writeProject(*saved, file, &error)) << error.toStdString();

    // The twin: the same project in a window of the program's size.
    prepareTwinLook();
    auto twinProject = ProjectModel::demo();
    ASSERT_TRUE(readProject(*twinProject, file, &error)) << error.toStdString();
    ScriptedFilePanels twinPanels;
    auto twin = makeMainWindow(*twinProject, twinPanels);
    Updater updater; // never asked to check here
    installMenus(*twin, *twinProject, twinPanels, updater);
    twin->resize(1320, 900);
    twin->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return twin->findChild<SoundRowView*>() != nullptr; }, kWindowWaitMs));
    const SoundRowView* twinRow = twin->findChild<SoundRowView*>();
    const QRect row(twinRow->mapTo(twin.get(), QPoint(0, 0)), twinRow->size());
    const QToolButton* exportButton = twin->exportButton();
    const QPoint exportAt = exportButton->mapTo(twin.get(), exportButton->rect().center());

    auto program = start({"Mix.orvane"});
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->title(window) == shownTitle("Mix"); }, kWindowWaitMs));
    ASSERT_EQ(x->size(window), QSize(1320, 900));
    ASSERT_TRUE(x->canFakeInput());
    // The loaded sound: loud at the left of its row.
    Halves ink;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        ink = waveformInk(x->grab(window), row);
        return ink.left > 4 * ink.right && ink.left > 200;
    }, kWindowWaitMs)) << "the sound row does not show the sound: " << ink.left << " / " << ink.right;

    // The mix rendered again, loud at the right, and renamed over the file.
    const QString fresh = dir.filePath("mix.render");
    ASSERT_TRUE(writeHalfLoud(fresh, false));
    ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(sound).constData()), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        ink = waveformInk(x->grab(window), row);
        return ink.right > 4 * ink.left && ink.right > 200;
    }, kWindowWaitMs)) << "the window still shows the old sound: " << ink.left << " / " << ink.right;

    // Export, Render Movie…, and the save panel's proposed name in the project's folder.
    // Keys go out once what takes them is there: the menu shown (it takes the keys while
    // it is open), then the panel holding the focus.
    const auto otherWindow = [&] {
        for (const std::uint32_t w : x->viewableWindowsOf(program->pid()))
            if (w != window) return w;
        return std::uint32_t{0};
    };
    x->focus(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->focusedWindow() == window; }, kWindowWaitMs)) << "the window has no focus";
    x->click(window, exportAt);
    std::uint32_t menu = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = otherWindow()) != 0; }, kWindowWaitMs)) << "no Export menu";
    x->key(kUp); // "Export Lines as SVG…", the last item
    x->key(kUp); // "Render Movie…"
    x->key(kReturn);
    std::uint32_t panel = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        panel = otherWindow();
        return panel != 0 && panel != menu;
    }, kWindowWaitMs)) << "no save panel";
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->focusedWindow() == panel; }, kWindowWaitMs)) << "the save panel has no focus";
    x->key(kReturn);
    const QString movie = dir.filePath("orvane.mov");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(movie); }, kWindowWaitMs)) << QDir(dir.path()).entryList().join(", ").toStdString();
    // The movie takes its name only once complete.
    const MovieInfo info = probeMovie(movie);
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.count(TrackKind::audio), 1);
    EXPECT_TRUE(carriesSoundOf(movie, sound, static_cast<std::size_t>(kSeconds * kRate)));

    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
}
