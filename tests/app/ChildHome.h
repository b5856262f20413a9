#pragma once
// A fresh home of its own for one run of the real executable: HOME, the XDG folders and
// the runtime folder all point into `root`, so a test sees exactly the files that run
// wrote (preferences, session, the single-instance socket, temporary movies) and nothing
// of other tests; and the faults a test injects at its file layer, when it asks for them.

#include "model/FileFaults.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

struct ChildHome {
    explicit ChildHome(const QString& root)
        : home(root + "/home"), config(home + "/.config"), data(home + "/.local/share"),
          runtime(root + "/runtime"), tmp(root + "/tmp") {
        QDir().mkpath(config);
        QDir().mkpath(data);
        QDir().mkpath(home + "/.cache");
        QDir().mkpath(runtime);
        QDir().mkpath(tmp);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The test process's environment with this home in place of its own.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_DATA_HOME", data);
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_STATE_HOME", home + "/.local/state");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("TMPDIR", tmp);
        if (!fileFaults.isEmpty()) env.insert(QString::fromLatin1(orvane::fileFaultsVariable), fileFaults);
        return env;
    }

    QString sessionFile() const { return data + "/Orvane/session.json"; }
    QString prefsFile() const { return config + "/Orvane/Orvane.conf"; }

    QString home, config, data, runtime, tmp;
    // The table of file faults the program meets (tests/support/FileFaultTable.h), if any.
    QString fileFaults;
};
