// The editor window's commands: the Export menu and its disabled state, the progress
// card, the Export alert, saving a frame, and movie exports that work from a copy of the
// project, cancel cleanly and never leave a partial movie.
#include "editor/CanvasColumn.h"
#include "editor/ExportCommands.h"
#include "editor/Inspector.h"
#include "editor/LayersPanel.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/SessionNotice.h"
#include "editor/SideColumn.h"

#include "EditorTestUtil.h"
#include "FileFaultTable.h"
#include "NotAFile.h"
#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "model/ShownText.h"
#include "render/Exporter.h"
#include "render/MovieProbe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

QString tempPath(const char* name) { return QString::fromStdString((orvaneTestRoot() / name).string()); }

struct Window : ::testing::Test {
    std::unique_ptr<ProjectModel> project = projectWithLayers(2);
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        Prefs::shared().setMemoryOnly(true);
        window = std::make_unique<MainWindow>(*project, panels, BottomPanelFactory{}, SidePanels{});
        window->show();
        settle();
    }
    // The project's history writing its session at `session` on the test's clock, its
    // timer stopped (steps run only when called); the notice still hidden.
    History& sessionAt(const QString& session) {
        History& history = History::of(*project);
        history.setClock([this] { return clock; });
        history.setSessionPath(session);
        history.setSessionEnabled();
        history.startHousekeeping();
        history.houseTimer()->stop();
        const SessionNotice* notice = window->sessionNotice();
        EXPECT_TRUE(notice && !notice->isVisible());
        return history;
    }
    double clock = 100;
    // A short, small movie: quick to export.
    void makeShort() {
        project->setCanvas(64, 64);
        project->setDuration(0.5);
        project->setFPS(10);
    }
    void waitForExportEnd(int ms = 20000) {
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (!project->isExporting() && !MovieExport::running()) loop.quit();
        });
        tick.start(10);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        settle();
    }
    QStringList menuTexts() {
        QStringList out;
        // What the menu shows: texts without shortcut marks, "&&" as "&".
        for (QAction* a : window->exportMenu()->actions()) out << (a->isSeparator() ? "-" : a->iconText());
        return out;
    }
};

} // namespace

TEST_F(Window, TitleShowsTheNameAndEdited) {
    EXPECT_EQ(window->windowTitle(), "Untitled");
    project->setDirty(true);
    settle();
    EXPECT_EQ(window->windowTitle(), "Untitled (edited)");
    project->setFileURL(QStringLiteral("/somewhere/Spiral.orvane"));
    settle();
    EXPECT_EQ(window->windowTitle(), "Spiral (edited)");
    project->setDirty(false);
    settle();
    EXPECT_EQ(window->windowTitle(), "Spiral");
}

TEST_F(Window, ExportMenuItemsAndChoices) {
    window->rebuildExportMenu();
    EXPECT_EQ(menuTexts(), (QStringList{QStringLiteral("Size: 1080 \u00D7 1080 (canvas size in Canvas & Look)"), "Scale",
                                        "Movie format", "Frame rate: 30 fps (set in the timeline bar)", "-",
                                        QStringLiteral("Save This Frame (PNG)\u2026"), QStringLiteral("Render Movie\u2026"),
                                        "-", QStringLiteral("Export Lines as SVG\u2026")}));
    QMenu* scale = window->exportMenu()->actions()[1]->menu();
    ASSERT_TRUE(scale);
    scale->actions()[2]->trigger();
    EXPECT_EQ(project->exportScale(), 2.0);
    QMenu* format = window->exportMenu()->actions()[2]->menu();
    format->actions()[1]->trigger();
    EXPECT_EQ(project->exportCodec(), VideoCodec::hevc);
    window->rebuildExportMenu();
    EXPECT_TRUE(window->exportMenu()->actions()[0]->iconText().startsWith(QStringLiteral("Size: 2160 \u00D7 2160")));
    EXPECT_FALSE(window->exportMenu()->actions()[0]->isEnabled());

    project->setIsExporting(true);
    settle();
    EXPECT_FALSE(window->exportButton()->isEnabled());
    project->setIsExporting(false);
    settle();
    EXPECT_TRUE(window->exportButton()->isEnabled());
}

