#pragma once
// The stroke rasteriser. QPainter's path stroker is very slow for long self-crossing wide
// polylines, so each stroke is rasterised here: every segment is a round-capped capsule
// whose antialiased coverage is merged by maximum into a coverage buffer, so a stroke
// covers the union of its segments exactly once (a line that crosses itself at opacity
// 0.5 is no darker where it crosses). The finished stroke is then blended at its opacity
// into the pixels. Joins are therefore always round. A layer's strokes are recorded
// first and painted afterwards in bands of rows on the workers.

#include "model/Animation.h"
#include "model/Geometry.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

// How a stroke is coloured: one colour, or a linear or radial gradient between two
// colours (padded beyond its ends), positions in device pixels.
struct Shading {
    enum Kind { solid, linear, radial } kind = solid;
    RGBA a, b;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // linear: start and end; radial: centre in x0, y0
    double radius = 0;
    friend bool operator==(const Shading&, const Shading&) = default;
};

struct DevicePoint {
    double x, y;
};

class StrokeSurface;
struct LightMarks;

// The strokes of one layer call, recorded first and painted afterwards: a stroke is a
// list of parts (open polylines through drawn points, or discs) with one shading and
// opacity. Widths are in device pixels.
class StrokeList {
public:
    // Starts an empty list, keeping the storage of earlier ones.
    void reset(double scale) {
        scale_ = scale;
        parts_.clear();
        strokes_.clear();
        groups_.clear();
        begin_ = 0;
        segments_ = 0;
    }

    // Adds the open polyline through points a...b-1 to the stroke being built; with a
    // core width, also to the core stroke being built, in the same walk. A width of 0
    // leaves the line out.
    void polyline(int a, int b, double width, double coreWidth = 0) {
        parts_.push_back({a, b, width * scale_, coreWidth * scale_, false, 0});
        segments_ += static_cast<std::size_t>(std::max(b - a - 1, 0));
    }
    void segment(int i, double width) { polyline(i, i + 2, width); }
    void disc(int i, double radius) {
        parts_.push_back({i, i + 1, 2 * radius * scale_, 0, true, 0});
        segments_ += 1;
    }
    // With `fold`, consecutive strokes of one shading so finished are blended as one
    // group, each pixel's colour worked out once (an afterglow's pieces): the picture is
    // that of blending them one by one, to within a level.
    void finish(const Shading& s, double alpha, bool fold = false) {
        strokes_.push_back({begin_, parts_.size(), s, alpha, false, fold});
        begin_ = parts_.size();
    }
    // Finishes the core stroke built alongside (white at `alpha`); parts added since the
    // last finish that carry no line go to it.
    void finishCore(double alpha) {
        Shading white;
        white.a = {1, 1, 1, 1};
        strokes_.push_back({begin_, parts_.size(), white, alpha, true, false});
        begin_ = parts_.size();
    }

    std::size_t segments() const { return segments_; }

    // The rows each group of segments reaches, from the device points.
    void measure(const std::vector<DevicePoint>& dev, int start);

    // Paints every stroke, in order, into the pixels of `surface`, and the core strokes
    // into `core` (over the same pixels, one byte each).
    void paint(StrokeSurface& surface, StrokeSurface* core, const std::vector<DevicePoint>& dev, int start) const;

private:
    struct Part {
        int a, b;
        double width, coreWidth;
        bool disc;
        std::size_t group; // first group of its segments
    };
    struct Stroke {
        std::size_t partBegin, partEnd;
        Shading shading;
        double alpha;
        bool core; // finishes the core stroke
        bool fold; // folded into a group with the strokes of its shading around it
    };
    struct Group {
        float lo, hi;
    };
    double scale_ = 1;
    std::vector<Part> parts_;
    std::vector<Stroke> strokes_;
    std::vector<Group> groups_;
    std::size_t begin_ = 0;
    std::size_t segments_ = 0;
};

// Paints the strokes into w x h device pixels from (ox, oy), held at `bits`, in bands of
// rows shared out among up to `threads` workers (0: one per core). Every pixel goes
// through the same strokes in the same order however the rows are cut into bands and
// whichever worker paints its band, so the result does not depend on either.
// The core strokes (always white) go into `coreBits`, when given: the same pixels of a
// picture of one byte a pixel (its alpha, which every premultiplied channel of white
// equals), row stride `coreStride` bytes. With `marks`, the tiles (of the pictures whose
// pixel (0, 0) is device pixel (0, 0)) that the strokes reach are marked.
void paintInBands(StrokeList& strokes, const std::vector<DevicePoint>& dev, int start, std::uint32_t* bits,
                  qsizetype stride, std::uint8_t* coreBits, qsizetype coreStride, int ox, int oy, int w, int h,
                  int threads, LightMarks* marks = nullptr);

} // namespace orvane
