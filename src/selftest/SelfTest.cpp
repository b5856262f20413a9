/*
 * Runs the groups of checks in a fixed order through one shared context and collects their
 * verdicts in a Report, which prints each line as it arrives and remembers whether one failed. The
 * groups build their detail texts with the number and format helpers, compare rendered PNGs by
 * summed brightness or mean difference, and load sounds without an audible player. The order
 * matters: the sound group leaves a tone in the context that the movie group exports.
 */
#include "SelfTest.h"

#include "Groups.h"

#include "document/Snapshot.h"
#include "model/ProjectModel.h"
#include "sound/Audio.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <charconv>
#include <cmath>
#include <cstdarg>

namespace orvane::SelfTest {

QString reportLine(bool passed, const QString& name, const QString& detail) {
    return (passed ? QStringLiteral("PASS") : QStringLiteral("FAIL")) + QStringLiteral("  ") + name +
           QStringLiteral("  ") + detail;
}

Report::Report(Printer print) : print_(std::move(print)) {}

void Report::check(const QString& name, bool passed, const QString& detail) {
    // The flag is only ever lowered, so a later pass cannot hide an earlier failure.
    if (!passed) allPassed_ = false;
    if (print_) print_(reportLine(passed, name, detail).toStdString());
}

bool Report::finish() {
    if (print_) print_(allPassed_ ? "ALL PASS" : "SOME FAILED");
    return allPassed_;
}

namespace {

template <class T>
QString shortest(T x) {
    // Handled before the formatting, since the last step would otherwise turn "inf" into "inf.0".
    if (std::isnan(x)) return QStringLiteral("nan");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[400];
    const T mag = std::fabs(x);
    // Plain decimals for ordinary magnitudes, an exponent only for extreme ones (a plain
    // "shortest" choice would write 100000 as 1e+05).
    const bool plain = mag == 0 || (mag >= T(1e-4) && mag < T(1e16));
    // For example 100000 becomes "100000" here and "100000.0" below, while 0.00001 becomes "1e-05"
    // and keeps its form because it contains an e. The buffer is far larger than either form
    // needs, so the error code is not looked at.
    const auto r = plain ? std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, x);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return QString::fromStdString(s);
}

} // namespace

QString number(double x) { return shortest(x); }
// Kept apart from the double version: 7.96f widened to double first would print the digits of its
// rounding error.
QString number(float x) { return shortest(x); }

QString numberList(const std::vector<double>& xs) {
    QString out = QStringLiteral("[");
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (i) out += QStringLiteral(", ");
        out += number(xs[i]);
    }
    return out + QStringLiteral("]");
}

QString format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    QString s = QString::vasprintf(fmt, ap);
    va_end(ap);
    return s;
}

namespace {

// The picture of PNG bytes with straight (not premultiplied) 8-bit channels; null when
// there are no bytes or they are no image.
QImage decode(const std::optional<QByteArray>& png) {
    if (!png || png->isEmpty()) return {};
    QImage img = QImage::fromData(*png);
    if (img.isNull()) return {};
    // luma and diff read the scan lines as QRgb, which needs exactly this 32-bit layout.
    return img.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The sum is not divided by the number of pixels, so only pictures of the same size can be
// compared. An all-white 240 x 240 picture gives 80 * 80 samples of 3, or 19200.
double luma(const std::optional<QByteArray>& png) {
    const QImage img = decode(png);
    if (img.isNull()) return -1;
    double sum = 0;
    for (int y = 0; y < img.height(); y += 3) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); x += 3) {
            const QRgb c = row[x];
            sum += qRed(c) / 255.0 + qGreen(c) / 255.0 + qBlue(c) / 255.0;
        }
    }
    return sum;
}

double diff(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b) {
    const QImage ia = decode(a);
    const QImage ib = decode(b);
    // A missing picture counts as the largest difference, so a check that wants two pictures alike
    // fails on it. Equal sizes also let the loops below use the bounds of the first for both.
    if (ia.isNull() || ib.isNull() || ia.size() != ib.size() || ia.height() == 0) return 1;
    double sum = 0;
    long long n = 0;
    for (int y = 0; y < ia.height(); y += 2) {
        const auto* ra = reinterpret_cast<const QRgb*>(ia.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(ib.constScanLine(y));
        for (int x = 0; x < ia.width(); x += 2) {
            sum += std::fabs(qRed(ra[x]) / 255.0 - qRed(rb[x]) / 255.0) +
                   std::fabs(qGreen(ra[x]) / 255.0 - qGreen(rb[x]) / 255.0);
            n += 2;
        }
    }
    return n > 0 ? sum / static_cast<double>(n) : 1;
}

std::unique_ptr<ProjectModel> oneLayerProject(std::shared_ptr<LayerModel> layer) {
    auto p = std::make_unique<ProjectModel>();
    p->setLayers({std::move(layer)});
    return p;
}

// With no output asked for, loadAudioTrack skips the listening copy and the track gets a player
// that knows only the duration. The error text is dropped; callers see a failure as null.
std::shared_ptr<AudioTrack> loadQuietSound(const QString& path) {
    auto r = loadAudioTrack(path, kWaveformBuckets, PlayerOutput::none);
    if (!r.ok() || !r.value) return nullptr;
    return std::shared_ptr<AudioTrack>(std::move(r.value));
}

void waitOnLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool run(const QString& dir, const Printer& print) {
    // Made here too for callers other than the command line; a failure shows in the
    // checks that use its files.
    QDir().mkpath(dir);
    // Sounds that projects reload (open, undo, session) get a silent player too.
    setDefaultSoundLoader(loadQuietSound);

    Report report(print);
    Context cx{dir, report};
    modelChecks(cx);
    canvasFileChecks(cx);
    keyboardChecks(cx);
    // Must come before movieChecks, which uses the tone this group loads into cx.tone.
    soundLookChecks(cx);
    movieChecks(cx);
    return report.finish();
}

} // namespace orvane::SelfTest
