#pragma once
// Callers outside the render layer that still include this header get the layer drawing,
// the frame render and the export frame from it; new code includes those headers.

#include "ExportFrame.h"
#include "FrameRender.h"
#include "LayerDrawing.h"
