// The windowed program started for real on a private X server: it shows its window,
// opens the project named on its command line, quits when the window is closed or on
// SIGTERM, SIGINT or SIGHUP (but runs on after SIGHUP when started under nohup), writes
// the session file, restores it at the next start, and a second start hands its file to
// the running one, however busy it is and however many files it is given. Each test runs
// in a home of its own.
#include "ChildHome.h"
#include "FileFaultTable.h"
#include "WindowedChild.h"
#include "WindowPicture.h"
#include "XServer.h"

#include "TwinLook.h"
#include "app/Shell.h"
#include "document/Document.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "model/ProjectModel.h"
#include "timeline/SoundRowView.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <vector>

using namespace orvane;
using orvane::test::kWindowWaitMs;

namespace {

using Program = WindowedChild;

// The pixels of text in `shown`: light grey ink, as labels draw it on the dark panels.
int textInk(const QImage& shown) {
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            ink += qGray(c) > 90 && std::abs(qRed(c) - qGreen(c)) < 16 && std::abs(qGreen(c) - qBlue(c)) < 16;
        }
    return ink;
}

const QStringList kLayerNames{"Comet Ring", "Quiet Star", "Slow Petals"};

class WindowedProgram : public WindowedTest {
protected:
    // A project file with the layers of kLayerNames, as File, Save writes it.
    QString writeSpiral() {
        auto project = ProjectModel::demo();
        while (project->layers().size() < static_cast<std::size_t>(kLayerNames.size())) project->addLayer();
        for (int i = 0; i < kLayerNames.size(); ++i) project->layers()[i]->setName(kLayerNames[i]);
        const QString path = dir.filePath("Spiral.orvane");
        QString error;
        EXPECT_TRUE(writeProject(*project, path, &error)) << error.toStdString();
        return path;
    }

    // A project file `name` whose sound is `sound` (`seconds` long) at offset 1.5.
    void writeProjectWithSound(const QString& name, const QString& sound, double seconds) {
        auto project = ProjectModel::demo();
        auto track = std::make_shared<AudioTrack>();
        track->path = sound;
        track->duration = seconds;
        project->setAudio(track);
        project->setAudioOffset(1.5);
        QString error;
        ASSERT_TRUE(writeProject(*project, dir.filePath(name), &error)) << error.toStdString();
    }



    // A program started without a file, once its window shows the blank project; `window`
    // stays 0 when it does not.
    std::unique_ptr<Program> startBlank(std::uint32_t& window) {
        auto program = start();
        window = windowOf(*program);
        if (window != 0 && !titleBecomes(window, "Untitled")) window = 0;
        return program;
    }

    bool titleBecomes(std::uint32_t window, const QString& title, int ms = kWindowWaitMs) {
        return QTest::qWaitFor([&] { return x->title(window) == shownTitle(title); }, ms);
    }

    // The session file names `sound` at offset 1.5, as writeProjectWithSound placed it.
    void expectTheSessionNamesTheSound(const QString& sound) {
        const auto session = readSessionFile(home.sessionFile());
        ASSERT_TRUE(session.ok()) << session.error;
        EXPECT_EQ(session.value->project.audioPath, sound);
        EXPECT_EQ(session.value->project.audioOffset, 1.5);
    }

    // True once the window, resized to `size`, shows itself painted at that size (its side
    // column at the right edge): its thread turned and answered.
    bool paintsAtSize(std::uint32_t window, const QSize& size, int ms = 60000) {
        x->resize(window, size);
        return QTest::qWaitFor([&] {
            const QImage shown = x->grab(window);
            return shown.size() == size && std::abs(shown.width() - measure(shown).sideLeft - 350) <= 1;
        }, ms);
    }

    // The layer names and file of the session file, read back by the program's own code.
    QStringList sessionLayers(QString* file = nullptr) {
        ProjectModel restored;
        if (!History::of(restored).restoreSession(home.sessionFile())) return {};
        QStringList names;
        for (const auto& layer : restored.layers()) names << layer->name();
        if (file) *file = restored.fileURL().value_or(QString());
        return names;
    }

};

