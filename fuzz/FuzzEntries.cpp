#include "FuzzEntries.h"

#include "document/Document.h"
#include "document/GuideImport.h"
#include "document/JsonReader.h"
#include "document/SVGLoader.h"
#include "document/Snapshot.h"
#include "model/LayerModel.h"
#include "model/ProjectModel.h"
#include "sound/Audio.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace orvane::fuzz {

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz invariant broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

bool pullReaderAccepts(std::string_view text) {
    try {
        JsonReader in(text);
        in.skip();
        in.finish();
        return true;
    } catch (const JsonSyntaxError&) {
        return false;
    }
}

void projectInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string check = validateJson(text);
    if (pullReaderAccepts(text) != check.empty())
        broken("the pull reader and validateJson disagree", check.empty() ? "only the checker accepts" : check);
    const auto decoded = decodeProject(text);
    if (!decoded.ok()) {
        if (decoded.error.empty()) broken("project", "a failed decode without a message");
        return;
    }
    ProjectModel project;
    // A named sound is never loaded here: the sound loader has a target of its own.
    applyProject(project, *decoded.value, [](const QString&) { return std::shared_ptr<AudioTrack>(); });
    const JsonEncoded again = encodeProjectChecked(snapshotProject(project));
    if (!again.ok()) return; // a value JSON cannot hold is refused with a message
    const auto reread = decodeProject(again.text);
    if (!reread.ok()) broken("project written but not readable", reread.error);
}

void svgInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto guide = SVGLoader::loadGuideData(bytes);
    if (guide) {
        // Normalising puts the farthest point at distance 1: a guide never comes out as a dot.
        double reach = 0;
        for (const Point& p : guide->points) reach = std::max(reach, std::hypot(p.x, p.y));
        if (!(reach > 1 - 1e-6)) broken("svg", "a guide that does not reach the unit circle");
        LayerModel layer;
        applyImportedGuide(layer, *guide);
        for (const Point& p : *layer.pathPoints())
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 1.0000001 || std::abs(p.y) > 1.0000001)
                broken("svg", "a guide point outside the unit circle");
    } else if (guide.reason.isEmpty()) {
        broken("svg", "no guide and no reason");
    }
    const QString text = QString::fromUtf8(bytes);
    for (const auto& line : SVGLoader::parsePathData(text))
        if (line.size() < 2) broken("svg", "a path polyline of fewer than two points");
    (void)SVGLoader::parseTransform(text);
}

void soundInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = [] {
        silenceMediaLogs();
        // A crafted header can make a demuxer ask for hundreds of megabytes it never
        // touches; harmless in the program, but the address sanitizer fills and recycles
        // such blocks for seconds. Refusing them keeps each run about our own code.
        av_max_alloc(std::size_t{256} << 20);
        return QDir::tempPath() + QStringLiteral("/orvane-fuzz-sound-%1").arg(::getpid());
    }();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const auto track = loadAudioTrack(path, kWaveformBuckets, PlayerOutput::none);
    if (track.ok()) {
        if (!(track.value->duration > 0) || track.value->duration > kMaxSoundSeconds)
            broken("sound", "a loaded track of impossible length");
        for (float p : track.value->peaks)
            if (!(p >= 0 && p <= 1)) broken("sound", "a peak outside 0...1");
    } else if (track.error.isEmpty()) {
        broken("sound", "no track and no message");
    }
    QFile::remove(path);
}

} // namespace orvane::fuzz
