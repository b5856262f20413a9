#pragma once
// What a layer stores, as one value: what an undo step keeps of a layer so that applying
// it needs no text read back. The path is the layer's own shared buffer, never copied.

#include "document/Document.h"
#include "model/LayerModel.h"

#include <QString>
#include <QUuid>

#include <memory>
#include <vector>

namespace orvane {

// The layer's fields as the model holds them (LayerRecord.h).
struct LayerContent : LayerRecord<ParamMap, SharedPoints> {
    // The content of a layer, each -0 held as 0 (as the canonical text of the layer
    // would read back).
    static LayerContent of(const LayerModel& layer);
    // The content a layer record applies: keys that are not parameter names and path
    // entries that are not points left out.
    static LayerContent of(const LayerData& record);
    // True when the layer stores exactly this.
    bool matches(const LayerModel& layer) const;
};

// A new layer object holding the content: defaults where it lacks a base value or colour,
// colour entries of `base` and empty tracks left out. Nothing is clamped; the path buffer
// is shared.
std::shared_ptr<LayerModel> makeLayer(const LayerContent& content);

// The layers of a file as read: each one whose text is canonical made from its piece's
// content (its path's points shared with the piece), the others from their records.
std::vector<std::shared_ptr<LayerModel>> makeLayers(const ProjectFileText& file);

} // namespace orvane