TEST_F(WindowedProgram, OpensItsFileQuitsOnCloseAndTheNextStartRestoresIt) {
    const QString spiral = writeSpiral();
    auto first = start({"Spiral.orvane"});
    const std::uint32_t window = windowOf(*first);
    ASSERT_NE(window, 0u) << first->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    // The window's default size (no window manager here to change it).
    EXPECT_EQ(x->size(window), QSize(1320, 900));
    // On the screen: the side column at the right, the project's picture on the canvas.
    QImage shown;
    Layout l;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = x->grab(window);
        l = measure(shown);
        return litInSquare(shown, l) > 500;
    }, kWindowWaitMs));
    if (!shown.isNull()) {
        EXPECT_NEAR(shown.width() - l.sideLeft, 350, 1);
        EXPECT_NEAR(l.canvasLeft, 191, 1);
        expectCanvasInSquare(shown, l);
    }

    // Closing the window as a window manager does quits the program, which writes the session.
    x->requestClose(window);
    EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
    ASSERT_TRUE(QFile::exists(home.sessionFile()));
    QString file;
    EXPECT_EQ(sessionLayers(&file), kLayerNames);
    EXPECT_EQ(QFileInfo(file).canonicalFilePath(), QFileInfo(spiral).canonicalFilePath());

    // The next start, with no file, comes back to the same project.
    auto second = start();
    const std::uint32_t again = windowOf(*second);
    ASSERT_NE(again, 0u) << second->errors().toStdString();
    EXPECT_TRUE(titleBecomes(again, "Spiral")) << x->title(again).toStdString();
    second->terminate();
    EXPECT_TRUE(second->exitedCleanly()) << second->errors().toStdString();
    EXPECT_EQ(sessionLayers(), kLayerNames);
}

// A project at the limits of the file format, 10,000 layers, the first named with 10 MB:
// the window opens it and answers (it paints again at a new size), quits when closed and
// keeps the whole name in its session, and the next start restores it and answers too.
// Nothing says that a text could not be laid out.
TEST_F(WindowedProgram, AProjectAtTheLimitsOpensAnswersAndQuitsKeepingItsLongName) {
    constexpr std::size_t kLayers = 10'000;
    QString longName = QStringLiteral("Spiral ");
    longName.resize(10 << 20, QLatin1Char('n'));
    {
        ProjectModel project;
        std::vector<LayerPtr> layers;
        for (std::size_t i = 0; i < kLayers; ++i) {
            auto l = std::make_shared<LayerModel>(QUuid::createUuid());
            l->setName(i == 0 ? longName : QStringLiteral("Layer %1").arg(i + 1));
            layers.push_back(std::move(l));
        }
        project.setLayers(std::move(layers));
        project.setSelectedID(project.layers().front()->id());
        QString error;
        ASSERT_TRUE(writeProject(project, dir.filePath("Limits.orvane"), &error)) << error.toStdString();
    }
    const auto answers = [&](std::uint32_t window, const QSize& size) { return paintsAtSize(window, size); };

    auto first = start({"Limits.orvane"});
    const std::uint32_t window = windowOf(*first);
    ASSERT_NE(window, 0u) << first->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Limits")) << x->title(window).toStdString();
    EXPECT_TRUE(answers(window, QSize(1500, 960))) << "the window did not paint at its new size";
    x->requestClose(window);
    EXPECT_TRUE(first->exitedCleanly());
    EXPECT_FALSE(first->errors().contains("glyph")) << first->errors().left(400).toStdString();
    const QStringList kept = sessionLayers();
    ASSERT_EQ(static_cast<std::size_t>(kept.size()), kLayers);
    EXPECT_TRUE(kept.front() == longName);

    auto second = start();
    const std::uint32_t again = windowOf(*second);
    ASSERT_NE(again, 0u) << second->errors().toStdString();
    EXPECT_TRUE(titleBecomes(again, "Limits")) << x->title(again).toStdString();
    EXPECT_TRUE(answers(again, QSize(1400, 920))) << "the restored window did not paint at its new size";
    second->terminate();
    EXPECT_TRUE(second->exitedCleanly());
    EXPECT_FALSE(second->errors().contains("glyph")) << second->errors().left(400).toStdString();
}

// A project file that is still being read (held, as a disk or a share that stopped
// answering holds a read) leaves the window answering: it paints at a new size while the
// file is read, and opens the file once it has been read.
TEST_F(WindowedProgram, TheWindowAnswersWhileItsFileIsReadAndOpensItOnceRead) {
    const QString spiral = writeSpiral();
    FileFaultTable faults(dir.filePath("faults"));
    home.fileFaults = faults.path();
    faults.hold(spiral);
    auto program = start({"Spiral.orvane"});
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    EXPECT_TRUE(paintsAtSize(window, QSize(1500, 960))) << "the window did not paint while its file was read";
    EXPECT_EQ(x->title(window), shownTitle("Untitled")) << "the file opened while its read was held";
    faults.clear();
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    EXPECT_TRUE(paintsAtSize(window, QSize(1400, 920)));
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly());
    EXPECT_EQ(sessionLayers(), kLayerNames);
}

