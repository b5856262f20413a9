#pragma once
// One canonical encoding of a project, held in pieces that encodings share.
//
// A project's pretty text is its own fields (before and after the list of layers), and
// each layer's text in the list; a layer's text does not depend on where the layer
// stands. So an encoding is a list of shared pieces: undo steps that differ in one layer
// share every other piece, and memory grows with what changed, not with the number of
// steps times the project. Each piece also keeps what applying it needs (the record of
// the project's fields, the content of a layer), so undo and redo never read text back.
//
// The bytes are those of encodeProject(snapshotProject(...)) exactly; comparing two
// encodings compares shared pieces by address first and bytes only where they differ.

#include "document/Document.h"
#include "document/LayerContent.h"

#include <QByteArray>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct LayerPiece {
    // What holds the bytes of `text`: the piece's own string, or the whole text of the
    // file the layer was opened from, which the pieces of that file share (a large file's
    // layers are not copied out of it).
    std::shared_ptr<const void> storage;
    std::string_view text; // the layer's object as it stands in the list of layers
    LayerContent content;  // what applying it makes
};

struct FieldsPiece {
    std::string head;   // from the project's opening brace through "\"layers\" : "
    std::string tail;   // from after the list of layers through the closing brace
    ProjectData fields; // the project's own fields; no layers
};

using LayerPiecePtr = std::shared_ptr<const LayerPiece>;
using FieldsPiecePtr = std::shared_ptr<const FieldsPiece>;

// A piece holding its own text.
LayerPiecePtr makeLayerPiece(std::string text, LayerContent content);
// A piece whose text is bytes [begin, end) of `file`.
LayerPiecePtr makeLayerPiece(std::shared_ptr<const QByteArray> file, std::size_t begin, std::size_t end,
                             LayerContent content);

class ProjectText {
public:
    // No encoding: the project could not be encoded.
    ProjectText() = default;
    ProjectText(FieldsPiecePtr fields, std::vector<LayerPiecePtr> layers);

    bool empty() const { return parts_ == nullptr; }
    std::size_t size() const { return parts_ ? parts_->size : 0; }
    const FieldsPiecePtr& fields() const;
    const std::vector<LayerPiecePtr>& layers() const;

    // The bytes.
    std::string str() const;
    // The bytes as the pieces they are made of, in order (views into the pieces, valid
    // while this encoding lives): a text of hundreds of megabytes is written from them
    // without being put together.
    void appendPieces(std::vector<std::string_view>& pieces) const;

    friend bool operator==(const ProjectText& a, const ProjectText& b);
    friend bool operator==(const ProjectText& a, std::string_view bytes);

private:
    struct Parts {
        FieldsPiecePtr fields;
        std::vector<LayerPiecePtr> layers;
        std::size_t size = 0;
    };
    std::shared_ptr<const Parts> parts_;
};

std::ostream& operator<<(std::ostream& os, const ProjectText& text);

// Why the encoding, once written as `textBytes` bytes, could not be read back: a list
// longer than the reader takes, named by its key path ("layers[0].path: 1000001 entries;
// at most 1000000"), or a text above the size bound ("300 MB; the limit is 256 MB").
// Empty when it reads. Every writer asks before it replaces anything.
std::string readBackProblem(const ProjectText& text, std::size_t textBytes);

} // namespace orvane
