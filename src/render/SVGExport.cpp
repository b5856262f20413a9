/*
 * Turns one moment of a project into SVG text, one group per drawn layer, and hands that text to
 * the export writer. For each layer the curve is cut into pieces, placed on the canvas, thinned by
 * simplify and written as path data, with num giving every coordinate its short form. Gradients
 * and groups are gathered in separate lists during the same walk, because the gradients are
 * written ahead of the groups. A stroke finds its gradient by an id built from the layer's, so
 * both must be spelled alike.
 */
#include "SVGExport.h"

#include "Frame.h"
#include "Placement.h"
#include "ExportFile.h"
#include "model/Guides.h"
#include "model/Numeric.h"
#include "model/Presets.h"
#include "model/ProjectModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace orvane::SVGExport {

namespace {

// The digits come from to_chars, so no locale can slip in a thousands separator; 32 characters
// hold any 64-bit value with its sign.
std::string whole(long long v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// XML 1.0 cannot hold these at all, not even escaped.
bool xmlCanHold(char32_t c) {
    // Tab, line feed and carriage return must pass here, before the next test rejects the rest of
    // the control characters.
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (c < 0x20) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// Works in two passes: whole code points are filtered first, then the UTF-8 bytes are escaped one
// at a time. That cannot split a character, since every byte of a multi-byte sequence is 0x80 or
// above. Apostrophes stay as they are, so the result belongs in double-quoted attributes.
std::string escaped(const QString& name) {
    QString clean;
    clean.reserve(name.size());
    for (const char32_t c : name.toUcs4())
        if (xmlCanHold(c)) clean.append(QString::fromUcs4(&c, 1));
    const std::string utf8 = clean.toStdString();
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// A curve point through the layer's placement and the canvas map.
Point mapped(const LayerXf& xf, const ViewMap& map, Point p) { return map.apply(xf.apply(p)); }

// Both ends are included, unlike the half-open ranges from runs, so callers pass e0 - 1. Needs
// from <= toIncluded, with both inside pts.
std::vector<Point> mappedRange(const PointList& pts, const LayerXf& xf, const ViewMap& map, int from, int toIncluded) {
    std::vector<Point> out;
    out.reserve(static_cast<std::size_t>(toIncluded - from + 1));
    for (int i = from; i <= toIncluded; ++i) out.push_back(mapped(xf, map, pts[static_cast<std::size_t>(i)]));
    return out;
}

} // namespace

// At most two decimals and no trailing zeros: 2.499 becomes 250 hundredths, prints as 2.50 and
// ends as "2.5". NaN and infinity become "0", which keeps the attributes parsable.
std::string num(double x) {
    if (!std::isfinite(x)) return "0";
    const double scaled = x * 100;
    // So large that it has no fraction: it is written whole.
    const double r = std::isfinite(scaled) ? roundHalfAway(scaled) / 100 : x;
    // The largest double has 309 digits before the point, so 400 characters are enough even in
    // fixed notation.
    char buf[400];
    if (r == std::trunc(r)) {
        // Also catches negative zero: -0.001 rounds to it and would otherwise print as "-0".
        if (r == 0) return "0";
        const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 0);
        return std::string(buf, res.ptr);
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
    std::string s(buf, res.ptr);
    // One zero at most needs removing, because a value with two zero decimals has already left
    // through the whole-number branch.
    if (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

std::string hex(const RGBA& color) {
    const auto b = [](double x) -> int {
        // Written as a negated test so that NaN gives 0 too, instead of reaching the integer cast.
        if (!(x >= 0)) return 0;
        return static_cast<int>(roundHalfAway(std::min(x, 1.0) * 255));
    };
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "#";
    for (const int v : {b(color.r), b(color.g), b(color.b)}) {
        out += kDigits[(v >> 4) & 0xf];
        out += kDigits[v & 0xf];
    }
    return out;
}

// Each stretch of other characters becomes a single dash, and dashes at the ends are dropped:
// "Blue  Wave!" at index 0 gives "layer1-blue-wave". The numbered prefix keeps ids distinct
// between layers of the same name and makes them start with a letter.
QString ident(const QString& name, int index) {
    QString text;
    for (const char32_t c : name.normalized(QString::NormalizationForm_C).toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            text.append(QString::fromUcs4(&c, 1));
        } else if (!text.endsWith(QLatin1Char('-'))) {
            text.append(QLatin1Char('-'));
        }
    }
    while (text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
    while (text.endsWith(QLatin1Char('-'))) text.chop(1);
    QString id = QStringLiteral("layer") + QString::number(static_cast<long long>(index) + 1);
    if (!text.isEmpty()) id += QLatin1Char('-') + text;
    return id;
}

// Douglas-Peucker line thinning: a span's farthest interior point is kept when it lies more than
// the tolerance from the chord, and the span is then split there. With tolerance 0.1, (5, 0.05)
// between (0, 0) and (10, 0) is dropped. The first and last points are always kept.
std::vector<Point> simplify(std::span<const Point> p, double tolerance) {
    const std::size_t n = p.size();
    if (n < 3) return {p.begin(), p.end()};
    std::vector<char> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    // Spans wait on an explicit stack, so a long curve that splits unevenly cannot exhaust the
    // call stack.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
    while (!stack.empty()) {
        const auto [s, e] = stack.back();
        stack.pop_back();
        if (s + 1 >= e) continue;
        const Point a = p[s];
        const Point d = p[e] - a;
        const double chord = std::sqrt(d.x * d.x + d.y * d.y);
        const double len = std::max(chord, 1e-12);
        double best = -1;
        std::size_t far = s;
        for (std::size_t i = s + 1; i < e; ++i) {
            const Point v = p[i] - a;
            // When a span's ends coincide, as on a closed curve, there is no chord direction, so
            // plain distance from the start point is used.
            const double dist = len < 1e-9 ? std::sqrt(v.x * v.x + v.y * v.y) : std::fabs(v.x * d.y - v.y * d.x) / len;
            if (dist > best) {
                best = dist;
                far = i;
            }
        }
        if (best > tolerance) {
            keep[far] = 1;
            stack.emplace_back(s, far);
            stack.emplace_back(far, e);
        }
    }
    std::vector<Point> out;
    // Reading the flags by index restores curve order, whatever order the spans were handled in.
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(p[i]);
    return out;
}

std::string pathData(std::span<const Point> points, bool closed) {
    // The points arrive already mapped to the canvas, so the tolerance is a tenth of a canvas unit
    // at any layer scale.
    const std::vector<Point> r = simplify(points, 0.1);
    if (r.empty()) return {};
    std::string out;
    out.reserve(r.size() * 14);
    for (std::size_t i = 0; i < r.size(); ++i) {
        out += i == 0 ? 'M' : 'L';
        out += num(r[i].x);
        out += ' ';
        out += num(r[i].y);
    }
    if (closed) out += 'Z';
    return out;
}

QString make(ProjectModel& project, double time, const Options& options) {
    const int W = project.canvasW();
    const int H = project.canvasH();
    const FrameData frame = FrameData::build(project, time, false);
    const ViewMap map = ViewMap::forSurface(W, H);
    const double k = map.k;

    // Names are matched to frame layers by position, which relies on the frame holding the visible
    // layers in this same order.
    std::vector<QString> visibleNames;
    for (const LayerPtr& layer : project.layers())
        if (layer->visible()) visibleNames.push_back(layer->name());

    std::vector<std::string> gradients;
    std::vector<std::string> groups;
    for (std::size_t li = 0; li < frame.layers.size(); ++li) {
        const LayerFrame& lf = frame.layers[li];
        const int i = static_cast<int>(li);
        const PointList& pts = *lf.pts;
        const int n = static_cast<int>(pts.size());
        // Without wholeLine the frame's range is clamped to the curve, so the indices used below
        // stay inside pts.
        const int a = options.wholeLine ? 0 : std::max(lf.start, 0);
        const int b = options.wholeLine ? n : std::min(lf.end, n);

        double o = 1;
        if (const double* op = lf.state.v.find(Param::opacity)) o = *op / 100 < 0 ? 0.0 : *op / 100;
        if (b - a < 2 || o == 0) continue;

        const double* sw = lf.state.v.find(Param::strokeWidth);
        // Stroke width follows the canvas scale but not the layer's own: the default 3 on a canvas
        // 540 high and wider than that gives 1.5.
        const double lw = std::max(sw ? *sw * k : 3 * k, 0.1);
        const QString name = li < visibleNames.size() ? visibleNames[li] : QStringLiteral("Layer ") + QString::number(i + 1);
        const std::string id = ident(name, i).toStdString();
        const std::string attrs = "fill=\"none\" stroke-width=\"" + num(lw) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";

        std::string group = "<g id=\"" + id + "\" data-name=\"" + escaped(name) + "\"";
        if (o < 1) group += " opacity=\"" + num(o) + "\"";
        group += ">";

        const LayerXf xf(lf.state);
        const auto pieces = runs(a, b, lf.sub);
        const auto pathLine = [&attrs](const std::string& d, const std::string& stroke) {
            return "<path d=\"" + d + "\" stroke=\"" + stroke + "\" " + attrs + "/>";
        };

        if (lf.colorMode == ColorMode::rainbow) {
            // The step comes from the full point count, not the drawn range: 1400 points give
            // steps of 10, and fewer than 280 give steps of 1.
            const int c = std::max(1, n / 140);
            for (const auto& [s0, e0] : pieces) {
                if (e0 - s0 <= 1) continue;
                for (long long s = s0; s < e0 - 1; s += c) {
                    // The end point is also the next piece's start, which leaves no gaps: 25
                    // points in steps of 10 give 0 to 10, 10 to 20 and 20 to 24.
                    const int e = static_cast<int>(std::min<long long>(s + c, e0 - 1));
                    const auto piece = mappedRange(pts, xf, map, static_cast<int>(s), e);
                    const RGBA color = hsbColor(static_cast<double>(s) / n, 0.85, 0.95, 1);
                    group += "\n" + pathLine(pathData(piece, false), hex(color));
                }
            }
        } else {
            std::string d;
            for (const auto& [s0, e0] : pieces) {
                if (e0 - s0 <= 1) continue;
                const auto piece = mappedRange(pts, xf, map, s0, e0 - 1);
                // Only a complete outline is closed: with sub 4 and range 0 to 10, the first two
                // pieces close and the last, 8 to 10, stays open.
                const bool closed = lf.sub > 0 && e0 - s0 == lf.sub;
                if (!d.empty()) d += ' ';
                d += pathData(piece, closed);
            }
            const std::string stroke = lf.colorMode == ColorMode::solid ? hex(lf.colorA) : "url(#" + id + "-ink)";
            group += "\n" + pathLine(d, stroke);

            if (lf.colorMode == ColorMode::linear || lf.colorMode == ColorMode::radial) {
                // Measured over the whole curve, so the gradient stays in place while the drawn
                // range changes.
                const Rect r = orvanBounds(pts);
                const std::string colorA = hex(lf.colorA);
                const std::string colorB = hex(lf.colorB);
                if (lf.colorMode == ColorMode::linear) {
                    const Point p1 = mapped(xf, map, {r.x, r.y});
                    const Point p2 = mapped(xf, map, {r.x + r.width, r.y + r.height});
                    gradients.push_back("<linearGradient id=\"" + id + "-ink\" gradientUnits=\"userSpaceOnUse\" x1=\"" + num(p1.x) +
                                        "\" y1=\"" + num(p1.y) + "\" x2=\"" + num(p2.x) + "\" y2=\"" + num(p2.y) +
                                        "\"><stop offset=\"0\" stop-color=\"" + colorA + "\"/><stop offset=\"1\" stop-color=\"" +
                                        colorB + "\"/></linearGradient>");
                } else {
                    const Point centre = mapped(xf, map, {r.x + r.width / 2, r.y + r.height / 2});
                    // A negative scale mirrors the layer, but a radius must not be negative, hence
                    // the absolute value. A box 100 by 50 at scale 2 and k 1 gives 120.
                    const double radius = 0.6 * std::max(r.width, r.height) * std::fabs(xf.sc) * k;
                    gradients.push_back("<radialGradient id=\"" + id + "-ink\" gradientUnits=\"userSpaceOnUse\" cx=\"" +
                                        num(centre.x) + "\" cy=\"" + num(centre.y) + "\" r=\"" + num(radius) +
                                        "\"><stop offset=\"0\" stop-color=\"" + colorA + "\"/><stop offset=\"1\" stop-color=\"" +
                                        colorB + "\"/></radialGradient>");
                }
            }
        }
        group += "\n</g>";
        groups.push_back(std::move(group));
    }

    const std::string w = whole(W), h = whole(H);
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    doc += std::string("<!-- Made with Orvane ") + kOrvaneVersion + ". One group per layer; lines only, no screen effects. -->\n";
    if (!gradients.empty()) {
        doc += "<defs>\n";
        for (std::size_t g = 0; g < gradients.size(); ++g) {
            if (g > 0) doc += '\n';
            doc += gradients[g];
        }
        doc += "\n</defs>\n";
    }
    // SVG paints in document order, so the background has to come before the layer groups.
    if (options.includeBackground)
        doc += "<g id=\"Background\"><rect width=\"" + w + "\" height=\"" + h + "\" fill=\"" + hex(frame.background) + "\"/></g>\n";
    for (const std::string& g : groups) doc += g + "\n";
    doc += "</svg>\n";
    return QString::fromStdString(doc);
}

bool save(ProjectModel& project, const QString& path, const Options& options) {
    const QString text = make(project, project.time(), options);
    return tellExportWrite(project, writeExportFile(path, text.toUtf8()), QStringLiteral("Could not save the SVG: "));
}

} // namespace orvane::SVGExport
