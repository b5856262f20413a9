#pragma once
// The windowed program started for real by a test: in a home of its own, on a private
// display, in a working folder, with its arguments; killed if the test ends first.

#include "ChildHome.h"
#include "WaitBounds.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

class WindowedChild {
public:
    // `platform`: the Qt platform (empty: the display's own); `runtime`: XDG_RUNTIME_DIR
    // (empty: the home's); `executable`: another program in Orvane's place; `settings`:
    // variables set in the program's environment besides (QT_SCALE_FACTOR, ...); `user`:
    // another user the program runs as (this process must be root).
    WindowedChild(const ChildHome& home, const QString& display, const QString& dir, const QStringList& args,
                  const QString& platform = {}, const QString& runtime = {},
                  const QString& executable = QStringLiteral(ORVANE_EXE),
                  const QProcessEnvironment& settings = QProcessEnvironment(), std::optional<uid_t> user = std::nullopt) {
        QProcessEnvironment env = home.environment();
        for (const QString& name : settings.keys()) env.insert(name, settings.value(name));
        env.insert("DISPLAY", display);
        env.remove("QT_QPA_PLATFORM"); // the real platform of the display, not offscreen
        if (!platform.isEmpty()) env.insert("QT_QPA_PLATFORM", platform);
        if (!runtime.isEmpty()) env.insert("XDG_RUNTIME_DIR", runtime);
        env.remove("WAYLAND_DISPLAY");
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(dir);
        if (user) runAs(process_, *user);
        else dieWithParent(process_);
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
    bool exitedCleanly(int ms = orvane::test::kWindowWaitMs) {
        if (running() && !QTest::qWaitFor([this] { return !running(); }, ms)) return false;
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }
    // Whether the program holds the file at `path` open now (its descriptors, as the
    // system lists them).
    // Makes `process` run as `user` (and that user's group of the same number, with no
    // other groups), dying with this process as dieWithParent has it.
    static void runAs(QProcess& process, uid_t user) {
        process.setChildProcessModifier([user] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(127);
            // After the change of user: a change of credentials clears it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
    }

    bool holdsOpen(const QString& path) const {
        const QString wanted = QFileInfo(path).canonicalFilePath();
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid());
        for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (!wanted.isEmpty() && QFileInfo(fds + "/" + fd).symLinkTarget() == wanted) return true;
        return false;
    }

private:
    QProcess process_;
};

// A test of the windowed program: a private X server, a client that looks at it, and a
// working folder holding the home the program runs in.
class WindowedTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        QString error;
        ASSERT_TRUE(xvfb.start(&error)) << error.toStdString();
        x = std::make_unique<XClient>(xvfb.display());
        ASSERT_TRUE(x->connected());
    }

    // The program started in the working folder with `args` (and the runtime folder
    // `runtime`, when given).
    std::unique_ptr<WindowedChild> start(const QStringList& args = {}, const QString& runtime = {}) {
        return std::make_unique<WindowedChild>(home, xvfb.display(), dir.path(), args, QString(), runtime,
                                               QStringLiteral(ORVANE_EXE), settings);
    }

    // The program's window once it is shown, or 0.
    std::uint32_t windowOf(const WindowedChild& p, int ms = orvane::test::kWindowWaitMs) {
        std::uint32_t w = 0;
        static_cast<void>(QTest::qWaitFor([&] { return p.running() && (w = x->viewableWindowOf(p.pid())) != 0; }, ms));
        return w;
    }

    QTemporaryDir dir;
    ChildHome home{dir.filePath("child")};
    // Set in the environment of every program start() starts.
    QProcessEnvironment settings;
    Xvfb xvfb;
    std::unique_ptr<XClient> x;
};