// Export, Scale opened by keys starts on the scale chosen, so Return keeps it and Down
// goes on from it; opened by the pointer, no item is picked.
TEST_F(Window, ASubmenuOpenedByKeysStartsOnItsCheckedItem) {
    project->setExportScale(1.0); // "Canvas size", between the other two
    window->rebuildExportMenu();
    QMenu* menu = window->exportMenu();
    QAction* scaleItem = menu->actions()[1];
    QMenu* scale = scaleItem->menu();
    ASSERT_TRUE(scale);
    QAction* chosen = nullptr;
    for (QAction* a : scale->actions())
        if (a->isChecked()) chosen = a;
    ASSERT_TRUE(chosen);
    ASSERT_NE(chosen, scale->actions().front()) << "the chosen scale is the first: the test shows nothing";

    const auto openByKeys = [&] {
        menu->popup(window->mapToGlobal(QPoint(20, 20)));
        if (!QTest::qWaitFor([&] { return menu->isVisible(); }, 5000)) return false;
        menu->setActiveAction(scaleItem);
        QTest::keyClick(menu, Qt::Key_Right);
        return QTest::qWaitFor([&] { return scale->isVisible(); }, 5000);
    };
    ASSERT_TRUE(openByKeys());
    EXPECT_TRUE(QTest::qWaitFor([&] { return scale->activeAction() == chosen; }, 5000))
        << "started on " << (scale->activeAction() ? scale->activeAction()->iconText().toStdString() : "nothing");
    QTest::keyClick(scale, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(project->exportScale(), 1.0);

    window->rebuildExportMenu();
    ASSERT_TRUE(openByKeys());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scale->activeAction() == chosen; }, 5000));
    QTest::keyClick(scale, Qt::Key_Down);
    const qsizetype next = scale->actions().indexOf(chosen) + 1;
    ASSERT_LT(next, scale->actions().size());
    settle();
    EXPECT_EQ(scale->activeAction(), scale->actions()[next]) << "a key that moved on was undone";
    menu->close();
    settle();

    // By the pointer: the submenu opens with nothing picked, and stays so.
    menu->popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    scale->popup(menu->mapToGlobal(menu->actionGeometry(scaleItem).topRight()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scale->isVisible(); }, 5000));
    settle();
    EXPECT_EQ(scale->activeAction(), nullptr);
    scale->close();
    menu->close();
    settle();
}

TEST_F(Window, ProgressCardFollowsTheExport) {
    CanvasColumn* column = window->content()->canvasColumn();
    EXPECT_FALSE(column->progressCard()->isVisible());
    project->setIsExporting(true);
    project->setExportProgress(0.999);
    settle();
    EXPECT_TRUE(column->progressCard()->isVisible());
    EXPECT_EQ(column->progressLabel()->text(), QStringLiteral("Rendering\u2026 99%"));
    EXPECT_EQ(column->progressBar()->width(), 220);
    QTest::mouseClick(column->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(project->cancelExport());
    project->setIsExporting(false);
    settle();
    EXPECT_FALSE(column->progressCard()->isVisible());
}

// Escape cancels a running export as "Cancel" does, wherever the focus is in the window;
// without an export it does nothing.
TEST_F(Window, EscapeCancelsTheExportAsCancelDoes) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    CanvasColumn* column = window->content()->canvasColumn();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(project->cancelExport());

    project->setIsExporting(true);
    settle();
    ASSERT_TRUE(column->progressCard()->isVisible());
    for (QWidget* focus : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(column->cancelButton()),
                           static_cast<QWidget*>(window->content()->layersPanel()->list())}) {
        project->setCancelExport(false);
        focus->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Escape);
        EXPECT_TRUE(project->cancelExport()) << focus->metaObject()->className();
    }
    project->setIsExporting(false);
}

TEST_F(Window, TheExportAlertShowsTheErrorAndOKClearsIt) {
    project->setExportError(QStringLiteral("Could not save the SVG: <b>disk</b> full"));
    settle();
    QMessageBox* alert = window->alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "Export");
    EXPECT_EQ(alert->text(), "Could not save the SVG: <b>disk</b> full");
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    alert->button(QMessageBox::Ok)->click();
    settle();
    EXPECT_FALSE(project->exportError());
}

