#include "Headless.h"

#include "CommandLine.h"

#include "model/AtomicWrite.h"
#include "model/ShownText.h"
#include "model/SystemError.h"

#include "model/ProjectModel.h"
#include "render/ExportFrame.h"
#include "render/Png.h"
#include "sound/Audio.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace orvane {

void prepareHeadless() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    silenceMediaLogs();
}

namespace {

// `path` as a printed line names it, cut to a quote's length; the line's printer shows
// every byte of it as text (terminalText).
std::string shownPath(const std::string& path) { return boundedText(path, static_cast<std::size_t>(kReasonTextMax)); }

// "error: " with the path a run could not use and why, cut to a message's length.
void printPathError(const LinePrinter& print, const std::string& what, const std::string& path, const std::string& why) {
    print(boundedText("error: " + what + " \"" + shownPath(path) + "\": " + why, static_cast<std::size_t>(kMessageTextMax)));
}

} // namespace

bool writeOutputFile(const std::string& path, const QByteArray& bytes, const std::string& what, const LinePrinter& print,
                     const LinePrinter& warn) {
    if (path.empty()) {
        printPathError(print, "cannot write", path, "the path is empty");
        return false;
    }
    // The program names files by text: a name whose bytes are not UTF-8 would be written
    // under another name (each such byte made a replacement character), perhaps over
    // another file. It is refused, as the window refuses such a project's name.
    const std::optional<QString> name = pathOfWord(path);
    if (!name) {
        printPathError(print, "cannot write", path, kNameNotUtf8);
        return false;
    }
    std::string error;
    const WriteOutcome outcome = replaceFileAtomically(QFileInfo(QDir::current(), *name).absoluteFilePath(), bytes, &error);
    if (!replaced(outcome)) {
        printPathError(print, "cannot write", path, boundedText(error, static_cast<std::size_t>(kReasonTextMax)));
        return false;
    }
    print("wrote " + shownPath(path) + " (" + what + ")");
    // The writer's words name the file: "x.png saved, but the folder could not be synced".
    if (outcome == WriteOutcome::notDurable)
        warn(boundedText("warning: " + boundedText(error, static_cast<std::size_t>(kReasonTextMax)),
                         static_cast<std::size_t>(kMessageTextMax)));
    return true;
}

std::optional<QString> makeSelfTestFolder(const std::string& path, const LinePrinter& print) {
    const auto fail = [&](const std::string& why) -> std::optional<QString> {
        printPathError(print, "cannot use the folder", path, why);
        return std::nullopt;
    };
    if (path.empty()) return fail("the path is empty");
    const std::optional<QString> folderName = pathOfWord(path);
    if (!folderName) return fail(kNameNotUtf8);
    std::error_code ec;
    const std::filesystem::path folder(path);
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec)) return fail("it is not a folder");
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message());
    // Every check that writes would fail alone; one line says it first.
    if (::access(path.c_str(), W_OK | X_OK) != 0) return fail(systemErrorText(errno).toStdString());
    return folderName;
}

int runFrame(const Args& args, const std::string& path, const LinePrinter& print, const LinePrinter& warn) {
    // The flags that change only the window do nothing for a frame: the run's argument
    // warnings say so, whatever their values.
    auto project = demoProjectWithFlags(args, warn, Picture::frame);
    const auto png = snapshotPNG(*project);
    if (!png || png->isEmpty()) {
        print("error: render failed");
        return 1;
    }
    const PixelSize size = project->exportSize();
    return writeOutputFile(path, *png, std::to_string(size.w) + "x" + std::to_string(size.h), print, warn) ? 0 : 1;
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
