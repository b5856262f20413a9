// The frame check: renders a fixed set of frames (every look at three sizes, the demo's
// colour modes, and runs of consecutive frames of every look, which keep pictures and
// planes between frames) and writes their pixels, so that two builds of the render
// library can be compared byte for byte. On the way it checks that each frame is the
// same on one thread, on the worker pool, when several render threads draw frames at once
// (as a movie export does), each with another history of earlier frames, and on a thread
// of its own that drew nothing before.
//
//   orvane_framecheck --out FILE        writes the frames to FILE (checked on one thread
//                                       and on the pool only)
//   orvane_framecheck --against TOOL    writes its own frames, runs TOOL --out into a
//                                       temporary file on fewer processors (so that its
//                                       pool has another number of workers) and compares
//                                       the two
//   --cores N                           runs on N of the processors this process may use
//
// Exit status 0 when every check holds; every difference is printed.

#include "model/ProjectModel.h"
#include "render/ExportFrame.h"
#include "render/Frame.h"
#include "render/Parallel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace orvane {
namespace {

struct Case {
    std::string name;
    int w = 0, h = 0;
    std::vector<FrameData> frames; // drawn one after another by one renderer
};

struct Picture {
    std::string name;
    QImage image;
};

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::unique_ptr<ProjectModel> demoAt(const ScreenLook& look, int w, int h, bool colourModes) {
    auto project = ProjectModel::demo();
    project->setCanvas(w, h);
    project->setLook(look);
    if (colourModes) {
        // Every colour mode at once: the layers drawn at 7.5 s (a dissolving stamp layer
        // with comet and pen head, and a kit drawing on) in a gradient each, and the
        // first, finished, as a rainbow.
        const std::vector<LayerPtr>& layers = project->layers();
        const ColorMode modes[3] = {ColorMode::rainbow, ColorMode::radial, ColorMode::linear};
        for (std::size_t i = 0; i < layers.size() && i < 3; ++i) {
            layers[i]->setColorMode(modes[i]);
            layers[i]->setColorB(RGBA{1, 0.55, 0.1, 0.7});
        }
    }
    return project;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    const struct {
        int w, h;
    } sizes[] = {{640, 360}, {777, 501}, {1280, 720}};
    for (const LookPreset& preset : ScreenLook::presets()) {
        for (const auto& s : sizes) {
            auto project = demoAt(preset.look, s.w, s.h, false);
            Case c{std::string(preset.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h), s.w, s.h, {}};
            c.frames.push_back(FrameData::build(*project, 2.5, true));
            out.push_back(std::move(c));
        }
        auto project = demoAt(preset.look, 777, 501, true);
        Case c{std::string(preset.name) + " colour modes 777x501", 777, 501, {}};
        c.frames.push_back(FrameData::build(*project, 7.5, true));
        out.push_back(std::move(c));
    }
    // Consecutive frames of every look (new flicker and grain each), each drawn into what
    // the one before kept.
    for (const LookPreset& preset : ScreenLook::presets()) {
        auto project = demoAt(preset.look, 777, 501, true);
        Case c{std::string(preset.name) + " run 777x501", 777, 501, {}};
        for (int i = 0; i < 6; ++i)
            c.frames.push_back(FrameData::build(*project, 6.0 + i / double(project->fps()), true));
        out.push_back(std::move(c));
    }
    return out;
}

std::string frameName(const Case& c, std::size_t i) {
    return c.frames.size() > 1 ? c.name + " frame " + std::to_string(i) : c.name;
}

// Every frame of the cases drawn in order, each case's frames one after another, on the
// calling thread alone (inline) or sharing its loops with the pool.
std::vector<Picture> renderAll(const std::vector<Case>& all, bool inlineLoops) {
    std::unique_ptr<InlineLoops> alone = inlineLoops ? std::make_unique<InlineLoops>() : nullptr;
    std::vector<Picture> out;
    for (const Case& c : all) {
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            QImage image;
            if (!renderExportFrame(c.frames[i], c.w, c.h, image)) image = QImage();
            out.push_back({frameName(c, i), image});
        }
    }
    return out;
}

// The frames of every case drawn by `threads` render threads at once, each on its own
// (as the export's render threads draw), taking frames in turn: frame i of the whole
// list goes to thread i mod threads, which draws its frames in order.
std::vector<Picture> renderSideBySide(const std::vector<Case>& all, int threads) {
    struct Job {
        const Case* c;
        std::size_t i;
    };
    std::vector<Job> jobs;
    for (const Case& c : all)
        for (std::size_t i = 0; i < c.frames.size(); ++i) jobs.push_back({&c, i});
    std::vector<Picture> out(jobs.size());
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            InlineLoops alone;
            QImage image;
            for (std::size_t j = std::size_t(t); j < jobs.size(); j += std::size_t(threads)) {
                const Job& job = jobs[j];
                if (!renderExportFrame(job.c->frames[job.i], job.c->w, job.c->h, image)) image = QImage();
                out[j] = {frameName(*job.c, job.i), image.copy()};
            }
        });
    }
    for (std::thread& th : pool) th.join();
    return out;
}

// Every frame drawn on a thread of its own that has drawn nothing before, so that nothing
// kept from an earlier frame is at hand.
std::vector<Picture> renderEachAfresh(const std::vector<Case>& all) {
    std::vector<Picture> out;
    for (const Case& c : all) {
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            QImage image;
            std::thread([&] {
                InlineLoops alone;
                if (!renderExportFrame(c.frames[i], c.w, c.h, image)) image = QImage();
            }).join();
            out.push_back({frameName(c, i), image});
        }
    }
    return out;
}