// While the session file cannot be written the window says so above its content, with
// the folder and the system's reason, and the strip goes once a write succeeds.
TEST_F(Window, TheSessionNoticeShowsWhileTheSessionCannotBeWritten) {
    const QString blocked = tempPath("notice-blocked");
    QFile::remove(blocked);
    {
        QFile file(blocked); // a file where the session's folder should be
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    History& history = sessionAt(blocked + QStringLiteral("/session.json"));
    SessionNotice* notice = window->sessionNotice();
    ASSERT_TRUE(notice);
    const int contentTop = window->content()->mapTo(window.get(), QPoint(0, 0)).y();

    project->setFPS(12);
    history.housekeeping(false);
    settle();
    ASSERT_TRUE(notice->isVisible());
    const QString text = notice->label()->text();
    EXPECT_TRUE(text.startsWith("Your work is not being kept for the next start")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\u201C") + blocked + QStringLiteral("\u201D"))) << text.toStdString();
    EXPECT_TRUE(text.contains("cannot create the folder")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Orvane keeps trying.")) << text.toStdString();
    // It sits above the content, which moves down to make room, and is painted.
    const QRect strip(notice->mapTo(window.get(), QPoint(0, 0)), notice->size());
    EXPECT_EQ(window->content()->mapTo(window.get(), QPoint(0, 0)).y(), contentTop + strip.height());
    EXPECT_GE(strip.width(), window->width() - 1);
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(strip.left() + 4, strip.top() + 2).rgb(), QColor(122, 74, 18).rgb());

    // The way clear again, the next try writes the session and the strip goes.
    ASSERT_TRUE(QFile::remove(blocked));
    clock += History::kSessionRetryInterval + 1;
    history.housekeeping(false);
    settle();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(window->content()->mapTo(window.get(), QPoint(0, 0)).y(), contentTop);
    EXPECT_TRUE(QFile::exists(blocked + QStringLiteral("/session.json")));
    QDir(blocked).removeRecursively();
}

// A session file that was not this window's, put aside to make way for its session: the
// strip names where it went, and stays after later writes (it says where another window's
// work now is).
TEST_F(Window, TheSessionNoticeNamesWhereAnotherWindowsSessionFileWasKept) {
    const QString folder = tempPath("notice-kept");
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString session = folder + QStringLiteral("/session.json");
    {
        QFile other(session); // there before this window looked: not its own
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another window's session");
    }
    History& history = sessionAt(session);
    SessionNotice* notice = window->sessionNotice();
    ASSERT_TRUE(notice);

    project->setFPS(12);
    history.housekeeping(false);
    settle();
    const QStringList kept = QDir(folder).entryList({"session.kept-*.json"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    ASSERT_TRUE(notice->isVisible());
    const QString text = notice->label()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("\u201C") + folder + "/" + kept.front() + QStringLiteral("\u201D")))
        << text.toStdString();
    const QImage shot = window->grab().toImage();
    const QPoint strip = notice->mapTo(window.get(), QPoint(4, 2));
    EXPECT_EQ(shot.pixelColor(strip).rgb(), QColor(122, 74, 18).rgb());

    project->setFPS(24);
    clock += History::kAutosaveInterval + 1;
    history.housekeeping(false);
    settle();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->label()->text(), text);
    EXPECT_EQ(QDir(folder).entryList({"session.kept-*.json"}, QDir::Files), kept);
    QDir(folder).removeRecursively();
}

TEST_F(Window, AnAlertQuotingFiveMillionDigitsIsCutAndTheWindowPaints) {
    // The text a project of one number of 5,000,000 digits once gave: laying out such a
    // label kept a core busy for minutes.
    project->setExportError(QStringLiteral("Could not open big.orvane: top-level value: ") + QString(5'000'000, u'7'));
    project->setFileURL(QStringLiteral("/somewhere/") + QString(300, u'n') + QStringLiteral(".orvane"));
    settle();
    QMessageBox* alert = window->alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_LE(alert->text().size(), kMessageTextMax);
    EXPECT_TRUE(alert->text().startsWith(QStringLiteral("Could not open big.orvane: top-level value: 7777")));
    EXPECT_TRUE(alert->text().contains(QChar(0x2026)));
    // The label shows that text, and both windows paint: the alert's label has ink.
    const auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), alert->text());
    const QImage shown = alert->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    const QRect text = label->geometry();
    const QRgb paper = shown.pixel(text.topLeft());
    int ink = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x) ink += shown.pixel(x, y) != paper;
    EXPECT_GT(ink, 100);
    EXPECT_FALSE(window->grab().toImage().isNull());
    // The title quotes the file's name cut short as well.
    EXPECT_LE(window->windowTitle().size(), kQuotedTextMax);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("nnnn")));
}

