/*
 * Holds the project's layer list, sound records, canvas sizes and key clipboard, and announces
 * changes to them through `changed`. Members are written before the signal goes out, so an
 * observer reads the new state. Layers are found by id through `layerPtr`, which the selection and
 * key functions here build on; with longer lists it uses an index that must be marked stale
 * whenever `layers_` changes. Copied keys wait in the clipboard until a paste resolves a target
 * layer and parameter and writes them at the playhead.
 */
#include "ProjectModel.h"

#include "FrameClock.h"
#include "Numeric.h"
#include "Presets.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

// Starts with one selected layer, so selection and layer list agree from the outset. Members are
// written directly, without signals: nothing can be connected to the object yet.
ProjectModel::ProjectModel() {
    auto first = std::make_shared<LayerModel>(QUuid::createUuid());
    first->setName(QStringLiteral("Pattern 1"));
    if (!Presets::funLooks().empty()) Presets::funLooks().front().apply(*first);
    first->setClipStart(0);
    first->setClipEnd(4);
    selectedID_ = first->id();
    layers_.push_back(std::move(first));
}

// Defined here, where `FrameClock` is a complete type: the header only declares it, and
// `unique_ptr` needs the full type to delete it.
ProjectModel::~ProjectModel() = default;

// The index is marked stale before the signal, because an observer may look a layer up at once and
// would otherwise get old positions.
void ProjectModel::setLayers(std::vector<LayerPtr> v) {
    layers_ = std::move(v);
    layerIndexStale_ = true;
    emit changed(Field::layers);
}

void ProjectModel::appendLayer(LayerPtr layer) {
    layers_.push_back(std::move(layer));
    layerIndexStale_ = true;
    emit changed(Field::layers);
}

// An unknown id changes nothing but still notifies.
void ProjectModel::setMarkerTime(const QUuid& id, double t) {
    for (Marker& m : markers_)
        if (m.id == id) m.time = t;
    emit changed(Field::markers);
}

void ProjectModel::removeMarker(const QUuid& id) {
    std::erase_if(markers_, [&](const Marker& m) { return m.id == id; });
    emit changed(Field::markers);
}

void ProjectModel::setAudio(std::shared_ptr<AudioTrack> v) {
    // Only a track being replaced is stopped; writing the same track again leaves its player
    // running.
    if (audio_ && audio_ != v && audio_->player) audio_->player->stop();
    audio_ = std::move(v);
    // Both change before anyone hears of either.
    const bool hadUnplayable = unplayableSound_.has_value();
    unplayableSound_.reset();
    emit changed(Field::audio);
    if (hadUnplayable) emit changed(Field::unplayableSound);
}

void ProjectModel::setKeyClipboard(std::optional<KeyClipboard> v) {
    keyClipboard_ = std::move(v);
    emit changed(Field::keyClipboard);
}

void ProjectModel::updateBand(const AudioBand& band) {
    for (AudioBand& b : bands_)
        if (b.id == band.id) b = band;
    emit changed(Field::bands);
}

void ProjectModel::appendLink(AudioLink link) {
    links_.push_back(std::move(link));
    emit changed(Field::links);
}

void ProjectModel::updateLink(const AudioLink& link) {
    for (AudioLink& l : links_)
        if (l.id == link.id) l = link;
    emit changed(Field::links);
}

void ProjectModel::setNodePosition(const QString& key, Point p) {
    nodePositions_[key] = p;
    emit changed(Field::nodePositions);
}

LayerModel* ProjectModel::layer(const QUuid& id) const { return layerPtr(id).get(); }

// Entries of `layers_` must not be null, as both ways of searching call `id()` on them. An unknown
// id gives null.
LayerPtr ProjectModel::layerPtr(const QUuid& id) const {
    // A few layers are found faster by looking than by hashing.
    constexpr std::size_t kLookedThrough = 16;
    if (layers_.size() <= kLookedThrough) {
        for (const LayerPtr& l : layers_)
            if (l->id() == id) return l;
        return nullptr;
    }
    // Rebuilt lazily, so several list changes in a row cost one rebuild. This writes mutable
    // members from a const method, so look-ups from several threads would need a lock.
    if (layerIndexStale_) {
        layerIndex_.clear();
        layerIndex_.reserve(static_cast<qsizetype>(layers_.size()));
        // The first of two layers with one id is the one found, as looking through finds it.
        for (std::size_t i = layers_.size(); i-- > 0;) layerIndex_.insert(layers_[i]->id(), i);
        layerIndexStale_ = false;
    }
    const auto found = layerIndex_.constFind(id);
    return found == layerIndex_.constEnd() ? nullptr : layers_[*found];
}

double ProjectModel::aspect() const {
    return static_cast<double>(std::max(1, canvasW_)) / static_cast<double>(std::max(1, canvasH_));
}

PixelSize ProjectModel::exportSize() const {
    // A non-finite scale counts as 1; sides saturate instead of overflowing.
    const double scale = std::isfinite(exportScale_) ? exportScale_ : 1.0;
    const auto side = [scale](int canvas) {
        const double v = roundHalfAway(static_cast<double>(canvas) * scale);
        // Written as a negation so that NaN would also land on the minimum of 16. From 17 up, the
        // lowest bit is cleared to make the side even: a canvas side of 1001 at scale 1 gives
        // 1000.
        if (!(v >= 17)) return 16;
        const int whole = saturatingTrunc<int>(v);
        return whole & ~1;
    };
    return {side(canvasW_), side(canvasH_)};
}