// Confines this process to `n` of the processors it may run on (before the pool starts,
// which takes one worker for each but the first; 0 keeps them all). The number it runs on.
int keepCores(int n) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    if (n <= 0) return CPU_COUNT(&set);
    cpu_set_t kept;
    CPU_ZERO(&kept);
    int count = 0;
    for (int c = 0; c < CPU_SETSIZE && count < n; ++c)
        if (CPU_ISSET(c, &set)) {
            CPU_SET(c, &kept);
            ++count;
        }
    return count > 0 && sched_setaffinity(0, sizeof kept, &kept) == 0 ? count : CPU_COUNT(&set);
}

// How two pictures differ: pixels differing and the largest difference of a channel.
std::string difference(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull() ? std::string() : "one is missing";
    if (a.size() != b.size() || a.format() != b.format()) return "sizes differ";
    long long pixels = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            int d = 0;
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(p[x * 4 + c]) - int(q[x * 4 + c])));
            if (d > 0) ++pixels;
            largest = std::max(largest, d);
        }
    }
    if (pixels == 0) return {};
    return std::to_string(pixels) + " pixels differ, by up to " + std::to_string(largest) + " levels";
}

int compare(const std::vector<Picture>& a, const std::vector<Picture>& b, const std::string& what) {
    int faults = 0;
    if (a.size() != b.size()) {
        say(what + ": " + std::to_string(a.size()) + " frames against " + std::to_string(b.size()));
        return 1;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string d = a[i].name != b[i].name ? "different frames" : difference(a[i].image, b[i].image);
        if (d.empty()) continue;
        say(what + ", " + a[i].name + ": " + d);
        ++faults;
    }
    return faults;
}

bool write(const std::vector<Picture>& pictures, const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    for (const Picture& p : pictures) {
        const QImage& img = p.image;
        const std::string head = p.name + "\n" + std::to_string(img.width()) + " " + std::to_string(img.height()) + "\n";
        f.write(head.data(), qint64(head.size()));
        for (int y = 0; y < img.height(); ++y)
            f.write(reinterpret_cast<const char*>(img.constScanLine(y)), qint64(img.width()) * 4);
    }
    return f.error() == QFileDevice::NoError;
}

std::vector<Picture> read(const QString& path, bool& ok) {
    std::vector<Picture> out;
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    while (ok && !f.atEnd()) {
        const QByteArray name = f.readLine().chopped(1);
        const QList<QByteArray> size = f.readLine().trimmed().split(' ');
        const int w = size.value(0).toInt(), h = size.value(1).toInt();
        QImage img;
        if (w > 0 && h > 0) {
            img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < h && ok; ++y)
                ok = f.read(reinterpret_cast<char*>(img.scanLine(y)), qint64(w) * 4) == qint64(w) * 4;
        }
        out.push_back({name.toStdString(), img});
    }
    return out;
}

int run(int argc, char** argv) {
    QString out, against;
    int cores = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--out") out = QString::fromLocal8Bit(argv[i + 1]);
        else if (flag == "--against") against = QString::fromLocal8Bit(argv[i + 1]);
        else if (flag == "--cores") cores = std::atoi(argv[i + 1]);
    }
    if (out.isEmpty() == against.isEmpty()) {
        say("usage: orvane_framecheck --out FILE | --against TOOL  [--cores N]");
        return 2;
    }
    cores = keepCores(cores);
    const std::string self = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
    const std::string where = self + " on " + std::to_string(cores) + " processors, ";

    const std::vector<Case> all = cases();
    const std::vector<Picture> alone = renderAll(all, true);
    int faults = 0;
    for (const Picture& p : alone)
        if (p.image.isNull()) {
            say(p.name + ": not rendered");
            ++faults;
        }
    faults += compare(alone, renderAll(all, false), where + "one thread against the pool");
    if (!out.isEmpty()) {
        // (Frames drawn after other histories are compared by the build that asked for these.)
        if (!write(alone, out)) {
            say("could not write " + out.toStdString());
            return 2;
        }
        return faults ? 1 : 0;
    }

    faults += compare(alone, renderSideBySide(all, 3), where + "one thread against three render threads");
    faults += compare(alone, renderEachAfresh(all), where + "one thread against a fresh thread a frame");

    // The other build on fewer processors: its pool has fewer workers than this one's.
    QTemporaryDir dir;
    const QString theirs = dir.filePath(QStringLiteral("frames"));
    const int otherCores = cores > 1 ? std::min(3, cores - 1) : 1;
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(against, {QStringLiteral("--out"), theirs, QStringLiteral("--cores"), QString::number(otherCores)});
    if (!other.waitForFinished(-1) || other.exitStatus() != QProcess::NormalExit) {
        say("the other build did not finish: " + against.toStdString());
        return 1;
    }
    if (other.exitCode() != 0) ++faults;
    bool ok = false;
    const std::vector<Picture> them = read(theirs, ok);
    if (!ok) {
        say("could not read the other build's frames");
        return 1;
    }
    faults += compare(alone, them, self + " against " + QFileInfo(against).fileName().toStdString());
    say(faults ? "FAIL" : "the same " + std::to_string(alone.size()) + " frames in both builds");
    return faults ? 1 : 0;
}

} // namespace
} // namespace orvane

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QGuiApplication app(argc, argv);
    return orvane::run(argc, argv);
}
