#include "WireRaster.h"

#include "model/Numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::nodes {

namespace {

// Pixel column or row holding coordinate v, held to the int range.
int pixelFloor(double v) { return saturatingTrunc<int>(std::floor(v)); }

// How much of a dash pattern covers the pixel whose centre lies at arc length s.
float dashCover(double s, double on, double off) {
    const double period = on + off;
    double phase = std::fmod(s, period);
    if (phase < 0) phase += period;
    const double inside = phase < on ? std::min(phase, on - phase) : -std::min(phase - on, period - phase);
    return static_cast<float>(clamp01(0.5 + inside));
}

} // namespace

namespace {

// A piece is flat enough once both control points lie this close to its chord: the curve
// then strays from the chord by three quarters of it at most.
constexpr double kFlatness = 0.1;
constexpr int kMaxDepth = 12;

bool flatEnough(const Cubic& c) {
    const double dx = c.p1.x - c.p0.x, dy = c.p1.y - c.p0.y;
    const double chord = std::hypot(dx, dy);
    const auto away = [&](Point p) {
        if (chord < 1e-9) return std::hypot(p.x - c.p0.x, p.y - c.p0.y);
        return std::abs((p.x - c.p0.x) * dy - (p.y - c.p0.y) * dx) / chord;
    };
    // Control points beyond the chord's ends bend the curve back on itself.
    const auto inside = [&](Point p) {
        const double u = (p.x - c.p0.x) * dx + (p.y - c.p0.y) * dy;
        return u >= -1e-9 && u <= chord * chord + 1e-9;
    };
    return away(c.c1) <= kFlatness && away(c.c2) <= kFlatness && inside(c.c1) && inside(c.c2);
}

void subdivide(const Cubic& c, int depth, std::vector<Point>& out) {
    if (depth >= kMaxDepth || flatEnough(c)) {
        out.push_back(c.p1);
        return;
    }
    subdivide(c.part(0, 0.5), depth + 1, out);
    subdivide(c.part(0.5, 1), depth + 1, out);
}

} // namespace

