#include "WindowRun.h"

#include "AppInfo.h"
#include "KeyHandling.h"
#include "Menus.h"
#include "QuitSignals.h"
#include "Shell.h"
#include "SingleInstance.h"
#include "Updater.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/ExportCommands.h"
#include "editor/Icons.h"
#include "editor/Prefs.h"
#include "editor/QtFilePanels.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "render/Exporter.h"
#include "render/Png.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace orvane {

ProjectModel& sharedProject() {
    static ProjectModel* project = new ProjectModel; // lives for the process
    return *project;
}

QStringList projectFileArguments(const std::vector<std::string>& arguments) {
    QStringList files;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const QString a = QString::fromStdString(arguments[i]);
        if (a.endsWith(QStringLiteral(".orvane"), Qt::CaseInsensitive))
            files << QFileInfo(QDir::current(), a).absoluteFilePath();
    }
    return files;
}

void openHandedOver(ProjectModel& project, FilePanels& panels, const QStringList& files) {
    const auto it = std::find_if(files.begin(), files.end(), [](const QString& f) {
        return QFileInfo(f).suffix().toLower() == QLatin1String("orvane");
    });
    if (it == files.end()) return;
    if (!ProjectFiles::confirmDiscard(project, panels)) return;
    QString error;
    if (!readProject(project, *it, &error))
        project.setExportError(couldNotOpenText(*it, error));
}

void startUp(ProjectModel& project) {
    static bool started = false;
    if (started) return;
    started = true;
    Exporter::removeStaleTemporaries();
    History& history = History::of(project);
    history.setSessionEnabled();
    history.restoreSession(History::sessionURL());
    history.startHousekeeping();
    KeyHandling::install(project);
}

void shutDown(ProjectModel& project) {
    if (MovieExport* job = MovieExport::running()) job->cancelAndWait();
    History& history = History::of(project);
    history.housekeeping(false);
    history.saveSession();
}

namespace {

void prepareApplication(QApplication& app) {
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setDesktopFileName(QStringLiteral("org.orvane.Orvane"));
    theme::apply(app);
    icons::init();
}

} // namespace

int runWindow(int argc, char** argv, const Args& args) {
    QApplication app(argc, argv);
    prepareApplication(app);
    const QStringList files = projectFileArguments(args.all());
    if (SingleInstance::handOver(files)) return 0;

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

    SingleInstance instance;
    const bool listening = instance.listen([&](const QStringList& handed) {
        window->show();
        window->raise();
        window->activateWindow();
        openHandedOver(project, panels, handed);
    });
    if (!listening && instance.heldElsewhere()) {
        // Another start got there first: it takes this start's files, as from any later
        // start, once it listens; this one leaves before showing anything.
        QElapsedTimer waited;
        waited.start();
        do {
            if (SingleInstance::handOver(files)) return 0;
            QThread::msleep(100);
        } while (waited.elapsed() < 5000);
    }

    window->show();
    updater.check(); // the silent check, once per process with start-up
    startUp(project);
    openHandedOver(project, panels, files);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&project] { shutDown(project); });
    return app.exec();
}

int runSnapshot(const Args& args, const std::string& path, const LinePrinter& print) {
    int argc = 1;
    char name[] = "orvane";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    prepareApplication(app);
    // The window preferences of this run live only in memory.
    Prefs& prefs = Prefs::shared();
    prefs.setMemoryOnly(true);
    const PreferenceOverride over = preferenceFlags(args);
    prefs.setOverlay(QStringLiteral("sideTab"), over.sideTab);
    if (over.timelineHeight) prefs.setOverlay(QStringLiteral("timelineHeight"), *over.timelineHeight);

    auto project = demoProjectWithFlags(args);
    ScriptedFilePanels panels;
    auto window = makeMainWindow(*project, panels);
    window->resize(1360, 900);
    window->show();
    QEventLoop settle;
    QTimer::singleShot(800, &settle, &QEventLoop::quit);
    settle.exec();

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
    if (!writeOutputFile(path, png, print)) return 1;
    print("wrote " + path + " (" + std::to_string(shot.width()) + "x" + std::to_string(shot.height()) + ")");
    return 0;
}

} // namespace orvane