// Closing the window while its file is still being read (held for longer than any wait
// here) quits within the bounded quit: the session keeps what the window had, and the
// file read is given up, never applied.
TEST_F(WindowedProgram, ClosedWhileItsFileIsReadItQuitsKeepingWhatItHad) {
    const QString spiral = writeSpiral();
    FileFaultTable faults(dir.filePath("faults"));
    home.fileFaults = faults.path();
    faults.hold(spiral, 600);
    auto program = start({"Spiral.orvane"});
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    ASSERT_TRUE(paintsAtSize(window, QSize(1500, 960)));
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
    QString file;
    const QStringList kept = sessionLayers(&file);
    EXPECT_FALSE(kept.isEmpty()) << "no session was written";
    EXPECT_NE(kept, kLayerNames);
    EXPECT_TRUE(file.isEmpty()) << file.toStdString();
}

// The session is read before the window shows: while its read is held (as a slow disk
// holds it) no window is shown frozen, and the window then comes up with the session
// restored, answering.
TEST_F(WindowedProgram, NoWindowShowsHeldWhileTheSessionIsRead) {
    writeSpiral();
    {
        auto first = start({"Spiral.orvane"});
        const std::uint32_t window = windowOf(*first);
        ASSERT_NE(window, 0u) << first->errors().toStdString();
        ASSERT_TRUE(titleBecomes(window, "Spiral"));
        x->requestClose(window);
        ASSERT_TRUE(first->exitedCleanly());
    }
    FileFaultTable faults(dir.filePath("faults"));
    home.fileFaults = faults.path();
    faults.hold(home.sessionFile(), 600);
    auto second = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->holdsOpen(home.sessionFile()); }, kWindowWaitMs))
        << second->errors().toStdString();
    EXPECT_EQ(x->viewableWindowOf(second->pid()), 0u) << "a window showed while its session was read";
    faults.clear();
    const std::uint32_t window = windowOf(*second);
    ASSERT_NE(window, 0u) << second->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    EXPECT_TRUE(paintsAtSize(window, QSize(1500, 960)));
    second->terminate();
    EXPECT_TRUE(second->exitedCleanly());
}

TEST_F(WindowedProgram, QuitsOnSigtermSigintOrSighupAndWritesTheSession) {
    // SIGHUP: the terminal that started it closed (unless this run ignores it, as under
    // nohup, which the program then keeps).
    struct sigaction hup = {};
    ::sigaction(SIGHUP, nullptr, &hup);
    std::vector<int> stops{SIGTERM, SIGINT};
    if (hup.sa_handler != SIG_IGN) stops.push_back(SIGHUP);
    for (const int signal : stops) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP");
        QFile::remove(home.sessionFile());
        auto program = start();
        const std::uint32_t window = windowOf(*program);
        ASSERT_NE(window, 0u) << program->errors().toStdString();
        EXPECT_TRUE(titleBecomes(window, "Untitled")) << x->title(window).toStdString();
        EXPECT_FALSE(QFile::exists(home.sessionFile()));
        ::kill(static_cast<pid_t>(program->pid()), signal);
        EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
        // A fresh program's one default layer.
        EXPECT_EQ(sessionLayers().size(), 1);
    }
}

// Started to outlive the terminal that started it (nohup): SIGHUP stays ignored, so the
// program runs on after it and still takes a later start's file, while SIGTERM still ends
// it as closing its window does.
TEST_F(WindowedProgram, UnderNohupItIgnoresSighupAndRunsOn) {
    writeSpiral();
    Program program(home, xvfb.display(), dir.path(), {QStringLiteral(ORVANE_EXE)}, {}, {},
                    QStringLiteral("/usr/bin/nohup"));
    const std::uint32_t window = windowOf(program);
    ASSERT_NE(window, 0u) << program.errors().toStdString();
    ASSERT_TRUE(titleBecomes(window, "Untitled")) << x->title(window).toStdString();
    // What the system holds for the program once its window shows.
    const auto signalSet = [&](const QByteArray& field) {
        QFile status(QStringLiteral("/proc/%1/status").arg(program.pid()));
        if (!status.open(QIODevice::ReadOnly)) return ~0ull;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field + ":")) return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
        return ~0ull;
    };
    const auto bit = [](int signal) { return 1ull << (signal - 1); };
    EXPECT_NE(signalSet("SigIgn") & bit(SIGHUP), 0u) << "SIGHUP is no longer ignored";
    EXPECT_EQ(signalSet("SigCgt") & bit(SIGHUP), 0u);
    EXPECT_NE(signalSet("SigCgt") & bit(SIGTERM), 0u);

    program.signal(SIGHUP);
    auto second = start({"Spiral.orvane"});
    EXPECT_TRUE(second->exitedCleanly()) << "the window was gone: " << second->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    EXPECT_TRUE(program.running());
    program.terminate();
    EXPECT_TRUE(program.exitedCleanly()) << program.errors().toStdString();
    EXPECT_EQ(sessionLayers(), kLayerNames);
}

