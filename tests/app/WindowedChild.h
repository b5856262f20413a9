#pragma once
// The windowed program started for real by a test: in a home of its own, on a private
// display, in a working folder, with its arguments; killed if the test ends first.

#include "ChildHome.h"
#include "XServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

class WindowedChild {
public:
    // `platform`: the Qt platform (empty: the display's own); `runtime`: XDG_RUNTIME_DIR
    // (empty: the home's); `executable`: another program in Orvane's place.
    WindowedChild(const ChildHome& home, const QString& display, const QString& dir, const QStringList& args,
                  const QString& platform = {}, const QString& runtime = {},
                  const QString& executable = QStringLiteral(ORVANE_EXE)) {
        QProcessEnvironment env = home.environment();
        env.insert("DISPLAY", display);
        env.remove("QT_QPA_PLATFORM"); // the real platform of the display, not offscreen
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        if (!runtime.isEmpty()) env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("WAYLAND_DISPLAY");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(dir);
        dieWithParent(process_);
        process_.start(executable, args);
        process_.waitForStarted(5000);
    }
    ~WindowedChild() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(3000);
    }
    WindowedChild(const WindowedChild&) = delete;
    WindowedChild& operator=(const WindowedChild&) = delete;

    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    void signal(int number) { ::kill(static_cast<pid_t>(pid()), number); }
    void terminate() { process_.terminate(); } // SIGTERM
    // Waits for the end; true when the program exited by itself with status 0.
    bool exitedCleanly(int ms = 10000) {
        if (running() && !waitUntil([this] { return !running(); }, ms)) return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
};