Polyline flatten(const Cubic& c) {
    Polyline out;
    out.points.push_back(c.p0);
    // Straight stretches become long pieces and bends short ones, so few pieces overlap
    // the pixels of their neighbours.
    subdivide(c, 0, out.points);
    double x0 = c.p0.x, x1 = c.p0.x, y0 = c.p0.y, y1 = c.p0.y;
    out.arc.reserve(out.points.size());
    for (std::size_t i = 0; i < out.points.size(); ++i) {
        const Point p = out.points[i];
        out.arc.push_back(i == 0 ? 0
                                 : out.arc.back() + std::hypot(p.x - out.points[i - 1].x, p.y - out.points[i - 1].y));
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    out.bounds = {x0, y0, x1 - x0, y1 - y0};
    return out;
}

Polyline toPixels(const Polyline& line, Point origin, double scale) {
    Polyline out;
    out.points.reserve(line.points.size());
    for (const Point& p : line.points) out.points.push_back((p - origin) * scale);
    out.arc.reserve(line.arc.size());
    for (double s : line.arc) out.arc.push_back(s * scale);
    out.bounds = {(line.bounds.x - origin.x) * scale, (line.bounds.y - origin.y) * scale, line.bounds.width * scale,
                  line.bounds.height * scale};
    return out;
}

WireStroke wireStroke(double r, double g, double b, double opacity, double width, double on, double off) {
    const float a = static_cast<float>(clamp01(opacity));
    return {static_cast<float>(clamp01(r)) * a, static_cast<float>(clamp01(g)) * a, static_cast<float>(clamp01(b)) * a,
            a, width, on, off};
}

void strokeWire(QImage& image, const QRect& clip, const Polyline& line, const std::vector<WireStroke>& strokes,
                RasterScratch& scratch) {
    if (line.points.size() < 2 || strokes.empty()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) return;
    double reach = 0; // half the widest stroke
    for (const WireStroke& s : strokes) reach = std::max(reach, s.width / 2);
    const double grow = reach + 1;

    // The pixels the strokes can touch.
    const QRect area = clip & image.rect();
    const int bx0 = std::max(area.left(), pixelFloor(line.bounds.x - grow));
    const int by0 = std::max(area.top(), pixelFloor(line.bounds.y - grow));
    const int bx1 = std::min(area.right(), pixelFloor(line.bounds.x + line.bounds.width + grow));
    const int by1 = std::min(area.bottom(), pixelFloor(line.bounds.y + line.bounds.height + grow));
    if (bx0 > bx1 || by0 > by1) return;
    const int w = bx1 - bx0 + 1, h = by1 - by0 + 1;
    const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    scratch.distance.assign(cells, std::numeric_limits<float>::infinity());
    scratch.arc.assign(cells, 0);
    scratch.end.assign(cells, 1);

    // For every pixel: the (squared) distance from its centre to the nearest piece, the
    // arc length there, and how far the flat ends leave it covered.
    const std::size_t last = line.points.size() - 2;
    for (std::size_t k = 0; k + 1 < line.points.size(); ++k) {
        const Point a = line.points[k], b = line.points[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        if (!(length > 1e-9)) continue;
        const double ux = dx / length, uy = dy / length;
        const int x0 = std::max(bx0, pixelFloor(std::min(a.x, b.x) - grow));
        const int x1 = std::min(bx1, pixelFloor(std::max(a.x, b.x) + grow));
        const int y0 = std::max(by0, pixelFloor(std::min(a.y, b.y) - grow));
        const int y1 = std::min(by1, pixelFloor(std::max(a.y, b.y) + grow));
        const bool first = k == 0, final = k == last;
        // Squared distances: the root is taken once per pixel, at the end.
        const float fux = static_cast<float>(ux), fuy = static_cast<float>(uy), flen = static_cast<float>(length);
        const float arcStart = static_cast<float>(line.arc[k]);
        const float limit = static_cast<float>((reach + 0.5) * (reach + 0.5));
        for (int y = y0; y <= y1; ++y) {
            const float qy = static_cast<float>(y + 0.5 - a.y);
            float* dist = scratch.distance.data() + static_cast<std::size_t>(y - by0) * w - bx0;
            float* arc = scratch.arc.data() + static_cast<std::size_t>(y - by0) * w - bx0;
            float* end = scratch.end.data() + static_cast<std::size_t>(y - by0) * w - bx0;
            for (int x = x0; x <= x1; ++x) {
                const float qx = static_cast<float>(x + 0.5 - a.x);
                const float u = qx * fux + qy * fuy;
                const float across = qx * fuy - qy * fux;
                float d2;
                float cover = 1;
                if ((first && u < 0) || (final && u > flen)) {
                    // Beyond a flat end: measured across the wire, faded over the last pixel.
                    d2 = across * across;
                    if (first) cover *= std::clamp(0.5f + u, 0.f, 1.f);
                    if (final) cover *= std::clamp(0.5f + flen - u, 0.f, 1.f);
                } else {
                    const float along = u < 0 ? u : u > flen ? u - flen : 0.f;
                    d2 = across * across + along * along;
                }
                if (d2 < dist[x] && d2 < limit) {
                    dist[x] = d2;
                    arc[x] = arcStart + u;
                    end[x] = cover;
                }
            }
        }
    }

    // The strokes, laid over the pixels in order (source over, premultiplied).
    for (int y = by0; y <= by1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::size_t base = static_cast<std::size_t>(y - by0) * w;
        for (int x = bx0; x <= bx1; ++x) {
            const std::size_t i = base + static_cast<std::size_t>(x - bx0);
            const float d2 = scratch.distance[i];
            if (!(d2 < std::numeric_limits<float>::infinity())) continue;
            const float d = std::sqrt(d2);
            QRgb& px = row[x];
            float pr = qRed(px) / 255.f, pg = qGreen(px) / 255.f, pb = qBlue(px) / 255.f, pa = qAlpha(px) / 255.f;
            for (const WireStroke& s : strokes) {
                float cover = std::clamp(static_cast<float>(s.width / 2 + 0.5) - d, 0.f, 1.f) * scratch.end[i];
                if (s.on > 0) cover *= dashCover(scratch.arc[i], s.on, s.off);
                if (cover <= 0) continue;
                const float keep = 1 - s.a * cover;
                pr = s.r * cover + pr * keep;
                pg = s.g * cover + pg * keep;
                pb = s.b * cover + pb * keep;
                pa = s.a * cover + pa * keep;
            }
            const auto byte = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
            px = qRgba(byte(pr), byte(pg), byte(pb), byte(pa));
        }
    }
}

} // namespace orvane::nodes
