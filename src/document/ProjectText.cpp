/*
 * Builds a project's text from shared pieces, measures it, compares it and checks it against the
 * reader's limits. The constructor fixes the byte count and freezes the pieces behind one shared
 * pointer, so copies of an encoding share them. `appendPieces` sets the order of the bytes, and
 * `str` and the stream output join what it yields. The constructor's size sum and the comparison
 * with plain bytes repeat that layout on their own, so a change to a separator's place must be
 * made in all three. A default-built encoding has no parts, and each function handles that case
 * apart.
 */
#include "document/ProjectText.h"

#include "document/FileIO.h"

#include <ostream>

namespace orvane {

namespace {

// Between the layers of a pretty project text: the list of layers is the second level.
constexpr std::string_view kFirstLayer = "[\n    ";
constexpr std::string_view kNextLayer = ",\n    ";
constexpr std::string_view kListEnd = "\n  ]";
constexpr std::string_view kEmptyList = "[]";

// A static null pointer, because `fields()` returns a reference and needs something that outlives
// the call when there are no parts.
const FieldsPiecePtr& noFields() {
    static const FieldsPiecePtr none;
    return none;
}

const std::vector<LayerPiecePtr>& noLayers() {
    static const std::vector<LayerPiecePtr> none;
    return none;
}

// Steps `bytes` over `piece` when it starts with it.
bool take(std::string_view& bytes, std::string_view piece) {
    // On a mismatch `bytes` stays as it was.
    if (!bytes.starts_with(piece)) return false;
    bytes.remove_prefix(piece.size());
    return true;
}

} // namespace

LayerPiecePtr makeLayerPiece(std::string text, LayerContent content) {
    // The string moves to the heap before the view is taken: moving a short string can move its
    // characters, while moving the shared pointer leaves them in place.
    auto storage = std::make_shared<const std::string>(std::move(text));
    const std::string_view view = *storage;
    return std::make_shared<const LayerPiece>(LayerPiece{std::move(storage), view, std::move(content)});
}

LayerPiecePtr makeLayerPiece(std::shared_ptr<const QByteArray> file, std::size_t begin, std::size_t end,
                             LayerContent content) {
    // Needs `begin` <= `end` <= the file's size; nothing here checks it. The view is taken before
    // `file` is moved from.
    const std::string_view view(file->constData() + begin, end - begin);
    return std::make_shared<const LayerPiece>(LayerPiece{std::move(file), view, std::move(content)});
}

ProjectText::ProjectText(FieldsPiecePtr fields, std::vector<LayerPiecePtr> layers) {
    auto parts = std::make_shared<Parts>();
    // Neither `fields` nor a layer may be null, and the sum must be done before both are moved
    // away below.
    std::size_t size = fields->head.size() + fields->tail.size();
    if (layers.empty()) {
        size += kEmptyList.size();
    } else {
        // Three layers of 100 bytes give 6 + 4 + 2 * 6 + 300 = 322 bytes between head and tail.
        size += kFirstLayer.size() + kListEnd.size() + (layers.size() - 1) * kNextLayer.size();
        for (const LayerPiecePtr& l : layers) size += l->text.size();
    }
    parts->fields = std::move(fields);
    parts->layers = std::move(layers);
    parts->size = size;
    parts_ = std::move(parts);
}

const FieldsPiecePtr& ProjectText::fields() const { return parts_ ? parts_->fields : noFields(); }

const std::vector<LayerPiecePtr>& ProjectText::layers() const { return parts_ ? parts_->layers : noLayers(); }

void ProjectText::appendPieces(std::vector<std::string_view>& pieces) const {
    if (!parts_) return;
    // Two views per layer (separator and text) plus head, list end and tail; with no layers the
    // three are head, "[]" and tail.
    pieces.reserve(pieces.size() + 2 * parts_->layers.size() + 3);
    pieces.push_back(parts_->fields->head);
    if (parts_->layers.empty()) {
        pieces.push_back(kEmptyList);
    } else {
        for (std::size_t i = 0; i < parts_->layers.size(); ++i) {
            pieces.push_back(i == 0 ? kFirstLayer : kNextLayer);
            pieces.push_back(parts_->layers[i]->text);
        }
        pieces.push_back(kListEnd);
    }
    pieces.push_back(parts_->fields->tail);
}

std::string ProjectText::str() const {
    std::vector<std::string_view> pieces;
    appendPieces(pieces);
    std::string out;
    out.reserve(size());
    for (const std::string_view piece : pieces) out += piece;
    return out;
}

bool operator==(const ProjectText& a, const ProjectText& b) {
    if (a.parts_ == b.parts_) return true;
    // Past the first test at most one side lacks parts, and that pair is unequal. The size test
    // spares most differing texts a byte comparison.
    if (!a.parts_ || !b.parts_ || a.parts_->size != b.parts_->size) return false;
    const auto& fa = *a.parts_->fields;
    const auto& fb = *b.parts_->fields;
    if (&fa != &fb && (fa.head != fb.head || fa.tail != fb.tail)) return false;
    const auto& la = a.parts_->layers;
    const auto& lb = b.parts_->layers;
    if (la.size() != lb.size()) return false;
    for (std::size_t i = 0; i < la.size(); ++i)
        if (la[i] != lb[i] && la[i]->text != lb[i]->text) return false;
    return true;
}

// Eats the caller's bytes piece by piece from its own copy of the view, so the text is never
// joined. What remains at the end must be exactly the tail.
bool operator==(const ProjectText& a, std::string_view bytes) {
    if (!a.parts_) return bytes.empty();
    if (bytes.size() != a.parts_->size) return false;
    if (!take(bytes, a.parts_->fields->head)) return false;
    const auto& layers = a.parts_->layers;
    if (layers.empty()) {
        if (!take(bytes, kEmptyList)) return false;
    } else {
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (!take(bytes, i == 0 ? kFirstLayer : kNextLayer) || !take(bytes, layers[i]->text)) return false;
        if (!take(bytes, kListEnd)) return false;
    }
    return bytes == a.parts_->fields->tail;
}

std::ostream& operator<<(std::ostream& os, const ProjectText& text) { return os << text.str(); }

namespace {

// "layers[0].path: 1000001 entries; at most 1000000" when a list is longer than the
// reader takes.
std::string overlong(const std::string& path, std::size_t count, std::size_t maxCount) {
    // A count equal to the limit still passes.
    if (count <= maxCount) return {};
    return path + ": " + std::to_string(count) + " entries; at most " + std::to_string(maxCount);
}

// The first list of the layer that is longer than the reader takes: its path, else a
// track or a key's handles. (The keys are the fields' names, as in the field table.)
std::string layerReadBackProblem(const LayerContent& l, const std::string& path) {
    std::string problem = overlong(jsonChildPath(path, "path"), l.path->size(), kMaxFilePathPoints);
    const std::string tracks = jsonChildPath(path, "tracks");
    l.tracks.forEach([&](Param p, const KeyTrack& keys) {
        // `forEach` is not stopped early, so later tracks return here and the first problem found
        // is kept.
        if (!problem.empty()) return;
        const std::string track = jsonChildPath(tracks, toString(p));
        problem = overlong(track, keys.size(), kMaxFileKeysPerTrack);
        // A track that is itself too long skips this loop, as `problem` is already set.
        for (std::size_t k = 0; k < keys.size() && problem.empty(); ++k)
            if (keys[k].bez)
                problem = overlong(jsonChildPath(jsonIndexPath(track, k), "bez"), keys[k].bez->size(), kMaxFileHandles);
    });
    return problem;
}

} // namespace

std::string readBackProblem(const ProjectText& text, std::size_t textBytes) {
    // Judged by the size the caller passes, not by `text.size()`.
    if (textBytes > projectTextLimit())
        return megabytesText(textBytes) + "; the limit is " + megabytesText(projectTextLimit());
    const auto& layers = text.layers();
    if (auto s = overlong("layers", layers.size(), kMaxFileLayers); !s.empty()) return s;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (auto s = layerReadBackProblem(layers[i]->content, jsonIndexPath("layers", i)); !s.empty()) return s;
    // An encoding without parts has no lists to check.
    if (!text.fields()) return {};
    const ProjectData& p = text.fields()->fields;
    if (auto s = overlong("markers", p.markers.size(), kMaxFileMarkers); !s.empty()) return s;
    if (p.bands)
        if (auto s = overlong("bands", p.bands->size(), kMaxFileBands); !s.empty()) return s;
    if (p.links)
        if (auto s = overlong("links", p.links->size(), kMaxFileLinks); !s.empty()) return s;
    if (p.nodePositions)
        if (auto s = overlong("nodePositions", p.nodePositions->size(), kMaxFileNodePositions); !s.empty()) return s;
    return {};
}

} // namespace orvane
