/*
 * Keeps one text piece per layer and one for the project's own fields, rewriting a piece when its
 * mark says it may be out of date. Change signals only set marks; the work waits for current(),
 * which syncs the layer entries first, then writes the marked pieces and assembles the result.
 * adopt() and adoptLayerTexts() clear marks without writing, by taking over pieces or text that
 * already exist. sessionText() pairs the text's layers with the entries by index, so it expects
 * the text that current() returns.
 */
#include "document/LiveEncoding.h"

#include "document/CanonicalWriter.h"
#include "document/Snapshot.h"
#include "document/SoundLoading.h"

#include <algorithm>
#include <unordered_map>

namespace orvane {

namespace {

// The project's fields that its encoding holds (the list of layers aside).
bool encodedField(ProjectModel::Field f) {
    using F = ProjectModel::Field;
    // A field missing from this list changes without marking anything, and current() would go on
    // returning the old text.
    switch (f) {
    case F::duration:
    case F::loop:
    case F::markers:
    case F::audio:
    case F::audioOffset:
    case F::unplayableSound:
    case F::canvasW:
    case F::canvasH:
    case F::background:
    case F::look:
    case F::bands:
    case F::links:
    case F::nodePositions:
    case F::fps:
    case F::exportScale:
    case F::exportCodec: return true;
    default: return false;
    }
}

// -0 held as 0, as the text of the record reads back.
double z(double x) { return x + 0.0; }
RGBA z(const RGBA& c) { return {z(c.r), z(c.g), z(c.b), z(c.a)}; }

// Works on its own copy and touches optional members only when they are set, so a field the
// project lacks stays absent.
ProjectData zeroed(ProjectData d) {
    d.duration = z(d.duration);
    for (Marker& m : d.markers) m.time = z(m.time);
    if (d.background) d.background = z(*d.background);
    if (d.look) {
        ScreenLook& l = *d.look;
        for (double* x : {&l.glow, &l.glowSize, &l.core, &l.afterglow, &l.fadeTo, &l.grain, &l.grainSize, &l.scanlines,
                          &l.vignette, &l.curve, &l.flicker, &l.tintAmount})
            *x = z(*x);
    }
    if (d.exportScale) d.exportScale = z(*d.exportScale);
    if (d.bands)
        for (AudioBand& b : *d.bands)
            for (double* x : {&b.low, &b.high, &b.gain, &b.floor, &b.attack, &b.release}) *x = z(*x);
    if (d.links)
        for (AudioLink& l : *d.links) l.amount = z(l.amount);
    if (d.nodePositions)
        for (auto& [k, p] : *d.nodePositions) p = Point{z(p.x), z(p.y)};
    if (d.audioOffset) d.audioOffset = z(*d.audioOffset);
    return d;
}

} // namespace

LiveEncoding::LiveEncoding(ProjectModel& project, QObject* parent) : QObject(parent), project_(project) {
    connect(&project_, &ProjectModel::changed, this, [this](ProjectModel::Field f) {
        if (f == ProjectModel::Field::layers) {
            layersMarked_ = true;
            mark();
        } else if (encodedField(f)) {
            fieldsMarked_ = true;
            mark();
        }
    });
    // A recorded sound still loading is in the record (its path and offset) without being a
    // field of the project.
    connect(&SoundLoading::of(project_), &SoundLoading::recordedChanged, this, [this] {
        fieldsMarked_ = true;
        mark();
    });
}

// The caller sets its specific mark first, so a slot that calls current() from marked() finds it.
// Further marks are silent until an encoding or adopt() clears changed_.
void LiveEncoding::mark() {
    if (changed_) return;
    changed_ = true;
    emit marked();
}

LiveEncoding::~LiveEncoding() {
    // Members are destroyed before the QObject base drops its connections, so the watches, which
    // hold raw Entry pointers, are cut here first.
    for (const auto& e : entries_) disconnect(e->watch);
}

LiveEncoding::Entry& LiveEncoding::watch(const LayerPtr& layer) {
    // The entry lives on the heap because the lambda captures its address: growing or rebuilding
    // entries_ moves the owning pointer, not the entry.
    auto entry = std::make_unique<Entry>();
    entry->layer = layer;
    Entry* e = entry.get();
    e->watch = connect(layer.get(), &LayerModel::changed, this, [this, e] {
        e->marked = true;
        mark();
    });
    entries_.push_back(std::move(entry));
    return *e;
}

void LiveEncoding::syncLayers() {
    // Layers that stay keep their entry (and piece); new ones are marked; the others go.
    std::unordered_map<const LayerModel*, std::unique_ptr<Entry>> old;
    for (auto& e : entries_) {
        const auto layer = e->layer.lock();
        if (layer) old.emplace(layer.get(), std::move(e));
        else disconnect(e->watch);
    }
    entries_.clear();
    for (const LayerPtr& layer : project_.layers()) {
        const auto it = old.find(layer.get());
        // The same object (a weak reference to a live layer cannot name another one).
        if (it != old.end() && it->second) {
            entries_.push_back(std::move(it->second));
        } else {
            watch(layer);
        }
    }
    gone_.clear();
    for (auto& [layer, e] : old) {
        if (!e) continue;
        // Cut before the entry is moved below, since the watch points at its old address.
        disconnect(e->watch);
        if (e->compactOf) {
            const LayerPiece* piece = e->compactOf.get();
            // The moved entry's compactOf keeps the piece alive, so the raw key cannot come to
            // name another piece.
            gone_.emplace(piece, std::move(*e));
        }
    }
    layersMarked_ = false;
}

void LiveEncoding::reuseCompact(Entry& e) {
    if (e.compactOf == e.piece) return;
    // The entry found is used up: a second layer with the same piece finds nothing here and has
    // its compact text made in sessionText().
    const auto it = gone_.find(e.piece.get());
    if (it == gone_.end()) return;
    e.compact = std::move(it->second.compact);
    e.compactOf = std::move(it->second.compactOf);
    gone_.erase(it);
}

ProjectText LiveEncoding::current(std::string* error) {
    if (!changed_ && !last_.empty()) return last_;
    if (layersMarked_) syncLayers();
    bool failed = false;
    for (auto& e : entries_) {
        if (!e->marked) continue;
        const auto layer = e->layer.lock();
        LayerContent content = LayerContent::of(*layer);
        auto text = writeLayer(content, e->piece ? e->piece->text.size() : 0);
        if (!text) {
            // The mark stays, so the next call tries this layer again; the others are still
            // written and keep their result.
            failed = true;
            continue;
        }
        // Unchanged after all: the old piece stays, shared with the steps that hold it.
        if (!e->piece || e->piece->text != *text)
            e->piece = makeLayerPiece(std::move(*text), std::move(content));
        e->marked = false;
    }
    if (fieldsMarked_) {
        ProjectData fields = zeroed(snapshotFields(project_));
        std::string head, tail;
        if (!writeProjectFields(fields, head, tail)) {
            failed = true;
        } else {
            // A field changed and put back, such as a duration going 4, 5, 4 between two calls,
            // gives the same head and tail, so the old piece stays and the pointer comparison
            // further down can succeed.
            if (!fields_ || fields_->head != head || fields_->tail != tail)
                fields_ = std::make_shared<const FieldsPiece>(FieldsPiece{std::move(head), std::move(tail), std::move(fields)});
            fieldsMarked_ = false;
        }
    }
    if (failed) {
        // Rare: the general writer says where the value is that cannot be written.
        if (error) *error = encodeProjectChecked(snapshotProject(project_)).error;
        // changed_ is still true here; with last_ emptied too, no stale text can be handed out and
        // the next call tries again.
        last_ = {};
        return {};
    }
    changed_ = false;
    std::vector<LayerPiecePtr> layers;
    layers.reserve(entries_.size());
    for (const auto& e : entries_) layers.push_back(e->piece);
    // The same pieces as last time give the same encoding object.
    if (!last_.empty() && last_.fields() == fields_ && last_.layers() == layers) return last_;
    last_ = ProjectText(fields_, std::move(layers));
    return last_;
}

void LiveEncoding::adopt(const ProjectText& text) {
    if (text.empty()) return;
    if (layersMarked_) syncLayers();
    const auto& pieces = text.layers();
    if (pieces.size() == entries_.size()) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Entry& e = *entries_[i];
            const auto layer = e.layer.lock();
            if (layer && pieces[i]->content.matches(*layer)) {
                e.piece = pieces[i];
                e.marked = false;
                reuseCompact(e);
            }
        }
    }
    gone_.clear();
    if (fieldsMarked_ && zeroed(snapshotFields(project_)) == text.fields()->fields) {
        fields_ = text.fields();
        fieldsMarked_ = false;
    }
    // Recomputed rather than cleared: one layer that did not match is enough to make current()
    // run, and it then writes only what is still marked.
    changed_ = layersMarked_ || fieldsMarked_ ||
               std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->marked; });
    if (!changed_) last_ = text;
}

