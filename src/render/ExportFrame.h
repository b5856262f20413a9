#pragma once
// The export frame: a project or a frame snapshot rendered as the export renders it, into
// a premultiplied image of the export size.

#include "Frame.h"

#include <QImage>

#include <atomic>

namespace orvane {

class ProjectModel;

// Render surfaces larger than this on a side are refused rather than allocated.
inline constexpr int kMaxRenderSide = 16384;

// The project at `time` with its screen look, rendered at the export size into a
// premultiplied ARGB image cleared to transparent before drawing. A null image when the
// export size is outside 1...kMaxRenderSide on a side or cannot be allocated.
QImage renderExportFrame(ProjectModel& project, double time);

// A frame snapshot rendered as the export renders it, at w x h pixels, into `image`
// (remade when it is not a premultiplied ARGB image of that size held by nobody else),
// one image pixel to a pixel of the frame: the image comes back with a device pixel ratio
// of 1, whatever ratio it was handed in with.
// False, with `image` null, when the size is outside 1...kMaxRenderSide or cannot be had.
// Once `stop` (if given) is set, the layers not yet begun are left out (see renderFrame).
bool renderExportFrame(const FrameData& frame, int w, int h, QImage& image, const std::atomic<bool>* stop = nullptr);

} // namespace orvane
