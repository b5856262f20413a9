#include "WindowRun.h"

#include "AppInfo.h"
#include "DisplayCheck.h"
#include "HandOver.h"
#include "InstancePlaces.h"
#include "KeyHandling.h"
#include "Menus.h"
#include "QuitSignals.h"
#include "Shell.h"
#include "SingleInstance.h"
#include "StartNotes.h"
#include "Terminal.h"
#include "Updater.h"
#include "WindowApplication.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/ProjectOpening.h"
#include "document/SessionStart.h"
#include "document/SoundLoading.h"
#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/ExportCommands.h"
#include "editor/MainWindow.h"
#include "editor/StudioCanvas.h"
#include "editor/Icons.h"
#include "editor/Prefs.h"
#include "editor/QtFilePanels.h"
#include "editor/Theme.h"
#include "editor/UserHold.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"
#include "render/Exporter.h"
#include "render/Png.h"
#include "sound/Audio.h"
#include "sound/SoundWorkers.h"
#include "timeline/AddAudio.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace orvane {

ProjectModel& sharedProject() {
    static ProjectModel* project = new ProjectModel; // lives for the process
    return *project;
}

void openFilesInBackground(ProjectModel& project) {
    ProjectOpening& opening = ProjectOpening::of(project);
    opening.setInBackground(true);
    // Nothing replaces the project under a dialog, which may be asking about it, nor under
    // an open menu or a drag, whose row or card the new project's views would replace.
    opening.setReadyToApply([] { return !userHoldsSomething(); });
}

void startUp(ProjectModel& project) {
    static bool started = false;
    if (started) return;
    started = true;
    Exporter::removeStaleTemporaries();
    History& history = History::of(project);
    history.setSessionEnabled();
    loadSoundsInBackground(project); // the session's sound too
    openFilesInBackground(project);
    const QString session = History::sessionURL();
    const SessionStart restored = restoreSessionAtStart(history, session);
    if (const QString message = restored.message(session); !message.isEmpty())
        project.setExportError(message, ErrorSubject::session);
    history.startHousekeeping();
    KeyHandling::install(project);
}

bool shutDown(ProjectModel& project, std::chrono::milliseconds waitForWorkers) {
    if (MovieExport* job = MovieExport::running()) job->cancelAndWait();
    History& history = History::of(project);
    history.housekeeping(false);
    // The last session write (a sound still loading keeps its path in it). When it fails,
    // or puts another session file aside, the window that would say so is gone: the last
    // word goes to the terminal. (A window that leaves the session file alone said why at
    // its start and names no folder.)
    const QString noted = history.sessionNote();
    if (!history.saveSession() && !history.sessionFolder().isEmpty()) {
        printErrorLine("The session could not be written in \u201C" + boundedText(history.sessionFolder().toStdString()) +
                       "\u201D (" + boundedText(history.sessionError()) + "): the work of this window is not kept.");
    }
    if (history.sessionNote() != noted) printErrorLine(history.sessionNote().toStdString());
    // A file still being read is given up: the session written is the window's last word.
    if (ProjectOpening* opening = ProjectOpening::find(project)) opening->cancel();
    SoundLoading::of(project).stop();
    // Loads given up end in their own time; none may run on into what quitting takes down.
    // A worker held in the kernel (a read from a share that dropped) does not hold quitting:
    // after a while the process ends without it (see main).
    return stopEveryWorker(waitForWorkers);
}