// A file named on the command line that does not open (a project file that is not one, a
// text file) says so in the window's alert, titled "Open"; the window keeps its blank
// project.
TEST_F(WindowedProgram, AFileOnItsCommandLineThatDoesNotOpenShowsTheOpenAlert) {
    for (const auto& [name, bytes] : {std::pair{"Broken.orvane", "{ not a project"}, std::pair{"notes.txt", "hello"}}) {
        SCOPED_TRACE(name);
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        auto program = start({name});
        const std::uint32_t window = windowOf(*program);
        ASSERT_NE(window, 0u) << program->errors().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (const std::uint32_t w : x->viewableWindowsOf(program->pid()))
                if (x->title(w) == shownTitle("Open")) return true;
            return false;
        }, kWindowWaitMs));
        EXPECT_EQ(x->title(window), shownTitle("Untitled"));
        program->terminate();
        EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
        EXPECT_EQ(sessionLayers().size(), 1);
    }
}

TEST_F(WindowedProgram, SecondStartHandsItsFileToTheRunningOne) {
    writeSpiral();
    std::uint32_t window = 0;
    auto first = startBlank(window);
    ASSERT_NE(window, 0u) << first->errors().toStdString();

    // The file is given in capitals: the extension is matched in any case.
    QFile::rename(dir.filePath("Spiral.orvane"), dir.filePath("Spiral.ORVANE"));
    auto second = start({"notes.txt", "Spiral.ORVANE"});
    EXPECT_TRUE(second->exitedCleanly()) << second->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    EXPECT_TRUE(first->running());

    first->terminate();
    EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
    EXPECT_EQ(sessionLayers(), kLayerNames);
}

TEST_F(WindowedProgram, LoneSnapshotFlagStartsTheWindow) {
    // "--snapshot" without a path is no snapshot: the windowed program starts.
    auto program = start({"--snapshot"});
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
    EXPECT_TRUE(QFile::exists(home.sessionFile()));
}

// The headless snapshot never puts a window on the screen, even with the X platform asked
// for by name.
TEST_F(WindowedProgram, TheSnapshotNeverShowsOnTheScreen) {
    Program p(home, xvfb.display(), dir.path(), {"--snapshot", "shot.png"}, QStringLiteral("xcb"));
    bool shown = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = shown || !x->viewableWindowsOf(p.pid()).empty();
        return !p.running();
    }, kWindowWaitMs)) << "the snapshot did not end";
    EXPECT_FALSE(shown) << "a window was mapped during the snapshot";
    EXPECT_TRUE(p.exitedCleanly()) << p.errors().toStdString();
    EXPECT_FALSE(QImage(dir.filePath("shot.png")).isNull());
}

TEST_F(WindowedProgram, TwoStartsAtOnceMakeOneWindow) {
    writeSpiral();
    auto a = start();
    auto b = start({"Spiral.orvane"});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (a->running() && x->viewableWindowOf(a->pid())) || (b->running() && x->viewableWindowOf(b->pid()));
    }, kWindowWaitMs));
    // One of them runs the window, the other handed over and left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a->running() || !b->running(); }, kWindowWaitMs))
        << "both starts stayed: two programs on one session file";
    Program& stayed = a->running() ? *a : *b;
    Program& left = a->running() ? *b : *a;
    EXPECT_TRUE(left.exitedCleanly()) << left.errors().toStdString();
    const std::uint32_t window = windowOf(stayed);
    ASSERT_NE(window, 0u);
    // Whichever stayed, it opened the file the other start was given.
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    stayed.terminate();
    EXPECT_TRUE(stayed.exitedCleanly()) << stayed.errors().toStdString();
}

