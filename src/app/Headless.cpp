#include "Headless.h"

#include "model/AtomicWrite.h"
#include "model/ShownText.h"

#include "model/ProjectModel.h"
#include "render/ExportFrame.h"
#include "render/Png.h"
#include "sound/Audio.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace orvane {

void printLine(const std::string& line) {
    std::string out = line;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void prepareHeadless() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    silenceMediaLogs();
}

bool writeOutputFile(const std::string& path, const QByteArray& bytes, const LinePrinter& print) {
    std::string error;
    if (replaceFileAtomically(QFileInfo(QDir::current(), QString::fromStdString(path)).absoluteFilePath(), bytes, &error))
        return true;
    print("error: " + boundedText(error, static_cast<std::size_t>(kMessageTextMax)));
    return false;
}

int runFrame(const Args& args, const std::string& path, const LinePrinter& print) {
    auto project = demoProjectWithFlags(args);
    const auto png = snapshotPNG(*project);
    if (!png || png->isEmpty()) {
        print("error: render failed");
        return 1;
    }
    if (!writeOutputFile(path, *png, print)) return 1;
    const PixelSize size = project->exportSize();
    print("wrote " + path + " (" + std::to_string(size.w) + "x" + std::to_string(size.h) + ")");
    return 0;
}

int runBench(const LinePrinter& print) {
    auto project = ProjectModel::demo();
    project->setCanvas(1400, 1400);
    for (const LookPreset& preset : ScreenLook::presets()) {
        project->setLook(preset.look);
        // One frame first, untimed: the first frame of a look sets up the buffers its
        // passes keep between frames (the first of all, the workers too), so a timed
        // frame is what every later frame costs.
        project->setTime(2);
        (void)renderExportFrame(*project, project->time());
        const auto t0 = std::chrono::steady_clock::now();
        for (int c = 0; c < 30; ++c) {
            project->setTime(2 + c / 30.0);
            const QImage image = renderExportFrame(*project, project->time());
            // Touch the pixels so the whole render is counted.
            volatile uchar sink = image.isNull() ? 0 : image.constBits()[0];
            (void)sink;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 30;
        const QByteArray name(preset.name.data(), static_cast<qsizetype>(preset.name.size()));
        print(QString::asprintf("%-12s %6.1f ms a frame", name.constData(), ms).toStdString());
    }
    return 0;
}

} // namespace orvane