int endWindowRun(int status) {
    if (anyWorkerRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

namespace {

// Why a window without the session's lock leaves the session file alone.
QString unlockedText(const QString& reason) {
    return QStringLiteral("This window does not write the session file, because ") + reason +
           QStringLiteral("; its work is kept only when saved to a project file.");
}

// Said once by a window whose session lives on a disk without locks.
QString withoutLocksText(const QString& reason) {
    return QStringLiteral("This window writes the session file without its lock, because ") + reason +
           QStringLiteral(": later starts hand their files to it, but a window started at the same moment may "
                          "write the session file too.");
}

} // namespace

void prepareApplication(QApplication& app) {
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    // The window system shows a window's title followed by the program's name
    // ("Spiral — Orvane"), as the desktop's other programs do.
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    theme::apply(app);
    icons::init();
    // The program keeps no log: FFmpeg's and the encoders' lines (an H.264 export prints
    // a few dozen) stay off the terminal, as in the headless runs.
    silenceMediaLogs();
}

int runWindow(int argc, char** argv, const Args& args) {
    std::optional<PlatformStartGuard> noDisplayIsAnError(std::in_place);
    WindowApplication app(argc, argv);
    noDisplayIsAnError.reset();
    prepareApplication(app);
    const HandedFiles files = commandLineFiles(args);
    SingleInstance instance;
    SingleInstance::Start started;
    {
        WaitingNote note(waitingNoteLockPath(SingleInstance::lockPath()));
        started = instance.start(files, [&note](const QString& sentence) { return note.update(sentence); });
    }
    switch (started) {
    case SingleInstance::Start::handedOver: return 0;
    case SingleInstance::Start::refused:
        printErrorLine("Orvane is already running and did not take the files.");
        return 1;
    case SingleInstance::Start::unreachable: tellUnreachable(instance.reason()); return 1;
    case SingleInstance::Start::gaveUp: return 1;
    case SingleInstance::Start::instance:
    case SingleInstance::Start::withoutLocks:
    case SingleInstance::Start::unlocked: break;
    }

    quitOnTerminationSignals();
    ProjectModel& project = sharedProject();
    QtFilePanels panels;
    std::unique_ptr<MainWindow> window = makeMainWindow(project, panels);
    panels.setParentWidget(window.get());
    Updater updater;
    window->setSiteName(QString::fromLatin1(AppInfo::host));
    QObject::connect(&updater, &Updater::updateAvailableChanged, window.get(),
                     [&window](const QUrl& url) { window->setUpdateURL(url); });
    installMenus(*window, project, panels, updater);

    // The command line's files first, then those of later starts, in the order they came,
    // all once start-up has restored the session.
    HandOverQueue handOvers(project, panels);
    handOvers.add(files);
    const auto listenForLaterStarts = [&] {
        const bool listening = instance.listen([&](const HandedFiles& handed) {
            window->show();
            window->raise();
            window->activateWindow();
            handOvers.add(handed);
        });
        // The lock stays: later starts read why they cannot reach this window, and say so.
        if (!listening) printErrorLine("Orvane takes no files from other starts: " + instance.reason().toStdString());
    };
    // Before every session write: this window writes the session only while it holds the
    // lock of the file at the lock's place. A lock file removed or replaced under it is
    // taken again; without the lock (none could be taken, or another window holds it now)
    // another window may write the session file too, so this one leaves it alone rather
    // than overwrite that window's work, and says so. Once it holds the lock again it is
    // the instance, and listens for later starts. On a disk without locks the window is
    // the instance without one, and says so once.
    bool listening = started == SingleInstance::Start::instance || started == SingleInstance::Start::withoutLocks;
    if (started == SingleInstance::Start::withoutLocks) printErrorLine(withoutLocksText(instance.reason()).toStdString());
    if (listening) listenForLaterStarts();
    else printErrorLine(unlockedText(instance.reason()).toStdString());
    History& history = History::of(project);
    history.setSessionGuard([&instance, &listening, listenForLaterStarts]() -> std::string {
        if (!instance.keepLock()) return unlockedText(instance.reason()).toStdString();
        if (!listening) listenForLaterStarts();
        listening = true;
        return {};
    });
    // The guard holds this function's locals: it goes with them.
    const auto dropGuard = qScopeGuard([&history] {
        history.setSessionGuard([] { return std::string("this window has closed"); });
    });

    // The session is the project's before the window shows, so the window never shows
    // held while a large session is read: it comes up with what it restored.
    startUp(project);
    window->show();
    updater.check(); // the silent check, once per process with start-up
    handOvers.start();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&project] { shutDown(project); });
    return app.exec();
}

int runSnapshot(const Args& args, const std::string& path, const LinePrinter& print, const LinePrinter& warn) {
    int argc = 1;
    char name[] = "orvane";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    prepareApplication(app);
    // The window preferences of this run live only in memory.
    Prefs& prefs = Prefs::shared();
    prefs.setMemoryOnly(true);
    const PreferenceOverride over = preferenceFlags(args, warn);
    prefs.setOverlay(QStringLiteral("sideTab"), over.sideTab);
    if (over.timelineHeight) prefs.setOverlay(QStringLiteral("timelineHeight"), *over.timelineHeight);

    auto project = demoProjectWithFlags(args, warn);
    ScriptedFilePanels panels;
    auto window = makeMainWindow(*project, panels);
    window->resize(1360, 900);
    // Laid out and painted like a shown window, but never put on a screen, whatever
    // platform the environment asks for.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QEventLoop settle;
    QTimer::singleShot(800, &settle, &QEventLoop::quit);
    settle.exec();
    // The canvas's frame is drawn beside the window: the picture waits for it.
    if (!window->content()->canvasColumn()->canvas()->waitForCurrentFrame()) {
        print("error: the canvas was not drawn");
        return 1;
    }

    const QImage shot = window->grab().toImage();
    if (shot.isNull()) {
        print("error: could not create bitmap");
        return 1;
    }
    const QByteArray png = encodePNG(shot);
    if (png.isEmpty()) {
        print("error: could not encode png");
        return 1;
    }
    return writeOutputFile(path, png, std::to_string(shot.width()) + "x" + std::to_string(shot.height()), print, warn) ? 0 : 1;
}

} // namespace orvane