// The shorter side is always 1080 and the longer follows the aspect: 3840 by 2160 gives 1920 by
// 1080.
Size ProjectModel::artSize() const {
    const double w = std::max(1, canvasW_), h = std::max(1, canvasH_);
    if (w >= h) return {1080 * w / h, 1080};
    return {1080, 1080 * h / w};
}

void ProjectModel::setCanvas(int w, int h) {
    // Clamping comes first; both limits are even, so clearing the lowest bit cannot leave the
    // range. 101 becomes 100, and 10 becomes 64.
    const auto side = [](int v) { return std::max(64, std::min(8192, v)) & ~1; };
    setCanvasW(side(w));
    setCanvasH(side(h));
}

// Places the new clip after the latest clip end if more than half a second remains, else at 0.
// With a duration of 10 and clips ending at 4, the next runs 4 to 8, the one after 8 to 10, and
// the third starts again at 0.
void ProjectModel::addLayer() {
    auto l = std::make_shared<LayerModel>(QUuid::createUuid());
    l->setName(QStringLiteral("Pattern %1").arg(layers_.size() + 1));
    Presets::random(*l);
    double m = 0;
    for (const LayerPtr& other : layers_) m = std::max(m, other->clipEnd());
    const double start = m < duration_ - 0.5 ? m : 0.0;
    l->setClipStart(start);
    l->setClipEnd(std::min(start + 4, duration_));
    // Read before the move empties `l`. Appending comes before selecting, so observers of the
    // selection can find the layer.
    const QUuid id = l->id();
    appendLayer(std::move(l));
    setSelectedID(id);
}

void ProjectModel::removeSelected() {
    if (!selectedID_) return;
    // A copy, so the links of the erased layer are still matched if an observer changes the
    // selection during the `layers` signal.
    const QUuid id = *selectedID_;
    const auto it = std::find_if(layers_.begin(), layers_.end(), [&](const LayerPtr& l) { return l->id() == id; });
    if (it == layers_.end()) return;
    layers_.erase(it);
    layerIndexStale_ = true;
    emit changed(Field::layers);
    std::vector<AudioLink> kept;
    for (const AudioLink& link : links_)
        if (link.layer != id) kept.push_back(link);
    if (kept.size() != links_.size()) {
        links_ = std::move(kept);
        emit changed(Field::links);
    }
    setSelectedID(layers_.empty() ? std::nullopt : std::optional<QUuid>(layers_.front()->id()));
    setPathEditing(false);
}

// --- Key clipboard -----------------------------------------------------------------

void ProjectModel::copyKeys(const LayerModel& source, Param p, const std::optional<QUuid>& only) {
    const KeyTrack* keys = source.track(p);
    if (!keys) return;
    KeyTrack picked;
    for (const Keyframe& k : *keys)
        if (!only || k.id == *only) picked.push_back(k);
    // An empty pick leaves the earlier clipboard in place.
    if (picked.empty()) return;
    setKeyClipboard(KeyClipboard{p, std::move(picked)});
}

std::optional<ProjectModel::Target> ProjectModel::pasteTarget() const {
    if (!keyClipboard_) return std::nullopt;
    // A selected key redirects the paste to its own parameter, provided it is on the selected
    // layer and both parameters are colours or both are not. Otherwise the keys go to the
    // parameter they were copied from.
    if (selectedKey_ && selectedID_ && selectedKey_->layer == *selectedID_) {
        if (LayerModel* l = layer(selectedKey_->layer);
            l && isColor(selectedKey_->param) == isColor(keyClipboard_->param))
            return Target{l, selectedKey_->param};
    }
    if (!selectedID_) return std::nullopt;
    LayerModel* l = layer(*selectedID_);
    if (!l) return std::nullopt;
    return Target{l, keyClipboard_->param};
}

bool ProjectModel::pasteKeysAtPlayhead(const std::optional<Target>& given) {
    if (!keyClipboard_) return false;
    const std::optional<Target> target = given ? given : pasteTarget();
    if (!target || !target->layer) return false;
    // Checked here too because a target passed in has not gone through `pasteTarget`, which itself
    // does not ask whether the parameter can be animated.
    if (isColor(target->param) != isColor(keyClipboard_->param) || !isAnimatable(target->param)) return false;
    const KeyTrack keys = keyClipboard_->keys; // the paste may notify observers that copy again
    target->layer->pasteKeys(target->param, keys, time_);
    if (const auto i = target->layer->keyIndex(target->param, time_))
        setSelectedKey(KeyRef{target->layer->id(), target->param, (*target->layer->track(target->param))[*i].id});
    return true;
}

// Resolves the stored ids afresh on each call, since the layer or key may be gone by now. The key
// returned is a copy; the layer pointer does not own.
std::optional<ProjectModel::PickedKey> ProjectModel::pickedKey() const {
    if (!selectedKey_) return std::nullopt;
    LayerModel* l = layer(selectedKey_->layer);
    if (!l) return std::nullopt;
    const KeyTrack* keys = l->track(selectedKey_->param);
    if (!keys) return std::nullopt;
    for (const Keyframe& k : *keys)
        if (k.id == selectedKey_->key) return PickedKey{l, selectedKey_->param, k};
    return std::nullopt;
}

} // namespace orvane
