#include "SafeOpen.h"

#include "model/ShownText.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace orvane {

namespace {

struct FailureReport {
    QPointer<QObject> context;
    std::function<void(const QString&)> report;
};

FailureReport& failureReport() {
    static FailureReport report;
    return report;
}

void tell(const QString& what, const QString& reason) {
    const FailureReport& r = failureReport();
    if (r.context && r.report) r.report(openFailureText(what, reason));
}

// What the opener's exit status means (its documented statuses).
QString openerReason(int status) {
    switch (status) {
    case 2: return QStringLiteral("it is not there");
    case 3: return QStringLiteral("no program on this system opens it");
    case 4: return QStringLiteral("the program chosen for it failed");
    default: return QStringLiteral("xdg-open ended with status ") + QString::number(status);
    }
}

// Hands `target` to the desktop's opener and tells a failure of it about `what`.
void launch(const QString& target, const QString& what) {
    // Not parented and not deleted at quit: deleting a running QProcess kills it, and with
    // it a viewer the opener may be running in its place.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    // No pipes: a viewer that outlives the program must not write into a closed one.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, what](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        tell(what, QStringLiteral("xdg-open, which hands it to the desktop's programs, could not be started"));
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, what](int status, QProcess::ExitStatus how) {
        if (how == QProcess::NormalExit && status != 0) tell(what, openerReason(status));
        opener->deleteLater();
    });
    opener->start();
}

} // namespace

void setOpenFailureReport(QObject* context, std::function<void(const QString& message)> report) {
    failureReport() = {context, std::move(report)};
}

QString openFailureText(const QString& what, const QString& reason) {
    return QStringLiteral("Could not open \u201C") + boundedText(what) + QStringLiteral("\u201D: ") + reason +
           QLatin1Char('.');
}

bool openExternal(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
    const QString address = url.toString(QUrl::FullyEncoded);
    launch(address, address);
    return true;
}

bool openLocalFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    launch(info.absoluteFilePath(), info.absoluteFilePath());
    return true;
}

bool openLocalFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir()) return false;
    launch(info.absoluteFilePath(), info.absoluteFilePath());
    return true;
}

} // namespace orvane
