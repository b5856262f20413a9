#pragma once
// What the render tests share: pixels read back, looks by name, small layers and
// frames, and surfaces to draw them on.

#include "render/FrameRender.h"
#include "render/LayerDrawing.h"

#include "model/Presets.h"
#include "model/ScreenLook.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <vector>

namespace orvane::drawkit {

// A premultiplied pixel as its four channels.
struct Px {
    int a, r, g, b;
};

inline Px px(const QImage& img, int x, int y) {
    const auto v = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y))[x];
    return {int(v >> 24), int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
}

inline long long alphaSum(const QImage& img) {
    long long s = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) s += px(img, x, y).a;
    return s;
}

inline LayerFrame layerOf(std::vector<Point> pts, RGBA colour = {1, 1, 1, 1}, double width = 6) {
    LayerFrame lf;
    lf.end = static_cast<int>(pts.size());
    lf.pts = std::make_shared<const PointList>(std::move(pts));
    lf.colorA = lf.colorB = colour;
    lf.state.set(Param::strokeWidth, width);
    lf.state.set(Param::opacity, 100);
    lf.clipStart = 0;
    lf.clipEnd = 1;
    lf.now = 1;
    return lf;
}

// Evenly spaced points from a to b, both included.
inline std::vector<Point> straight(Point a, Point b, int count) {
    std::vector<Point> out;
    for (int i = 0; i < count; ++i) {
        const double t = count > 1 ? double(i) / (count - 1) : 0;
        out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return out;
}

// A transparent surface of w x h pixels whose art origin is its centre, 1 pixel per unit.
struct Surface {
    QImage img;
    ViewMap map;
    Surface(int w = 200, int h = 200) : img(w, h, QImage::Format_ARGB32_Premultiplied), map{1, w / 2.0, h / 2.0} {
        img.fill(Qt::transparent);
    }
    // The pixel holding art point p.
    Px at(Point p) const { return px(img, int(std::floor(map.cx + p.x)), int(std::floor(map.cy + p.y))); }
    Surface& draw(const LayerFrame& lf, const ScreenLook& look = ScreenLook::clean, bool core = false) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        drawLayer(p, map, lf, look, Size{1080, 1080}, core);
        return *this;
    }
};

// The cores' picture as the look keeps it: one byte a pixel, the alpha of white.
struct CoreSurface {
    QImage img;
    CoreSurface(int w, int h) : img(w, h, QImage::Format_Alpha8) { img.fill(Qt::transparent); }
    int at(int x, int y) const { return img.constScanLine(y)[x]; }
};

inline ScreenLook preset(std::string_view name) {
    for (const auto& p : ScreenLook::presets())
        if (p.name == name) return p.look;
    ADD_FAILURE() << name;
    return ScreenLook::clean;
}


// A dense self-crossing tangle, big enough to be drawn in bands of rows.
inline LayerFrame tangleLayer(ColorMode mode) {
    std::vector<Point> pts;
    for (int i = 0; i < 30000; ++i) {
        const double t = i * 30 * 2 * std::numbers::pi / 30000;
        pts.push_back({150 * std::cos(t) + 60 * std::cos(t * 7.31), 150 * std::sin(t) - 60 * std::sin(t * 7.31)});
    }
    LayerFrame lf = layerOf(pts, {0.3, 0.9, 1, 1}, 2);
    lf.colorB = {1, 0.2, 0.5, 0.8};
    lf.colorMode = mode;
    lf.state.set(Param::opacity, 60);
    lf.cometFrom = 28000;
    lf.headAlpha = 1;
    return lf;
}

inline FrameData sampleFrame() {
    FrameData f;
    f.background = {0.05, 0.05, 0.1, 1};
    std::vector<Point> pts;
    for (int i = 0; i < 3000; ++i) {
        const double t = i * 2 * std::numbers::pi / 600;
        pts.push_back({300 * std::cos(t) + 120 * std::cos(t * 7.3), 300 * std::sin(t) - 120 * std::sin(t * 7.3)});
    }
    LayerFrame a = layerOf(pts, {0.3, 0.9, 1, 1}, 3);
    a.end = 2500;
    a.cometFrom = 2300;
    a.cometFade = 0.8;
    a.headAlpha = 0.8;
    a.clipEnd = 3;
    a.now = 2.5;
    LayerFrame b = layerOf(pts, {1, 1, 1, 1}, 2);
    b.colorMode = ColorMode::rainbow;
    b.state.set(Param::scale, 60);
    b.state.set(Param::rotation, 30);
    b.state.set(Param::opacity, 70);
    f.layers = {a, b};
    return f;
}

inline QImage renderToImage(const FrameData& frame, int w = 360, int h = 360) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderFrame(p, Size{double(w), double(h)}, frame);
    return img;
}

} // namespace orvane::drawkit