// A WAV header claiming ten minutes of 192 kHz, 8-channel float sound over that many bytes
// of silence the file system keeps sparse: 3.7 GB that cost nothing to write and take the
// loader many seconds to read, decode and analyse.
QString longSilentSound(const QString& path) {
    const std::uint32_t rate = 192000, channels = 8, bytesPerFrame = channels * 4;
    const std::uint32_t dataBytes = 600 * rate * bytesPerFrame;
    QByteArray head;
    const auto put = [&head](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) head.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    head.append("RIFF");
    put(36 + dataBytes, 4);
    head.append("WAVEfmt ");
    put(16, 4);
    put(3, 2); // float samples
    put(channels, 2);
    put(rate, 4);
    put(rate * bytesPerFrame, 4);
    put(bytesPerFrame, 2);
    put(32, 2);
    head.append("data");
    put(dataBytes, 4);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size() || !f.resize(head.size() + dataBytes)) return {};
    return path;
}

TEST_F(WindowedProgram, WhileALongSoundLoadsItPaintsAnswersAndQuitsKeepingTheSound) {
    // A project whose sound takes the loader far longer than this test runs.
    const QString sound = longSilentSound(dir.filePath("long take.wav"));
    ASSERT_FALSE(sound.isEmpty());
    writeProjectWithSound("Take.orvane", sound, 600);
    auto program = start({"Take.orvane"});
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Take")) << x->title(window).toStdString();

    // Made larger meanwhile, the window lays itself out again and paints at its new size:
    // the side column at the new right edge, the canvas drawn in its new square.
    const QSize larger(1500, 960);
    x->resize(window, larger);
    QImage shown;
    Layout l;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        shown = x->grab(window);
        l = measure(shown);
        return shown.size() == larger && std::abs(shown.width() - l.sideLeft - 350) <= 1 && litInSquare(shown, l) > 500;
    }, kWindowWaitMs)) << "the window did not paint at its new size while its sound loaded";
    if (shown.size() == larger) expectCanvasInSquare(shown, l);

    // Closed while the sound still loads, it quits cleanly, giving the load up.
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
    // The session names the sound at its place, though it never arrived.
    expectTheSessionNamesTheSound(sound);
}

TEST_F(WindowedProgram, ASoundFileThatIsGoneStaysInTheProjectAndItsSession) {
    // A project naming a sound on a drive that is not there.
    const QString sound = dir.filePath("not mounted/kick.flac");
    writeProjectWithSound("Gone.orvane", sound, 4);
    // Where the sound row says why its sound does not play, read from a twin of the
    // window: the same project, its sound failing at once.
    prepareTwinLook();
    auto twinProject = ProjectModel::demo();
    QString error;
    ASSERT_TRUE(readProject(*twinProject, dir.filePath("Gone.orvane"), &error)) << error.toStdString();
    ASSERT_TRUE(twinProject->unplayableSound());
    ScriptedFilePanels twinPanels;
    auto twin = makeMainWindow(*twinProject, twinPanels);
    twin->resize(1320, 900);
    twin->show();
    const QLabel* reason = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto* row = twin->findChild<SoundRowView*>();
        reason = row ? row->findChild<QLabel*>() : nullptr;
        return reason && reason->isVisible() && !reason->text().isEmpty();
    }, kWindowWaitMs));
    const QRect said(reason->mapTo(twin.get(), QPoint(0, 0)), reason->size());

    auto program = start({"Gone.orvane"});
    const std::uint32_t window = windowOf(*program);
    ASSERT_NE(window, 0u) << program->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Gone")) << x->title(window).toStdString();
    // The load has failed once the window's sound row says why.
    EXPECT_TRUE(QTest::qWaitFor([&] { return textInk(x->grab(window, said)) > 20; }, kWindowWaitMs))
        << "the sound row does not say why its sound does not play";
    EXPECT_EQ(x->title(window), shownTitle("Gone")) << "finding the sound gone is no edit";
    // Quitting takes a last housekeeping step before it writes the session: a change
    // that finding the sound gone made would be an undo step and an edit there.
    x->requestClose(window);
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
    expectTheSessionNamesTheSound(sound);
    const auto session = readSessionFile(home.sessionFile());
    ASSERT_TRUE(session.ok()) << session.error;
    EXPECT_FALSE(session.value->dirty) << "finding the sound gone is no edit";
}