TEST_F(Window, SaveThisFrameWritesThePictureAndReportsAFailedWrite) {
    project->setCanvas(64, 64);
    panels.pngPaths.push_back(tempPath("frame.png"));
    saveSnapshot(*project, panels);
    QFile png(tempPath("frame.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.readAll().startsWith("\x89PNG"));
    EXPECT_EQ(panels.exportNames.back(), "orvane.png");

    // A write that fails part way (the file-size limit stands in for a full disk): the
    // error shows and the existing file is untouched.
    QFile old(tempPath("old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old picture");
    old.close();
    panels.pngPaths.push_back(tempPath("old.png"));
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    saveSnapshot(*project, panels);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    ASSERT_TRUE(project->exportError());
    // The message names the file, as every save's and export's does.
    EXPECT_EQ(*project->exportError(), QStringLiteral("Could not save the picture: old.png: File too large"));
    QFile after(tempPath("old.png"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "old picture");
    project->setExportError(std::nullopt);

    // A cancelled panel writes nothing and reports nothing.
    saveSnapshot(*project, panels);
    EXPECT_FALSE(project->exportError());
}

// Each export of the window writes only where it says: a named pipe, a device node or a
// socket chosen as its file is refused with what it is, and stays what it was.
TEST_F(Window, ExportsOntoWhatIsNotAFileLeaveItAsItWas) {
    makeShort();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Export {
        const char* name;
        std::function<void(const QString& path)> run;
        std::function<QString(const QString& name, const QString& reason)> failure;
    };
    const Export exports[] = {
        {"Save This Frame",
         [&](const QString& path) {
             panels.pngPaths.push_back(path);
             saveSnapshot(*project, panels);
         },
         [](const QString& name, const QString& reason) { return QStringLiteral("Could not save the picture: ") + name + reason; }},
        {"Render Movie",
         [&](const QString& path) {
             panels.moviePaths.push_back(path);
             exportVideo(*project, panels);
             waitForExportEnd();
         },
         [](const QString& name, const QString& reason) { return QStringLiteral("Export failed: ") + name + reason + QLatin1Char('.'); }},
        {"Export Lines as SVG",
         [&](const QString& path) {
             panels.svgChoices.push_back({path, false, true});
             exportSVG(*project, panels);
         },
         [](const QString& name, const QString& reason) { return QStringLiteral("Could not save the SVG: ") + name + reason; }},
    };
    for (const Export& e : exports) {
        for (int i = 0; i < NotAFile::count; ++i) {
            const NotAFile node = NotAFile::all(i);
            SCOPED_TRACE(std::string(e.name) + " onto " + node.what);
            const QString path = dir.filePath(QStringLiteral("out-%1").arg(i));
            QFile::remove(path);
            std::string why;
            ASSERT_TRUE(node.make(path, why)) << why;
            project->setExportError(std::nullopt);
            e.run(path);
            ASSERT_TRUE(project->exportError());
            EXPECT_EQ(*project->exportError(), e.failure(QStringLiteral("out-%1").arg(i), QStringLiteral(" is ") +
                                                                                          QString::fromUtf8(node.what) +
                                                                                          QStringLiteral(", not a file")));
            EXPECT_TRUE(node.stillThere(path));
        }
    }
    project->setExportError(std::nullopt);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              NotAFile::count)
        << "nothing is left beside them";
}

namespace {

// The folder "out" that exports write into, in a temporary folder of its own, and a table
// of faults this process meets from now on.
struct ExportFolder {
    ExportFolder() {
        faults.useHere();
        EXPECT_TRUE(QDir().mkpath(path));
    }
    QTemporaryDir dir;
    FileFaultTable faults{dir.filePath(QStringLiteral("faults"))};
    const QString path = dir.filePath(QStringLiteral("out"));
};

} // namespace

// Each export of the window whose file was put in place but whose folder could not be
// synced says so: its file is saved, not yet safe from a power cut.
TEST_F(Window, ExportsWhoseFolderCannotBeSyncedSaySo) {
    makeShort();
    ExportFolder out;
    FileFaultTable& faults = out.faults;
    const QString& folder = out.path;
    faults.fail("folder-sync", EIO, folder);
    const QString png = folder + QStringLiteral("/frame.png");
    panels.pngPaths.push_back(png);
    saveSnapshot(*project, panels);
    ASSERT_TRUE(project->exportError());
    // Each names its file alike.
    EXPECT_EQ(*project->exportError(), QStringLiteral("frame.png saved, but the folder could not be synced: Input/output error"));
    EXPECT_TRUE(QImage(png).size() == QSize(64, 64));

    const QString svg = folder + QStringLiteral("/lines.svg");
    project->setExportError(std::nullopt);
    panels.svgChoices.push_back({svg, false, true});
    exportSVG(*project, panels);
    ASSERT_TRUE(project->exportError());
    EXPECT_EQ(*project->exportError(), QStringLiteral("lines.svg saved, but the folder could not be synced: Input/output error"));
    EXPECT_TRUE(QFileInfo(svg).size() > 0);

    const QString movie = folder + QStringLiteral("/movie.mov");
    project->setExportError(std::nullopt);
    panels.moviePaths.push_back(movie);
    exportVideo(*project, panels);
    waitForExportEnd();
    ASSERT_TRUE(project->exportError());
    EXPECT_EQ(*project->exportError(), QStringLiteral("movie.mov saved, but the folder could not be synced: Input/output error"));
    EXPECT_TRUE(probeMovie(movie).ok());
    project->setExportError(std::nullopt);
}

// Each export onto an existing file the user may not write leaves it as it was and says
// so (the system's answer injected: the tests run as root, whom permissions do not stop);
// one whose folder refuses the file says it was the folder. Each names its file.
TEST_F(Window, ExportsThatTheFileOrItsFolderRefusesSayWhichStoodInTheWay) {
    makeShort();
    ExportFolder out;
    FileFaultTable& faults = out.faults;
    const QString& folder = out.path;
    struct Export {
        QString name;
        std::function<void(const QString& path)> run;
        QString failed; // before the writer's words
        QString after;  // after them
    };
    const Export exports[] = {
        {QStringLiteral("frame.png"),
         [&](const QString& path) {
             panels.pngPaths.push_back(path);
             saveSnapshot(*project, panels);
         },
         QStringLiteral("Could not save the picture: "), QString()},
        {QStringLiteral("movie.mov"),
         [&](const QString& path) {
             panels.moviePaths.push_back(path);
             exportVideo(*project, panels);
             waitForExportEnd();
         },
         QStringLiteral("Export failed: "), QStringLiteral(".")},
        {QStringLiteral("lines.svg"),
         [&](const QString& path) {
             panels.svgChoices.push_back({path, false, true});
             exportSVG(*project, panels);
         },
         QStringLiteral("Could not save the SVG: "), QString()},
    };
    struct Refusal {
        const char* operation;
        int error;
        QString said; // %1: the file's name, %2: its folder
    };
    const Refusal refusals[] = {
        {"access", EACCES, QStringLiteral("%1 is read-only")},
        {"write", EACCES, QStringLiteral("%1: the folder %2 cannot be written (Permission denied)")},
    };
    for (const Export& e : exports) {
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(e.name.toStdString() + " " + r.operation);
            const QString path = folder + QLatin1Char('/') + e.name;
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("yesterday's");
            }
            project->setExportError(std::nullopt);
            faults.fail(r.operation, r.error, path);
            e.run(path);
            faults.clear();
            ASSERT_TRUE(project->exportError());
            EXPECT_EQ(*project->exportError(), e.failed + r.said.arg(e.name, folder) + e.after);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "yesterday's");
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{e.name});
            QFile::remove(path);
        }
    }
    project->setExportError(std::nullopt);
}

