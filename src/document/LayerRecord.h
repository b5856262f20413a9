#pragma once
// The fields of one layer and their defaults, defined once for the two plain records of a
// layer: the file's record (LayerData, Document.h) keeps its parameter maps keyed by any
// text and its path entries as read; the undo content (LayerContent) keeps them as the
// model does. What each field is called in the file and how it goes to and from the
// model is in the field table (LayerFields.h), next to which a new field is added.

#include "model/Animation.h"
#include "model/Enums.h"
#include "model/LayerState.h"
#include "model/Param.h"

#include <QString>
#include <QUuid>

#include <map>
#include <string>

namespace orvane {

// A parameter map as a file holds it: keyed by any text.
template <class T>
using ByName = std::map<std::string, T>;

// A path with no points.
template <class Path>
Path noPath() {
    return {};
}
template <>
inline SharedPoints noPath<SharedPoints>() {
    return emptyPoints();
}

template <template <class> class Map, class Path>
struct LayerRecord {
    QUuid id;
    QString name;
    bool visible = true;
    LayerMode mode = LayerMode::pen;
    StampShape stampShape = StampShape::ellipse;
    Map<double> base;
    Map<RGBA> colors; // LayerModel::baseColors
    Map<KeyTrack> tracks;
    Map<LoopMode> loopModes;
    GuideType guideType = GuideType::circle;
    double spin = 1;
    bool followTangent = false;
    DecayType decayType = DecayType::none;
    Path path = noPath<Path>(); // LayerModel::pathPoints
    bool pathClosed = true;
    bool pathSmooth = true;
    ColorMode colorMode = ColorMode::solid;
    bool penHead = true;
    bool comet = false;
    double clipStart = 0;
    double clipEnd = 4;
    Ease clipEase = Ease::linear;
    bool dissolve = false;
    double outStart = 5;
    double outEnd = 9;

    friend bool operator==(const LayerRecord&, const LayerRecord&) = default;
};

} // namespace orvane