TEST_F(WindowedProgram, SocketOfAKilledProgramDoesNotStopTheNextStart) {
    writeSpiral();
    auto killed = start();
    ASSERT_NE(windowOf(*killed), 0u);
    ::kill(static_cast<pid_t>(killed->pid()), SIGKILL);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !killed->running(); }, kWindowWaitMs));

    auto next = start();
    const std::uint32_t window = windowOf(*next);
    ASSERT_NE(window, 0u) << next->errors().toStdString();
    // And it is the one that later starts reach.
    auto later = start({"Spiral.orvane"});
    EXPECT_TRUE(later->exitedCleanly()) << later->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    next->terminate();
    EXPECT_TRUE(next->exitedCleanly());
}

} // namespace

TEST_F(WindowedProgram, ASecondStartWaitsForAStoppedFirstOneSayingSoInANoteOfItsOwn) {
    writeSpiral();
    std::uint32_t window = 0;
    auto first = startBlank(window);
    ASSERT_NE(window, 0u) << first->errors().toStdString();

    // The first is stopped (as a long load on its window's thread would hold it) for longer
    // than any fixed wait of a second start.
    first->signal(SIGSTOP);
    auto second = start({"Spiral.orvane"});
    // After a few seconds it says that it waits, in a small note: never an editor window.
    // (On a busy machine the start itself may take a while: the note is waited for, then
    // watched for a while longer.)
    std::vector<std::uint32_t> shown;
    const auto look = [&] {
        for (const std::uint32_t w : x->viewableWindowsOf(second->pid()))
            if (std::find(shown.begin(), shown.end(), w) == shown.end()) shown.push_back(w);
        return !second->running();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return look() || !shown.empty(); }, kWindowWaitMs)) << "no note";
    EXPECT_FALSE(QTest::qWaitFor(look, 3000)) << "the second start left while the first was stopped";
    ASSERT_EQ(shown.size(), 1u) << "the second start showed no note, or more than one window";
    EXPECT_EQ(x->title(shown.front()), "Orvane");
    const QSize note = x->size(shown.front());
    EXPECT_TRUE(note.width() < 700 && note.height() < 400) << note.width() << "x" << note.height();

    first->signal(SIGCONT);
    EXPECT_TRUE(second->exitedCleanly()) << second->errors().toStdString();
    EXPECT_TRUE(second->errors().contains("waiting")) << second->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Spiral")) << x->title(window).toStdString();
    first->terminate();
    EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
    EXPECT_EQ(sessionLayers(), kLayerNames);
}

TEST_F(WindowedProgram, AThousandFilesAndANewlineInANameAreHandedOver) {
    // The project the second start names first has a newline in its name.
    QFile::rename(writeSpiral(), dir.filePath("Spi\nral.orvane"));
    std::uint32_t window = 0;
    auto first = startBlank(window);
    ASSERT_NE(window, 0u) << first->errors().toStdString();

    QStringList args{"Spi\nral.orvane"};
    for (int i = 1; i < 1000; ++i) args << QStringLiteral("a-rather-long-name-for-one-of-a-thousand-projects-%1.orvane").arg(i);
    auto second = start(args);
    EXPECT_TRUE(second->exitedCleanly()) << second->errors().toStdString();
    EXPECT_TRUE(titleBecomes(window, "Spi\nral")) << x->title(window).toStdString();
    EXPECT_EQ(x->viewableWindowsOf(first->pid()).size(), 1u); // no alert: the first file opened
    first->terminate();
    EXPECT_TRUE(first->exitedCleanly()) << first->errors().toStdString();
    EXPECT_EQ(sessionLayers(), kLayerNames);
}

TEST_F(WindowedProgram, StartUpRemovesWhatAKilledExportLeft) {
    // A killed export's temporary movie, and the claim and partial movie of another.
    const QString movies = home.tmp + QStringLiteral("/orvane-movies-") + QString::number(::getuid());
    ASSERT_TRUE(QDir().mkpath(movies));
    QFile::setPermissions(movies, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lost = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString killed = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString partial = dir.filePath(".a.mov.orvane-partial-AbC123");
    const QString usersOwn = dir.filePath(".a.mov.backup");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(movies + "/orvane-partial-" + lost + ".mov", "frames");
    write(movies + "/orvane-partial-" + killed + ".claim", QFile::encodeName(partial) + '\n');
    write(partial, "frames");
    write(usersOwn, "mine");
    auto program = start();
    ASSERT_NE(windowOf(*program), 0u) << program->errors().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QDir(movies).isEmpty() && !QFile::exists(partial); }, kWindowWaitMs))
        << QDir(movies).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_TRUE(QFile::exists(usersOwn));
    program->terminate();
    EXPECT_TRUE(program->exitedCleanly()) << program->errors().toStdString();
}