TEST_F(Window, CancellingTheMoviePanelTouchesNothingConfirmingPausesAndExports) {
    makeShort();
    project->play();
    exportVideo(*project, panels); // no scripted path: the panel is cancelled
    EXPECT_TRUE(project->isPlaying());
    EXPECT_EQ(panels.exportNames.back(), "orvane.mov");
    EXPECT_FALSE(project->isExporting());

    panels.moviePaths.push_back(tempPath("movie.mov"));
    exportVideo(*project, panels);
    EXPECT_FALSE(project->isPlaying());
    settle();
    EXPECT_TRUE(project->isExporting());
    waitForExportEnd();
    EXPECT_FALSE(project->exportError()) << project->exportError().value_or("").toStdString();
    const MovieInfo info = probeMovie(tempPath("movie.mov"));
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    ASSERT_TRUE(info.first(TrackKind::video));
    EXPECT_EQ(info.first(TrackKind::video)->frameCount, 5);
}

TEST_F(Window, AnExportIsUnmovedByEditsUndoAndOpenWhileItRuns) {
    makeShort();
    project->setDuration(2);
    panels.moviePaths.push_back(tempPath("stable.mov"));
    exportVideo(*project, panels);
    settle();
    // Edits and a whole new project while frames are being made.
    project->setCanvas(128, 32);
    project->setFPS(25);
    project->setLayers({});
    newProject(*project);
    waitForExportEnd();
    EXPECT_FALSE(project->exportError()) << project->exportError().value_or("").toStdString();
    const MovieInfo info = probeMovie(tempPath("stable.mov"));
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    const ProbeTrack* video = info.first(TrackKind::video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->width, 64);
    EXPECT_EQ(video->frameCount, 20);
}

