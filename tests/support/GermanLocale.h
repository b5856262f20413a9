#pragma once
// A German locale for a child process, compiled into a private folder (no system set-up
// needed): the child runs with LOCPATH naming the folder and LC_ALL and LANG
// de_DE.UTF-8, so its C library and Qt both take German.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace orvane::test {

// Compiles de_DE.UTF-8 under `root`; returns `root`, or empty when this system cannot
// build it (no localedef, or no locale sources).
inline QString germanLocaleFolder(const QString& root) {
    QDir().mkpath(root);
    QProcess p;
    p.start(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
             root + QStringLiteral("/de_DE.UTF-8")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return {};
    return QFile::exists(root + QStringLiteral("/de_DE.UTF-8/LC_NUMERIC")) ? root : QString();
}

// The variables that make a child German, with the locale compiled under `folder`.
inline void useGermanLocale(QProcessEnvironment& env, const QString& folder) {
    env.insert(QStringLiteral("LOCPATH"), folder);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
}

} // namespace orvane::test
