// Entry point: keeps the arguments before Qt sees them and chooses the run.
#include "ArgumentCheck.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "Headless.h"
#include "Usage.h"
#include "WindowRun.h"
#include "render/Parallel.h"
#include "selftest/SelfTest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace orvane;

int main(int argc, char** argv) {
    const Args args(argc, argv);
    const Run run = chooseRun(args);
    switch (run.kind) {
    case Run::Kind::help:
        std::fwrite(usageText().data(), 1, usageText().size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case Run::Kind::version: printLine(versionLine()); return 0;
    default: break;
    }
    // What the run leaves unused is said before it starts.
    for (const std::string& warning : argumentWarnings(args, run)) printErrorLine(warning);

    // Qt 6.4's picture work on one thread beside our own pool (see Parallel.h for why,
    // and Parallel.cpp for the Qt versions it reaches).
    keepQtImageWorkOnOneThread();

    // Qt gets only the program name: the flags are ours.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};

    switch (run.kind) {
    case Run::Kind::frame: {
        prepareHeadless();
        QGuiApplication app(qtArgc, qtArgv);
        return runFrame(args, run.path);
    }
    case Run::Kind::bench: {
        prepareHeadless();
        QGuiApplication app(qtArgc, qtArgv);
        return runBench();
    }
    case Run::Kind::snapshot:
        prepareHeadless();
        return runSnapshot(args, run.path);
    case Run::Kind::selftest: {
        // A folder that cannot be made fails once, before any check.
        const std::optional<QString> folder = makeSelfTestFolder(run.path);
        if (!folder) return 1;
        prepareHeadless();
        // The keyboard checks drive real widgets.
        QApplication app(qtArgc, qtArgv);
        // Started from the running loop, so timers, the exporter and posted events are
        // served while the checks wait.
        int status = 1;
        QTimer::singleShot(0, &app, [&] {
            status = SelfTest::run(*folder, printLine) ? 0 : 1;
            app.exit(status);
        });
        app.exec();
        return status;
    }
    case Run::Kind::window: {
        if (const auto why = missingDisplay()) {
            printLine(noDisplayLine(*why));
            return 1;
        }
        return endWindowRun(runWindow(qtArgc, qtArgv, args));
    }
    case Run::Kind::help:
    case Run::Kind::version: break;
    }
    return 1;
}
