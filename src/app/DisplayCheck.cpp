#include "DisplayCheck.h"

#include "Terminal.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <vector>

namespace orvane {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

std::vector<HeldMessage>& held() {
    static std::vector<HeldMessage> messages;
    return messages;
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The platform's own reason ("could not connect to display :1") comes before the
        // loader's note that the plugin did not start and the fatal message that none did.
        QString reason = text.section(QLatin1Char('\n'), 0, 0);
        for (const HeldMessage& m : held())
            if (m.category.startsWith("qt.qpa.") && !m.category.startsWith("qt.qpa.plugin") && m.type != QtDebugMsg) {
                reason = m.text;
                break;
            }
        printLine(noDisplayLine(reason.trimmed().toStdString()));
        std::_Exit(1);
    }
    held().push_back({type, QByteArray(context.category ? context.category : ""), text});
}

} // namespace

std::optional<std::string> missingDisplay() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return std::nullopt; // chosen: Qt says the rest
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return std::nullopt;
    return "neither DISPLAY nor WAYLAND_DISPLAY is set (--frame and --snapshot need none)";
}

std::string noDisplayLine(const std::string& why) { return "error: no display for the editor window: " + why; }

PlatformStartGuard::PlatformStartGuard() : previous_(qInstallMessageHandler(holdOrFail)) { held().clear(); }

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(previous_);
    for (const HeldMessage& m : held()) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text); // through the handler restored above
    }
    held().clear();
}

} // namespace orvane