void LiveEncoding::adoptLayerTexts(const std::shared_ptr<const QByteArray>& file, const std::vector<LayerTextSpan>& spans) {
    if (layersMarked_) syncLayers();
    if (spans.size() != entries_.size()) return;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Text in another form cannot serve as a piece; the layer stays marked and is written by
        // current().
        if (!spans[i].canonical) continue;
        Entry& e = *entries_[i];
        const auto layer = e.layer.lock();
        // The read's piece, when it holds what the layer holds (checking is cheaper than
        // making the content again, and the piece was made off the window's thread).
        if (spans[i].piece && spans[i].piece->content.matches(*layer)) {
            e.piece = spans[i].piece;
            if (spans[i].compact) {
                e.compact = spans[i].compact;
                e.compactOf = e.piece;
            }
        } else {
            e.piece = makeLayerPiece(file, spans[i].begin, spans[i].end, LayerContent::of(*layer));
        }
        e.marked = false;
    }
}

bool LiveEncoding::sessionText(const ProjectText& text, const SessionData& around, SessionText& out) {
    out.pieces.clear();
    out.size = 0;
    if (text.empty() || !writeSessionAround(around, out.before, out.after)) return false;
    // compactOf_ holds a share of the piece, so equal pointers mean the same text and the compact
    // forms can be reused.
    if (compactOf_ != text.fields()) {
        compactHead_ = CompactText(text.fields()->head);
        compactTail_ = CompactText(text.fields()->tail);
        compactOf_ = text.fields();
    }
    static constexpr std::string_view open = "[", comma = ",", close = "]";
    const auto& layers = text.layers();
    // For three layers this reserves 14: at one piece each, 3 texts, 2 commas and the 4 pieces
    // before, open, close and after make 9, leaving 5 for the head and tail.
    out.pieces.reserve(2 * layers.size() + 8);
    out.pieces.push_back(out.before);
    compactHead_.appendPieces(out.pieces);
    out.pieces.push_back(open);
    // The current pieces are the entries' pieces, in order.
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (i != 0) out.pieces.push_back(comma);
        Entry& e = *entries_[i];
        // The views added below point into this compact text, so the pieces must be used before
        // the entry takes another one.
        if (e.compactOf != layers[i]) {
            e.compact = std::make_shared<const CompactText>(layers[i]->text);
            e.compactOf = layers[i];
        }
        e.compact->appendPieces(out.pieces);
    }
    out.pieces.push_back(close);
    compactTail_.appendPieces(out.pieces);
    out.pieces.push_back(out.after);
    for (const std::string_view piece : out.pieces) out.size += piece.size();
    return true;
}

} // namespace orvane
