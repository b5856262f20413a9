#pragma once
// The canonical encoding of a live project, kept up to date with work in proportion to
// what changed.
//
// It listens to the project's and every layer's change notifications and marks what
// they touch: the project's own fields, a layer, the list of layers. Asked for the
// current encoding, it writes again only the marked pieces (a marked piece that comes
// out as before keeps its old piece) and puts the encoding together from shared pieces;
// with nothing marked it hands back the last encoding at once. Every field that the
// encoding holds notifies when it changes (the model's setters compare, the in-place
// edits always notify), so what was not marked is what it was.

#include "document/CanonicalWriter.h"
#include "document/ProjectText.h"
#include "model/ProjectModel.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane {

class LiveEncoding : public QObject {
    Q_OBJECT
public:
    explicit LiveEncoding(ProjectModel& project, QObject* parent = nullptr);
    ~LiveEncoding() override;

    // The encoding of the project as it is now. Empty when some value cannot be encoded;
    // `error` then says where ("layers[1].base.R0: cannot encode a number that is not
    // finite").
    ProjectText current(std::string* error = nullptr);

    // After the project's content was replaced by `text` (undo, redo): each layer and the
    // project's fields that hold what their piece holds take it over without writing.
    void adopt(const ProjectText& text);
    // After a file was opened: the layers whose text in the file is canonical (`spans[i]`
    // for layer i) take that text over, as views into the file's bytes, with the compact
    // text the read made of it.
    void adoptLayerTexts(const std::shared_ptr<const QByteArray>& file, const std::vector<LayerTextSpan>& spans);

    // The session record's text (compact) around `text`, which must be current(), as the
    // pieces it is written from: the record's own fields, and the compact forms of the
    // encoding's pieces, which this object keeps while they are current (a text of
    // megabytes is not copied to be written). It stays where it is made: its pieces view
    // its own texts too.
    struct SessionText {
        SessionText() = default;
        SessionText(const SessionText&) = delete;
        SessionText& operator=(const SessionText&) = delete;

        std::string before; // the record up to its project
        std::string after;  // the record after its project
        std::vector<std::string_view> pieces;
        std::size_t size = 0;
    };
    // False when the record cannot be written (`out` then holds nothing to write).
    bool sessionText(const ProjectText& text, const SessionData& around, SessionText& out);

    // Whether anything was marked since the last encoding.
    bool changed() const { return changed_; }

signals:
    // The first mark after an encoding: the encoding is about to differ.
    void marked();

private:
    struct Entry {
        std::weak_ptr<LayerModel> layer;
        QMetaObject::Connection watch;
        bool marked = true;
        LayerPiecePtr piece;
        // The compact text of `piece`, made when a session first needs it (or by the read
        // of the file the piece views).
        LayerPiecePtr compactOf;
        std::shared_ptr<const CompactText> compact;
    };

    void mark();
    void syncLayers();
    // Gives `e` the compact text of its piece when a layer that went had it made.
    void reuseCompact(Entry& e);
    Entry& watch(const LayerPtr& layer);

    ProjectModel& project_;
    std::vector<std::unique_ptr<Entry>> entries_; // in the project's layer order
    bool layersMarked_ = true;
    bool fieldsMarked_ = true;
    bool changed_ = true;
    FieldsPiecePtr fields_;
    FieldsPiecePtr compactOf_;
    CompactText compactHead_;
    CompactText compactTail_;
    // Compact texts of the entries of layers that went, by their piece, until the next
    // adopt(): undo and redo replace every layer object, but most pieces stay the same.
    std::unordered_map<const LayerPiece*, Entry> gone_;
    ProjectText last_;
};

} // namespace orvane