TEST_F(Window, CancelAndWaitLeavesNoMovie) {
    makeShort();
    project->setDuration(20);
    panels.moviePaths.push_back(tempPath("cancelled.mov"));
    exportVideo(*project, panels);
    settle();
    ASSERT_TRUE(MovieExport::running());
    MovieExport::running()->cancelAndWait();
    settle();
    EXPECT_FALSE(MovieExport::running());
    EXPECT_FALSE(project->isExporting());
    EXPECT_FALSE(QFile::exists(tempPath("cancelled.mov")));
    EXPECT_TRUE(QDir(Exporter::temporaryFolder()).entryList(QDir::Files).isEmpty());
}

// Importing an SVG that gives no guide shows why in the window's alert, with the real
// inspector in the side column; the layer stays as it was.
TEST(WindowGuideImport, AFileWithoutAGuideSaysWhyInTheAlert) {
    Prefs::shared().setMemoryOnly(true);
    Prefs::shared().setOverlay("sideTab", "layer");
    auto project = projectWithLayers(1);
    LayerModel* layer = project->layers().front().get();
    layer->setGuideType(GuideType::path);
    ScriptedFilePanels panels;
    SidePanels side;
    side.inspector = [&panels](ProjectModel& p, const QUuid& id, QWidget* parent) -> QWidget* {
        return new Inspector(p, id, panels, parent);
    };
    MainWindow window(*project, panels, BottomPanelFactory{}, side);
    window.show();
    settle();
    auto* inspector = window.findChild<Inspector*>();
    ASSERT_TRUE(inspector);

    const QString glyphs = tempPath("glyphs.svg");
    {
        QFile f(glyphs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<svg xmlns='http://www.w3.org/2000/svg'><defs><font><glyph unicode='a' d='M0 0 L9 0 L9 9 Z'/>"
                "</font></defs></svg>");
    }
    panels.svgPaths = {glyphs};
    QTest::mouseClick(inspector->importButton(), Qt::LeftButton);
    settle();
    QMessageBox* alert = window.alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Import SVG"));
    EXPECT_EQ(alert->text(), QStringLiteral("Could not import a guide from glyphs.svg: no outline in the file"));
    EXPECT_TRUE(layer->pathPoints()->empty());
    alert->button(QMessageBox::Ok)->click();
    settle();
    EXPECT_FALSE(project->exportError());
}
