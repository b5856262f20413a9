/*
 * Holds a layer's settings and works out each animatable parameter at a given time from its key
 * track, then its base value, then a fallback. Keyframe edits copy a track, change the copy and
 * store it whole through setTrack, so a listener never meets a half-edited track. state() gathers
 * the values at one time, and curve() turns such a state into points, keeping one result under its
 * geometry signature. When an edit takes away a parameter's last key, the value shown moves to the
 * base first.
 */
#include "LayerModel.h"

#include "Engine.h"
#include "Numeric.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <vector>

namespace orvane {

void sortTrack(KeyTrack& keys) {
    // Keys at equal times keep their order, so a key appended last stays behind the others at its
    // time.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

LayerModel::LayerModel(const QUuid& id, QObject* parent) : QObject(parent), id_(id) {
    // The dereference needs a built-in default for each parameter that numericParams() lists, so a
    // parameter added there must get one too.
    for (Param p : numericParams()) base_.set(p, *builtInDefault(p));
    baseColors_.set(Param::colorA, kDefaultColorA);
    baseColors_.set(Param::colorB, kDefaultColorB);
}

void LayerModel::setPathPoints(PointList v) {
    if (*pathPoints_ == v) return;
    pathPoints_ = std::make_shared<const PointList>(std::move(v));
    emit changed(Field::pathPoints);
}

void LayerModel::setSharedPathPoints(SharedPoints v) {
    // A null buffer is replaced because the other code dereferences pathPoints_ without a test.
    if (!v) v = emptyPoints();
    // The pointer test spares comparing a long path with itself. Equal contents in another buffer
    // keep the present buffer and emit nothing.
    if (pathPoints_ == v || *pathPoints_ == *v) return;
    pathPoints_ = std::move(v);
    emit changed(Field::pathPoints);
}

void LayerModel::setBaseValue(Param p, double v) {
    base_.set(p, v);
    emit changed(Field::base);
}

void LayerModel::setBaseColor(Param p, const RGBA& c) {
    baseColors_.set(p, c);
    emit changed(Field::baseColors);
}

void LayerModel::setTrack(Param p, KeyTrack keys) {
    tracks_.set(p, std::move(keys));
    emit changed(Field::tracks);
}

void LayerModel::removeTrack(Param p) {
    tracks_.erase(p);
    emit changed(Field::tracks);
}

LoopMode LayerModel::loopMode(Param p) const {
    const LoopMode* m = loopModes_.find(p);
    return m ? *m : LoopMode::off;
}

void LayerModel::setLoopMode(Param p, LoopMode m) {
    loopModes_.set(p, m);
    emit changed(Field::loopModes);
}

void LayerModel::removeLoopMode(Param p) {
    loopModes_.erase(p);
    emit changed(Field::loopModes);
}

double LayerModel::baseValue(Param p) const {
    if (const double* v = base_.find(p)) return *v;
    return builtInDefault(p).value_or(0.0);
}

RGBA LayerModel::baseColorOf(Param p) const {
    if (const RGBA* c = baseColors_.find(p)) return *c;
    return RGBA{};
}

double LayerModel::value(Param p, double t) const {
    // A track that yields no value falls through to the base, so the mere presence of a track does
    // not decide the result.
    if (const KeyTrack* keys = tracks_.find(p))
        if (const auto v = interpolate(*keys, t, loopMode(p))) return *v;
    if (const double* b = base_.find(p)) return *b;
    return builtInDefault(p).value_or(0.0);
}

RGBA LayerModel::color(Param p, double t) const {
    if (const KeyTrack* keys = tracks_.find(p))
        if (const auto c = interpolateColor(*keys, t, loopMode(p))) return *c;
    if (const RGBA* c = baseColors_.find(p)) return *c;
    return RGBA{1, 1, 1, 1};
}

LayerState LayerModel::state(double t) const {
    LayerState s;
    // Numeric parameters and the two colours are evaluated at t; the other settings have no tracks
    // and are taken as they stand.
    for (Param p : numericParams()) s.v.set(p, value(p, t));
    s.mode = mode_;
    s.stampShape = stampShape_;
    s.guideType = guideType_;
    s.spin = spin_;
    s.followTangent = followTangent_;
    s.decayType = decayType_;
    s.pathPoints = pathPoints_;
    s.pathClosed = pathClosed_;
    s.pathSmooth = pathSmooth_;
    s.colorA = color(Param::colorA, t);
    s.colorB = color(Param::colorB, t);
    return s;
}

double LayerModel::head(double t) const {
    // The start is tested before the end, so a clip without length still begins at 0: with both at
    // 4, the result is 0 at t = 4 and 1 just after.
    if (clipStart_ >= t) return 0;
    if (t >= clipEnd_) return 1;
    return easeApply(clipEase_, (t - clipStart_) / std::max(clipEnd_ - clipStart_, 1e-6));
}

double LayerModel::tail(double t) const {
    if (!dissolve_) return 0;
    // The negated comparison also catches a time that is not a number, which counts as not yet
    // dissolving.
    if (!(t > outStart_)) return 0;
    if (t >= outEnd_) return 1;
    // The dissolve shares the clip's ease. From 5 to 9, t = 6 gives the fraction 0.25 before
    // easing.
    return easeApply(clipEase_, (t - outStart_) / std::max(outEnd_ - outStart_, 1e-6));
}

// The reference leads to the single cached curve: a later call for another geometry, or
// adoptCurve, overwrites what it shows.
const Curve& LayerModel::curve(const LayerState& state) {
    const std::int64_t sig = geometrySignature(state);
    if (sig != cachedSig_) {
        cachedCurve_ = computeCurve(state);
        cachedSig_ = sig;
    }
    return cachedCurve_;
}

void LayerModel::adoptCurve(std::int64_t signature, Curve curve) {
    // A curve for the signature already held describes the same geometry, so the cached one stays
    // and references to it keep their contents.
    if (signature == cachedSig_) return;
    cachedCurve_ = std::move(curve);
    cachedSig_ = signature;
}

// --- Keyframe editing ----------------------------------------------------------

bool LayerModel::isAnimated(Param p) const {
    const KeyTrack* keys = tracks_.find(p);
    return keys && !keys->empty();
}

std::optional<std::size_t> LayerModel::keyIndex(Param p, double t) const {
    const KeyTrack* keys = tracks_.find(p);
    if (!keys) return std::nullopt;
    // This gives the first key within the tolerance, not the nearest: with keys at 1.000 and
    // 1.008, asking for 1.008 finds the key at 1.000.
    for (std::size_t i = 0; i < keys->size(); ++i)
        if (std::fabs((*keys)[i].time - t) <= kKeyTolerance) return i;
    return std::nullopt;
}

Ease LayerModel::nearestEase(Param p, double t) const {
    const KeyTrack* keys = tracks_.find(p);
    if (!keys || keys->empty()) return Ease::linear;
    // Walking back finds the last key at or before t, which relies on the track being sorted.
    // Before the first key, the first key's ease is used.
    for (auto it = keys->rbegin(); it != keys->rend(); ++it)
        if (it->time <= t) return it->ease;
    return keys->front().ease;
}

Keyframe LayerModel::makeKey(Param p, double t) const {
    Keyframe k;
    k.id = QUuid::createUuid();
    k.time = t;
    const Ease e = nearestEase(p, t);
    // A custom ease goes with handles in bez, which are not copied here, so the new key starts
    // linear instead.
    k.ease = e == Ease::custom ? Ease::linear : e;
    // The key records what the layer evaluates to at t; setValue and setColor then overwrite it
    // with the edited value.
    if (isColor(p)) {
        k.value = 0;
        k.rgba = color(p, t);
    } else {
        k.value = value(p, t);
    }
    return k;
}

// Adds without looking for a key near that time. Callers ask keyIndex first, since otherwise two
// keys could sit within one tolerance.
void LayerModel::insertKey(Param p, Keyframe key) {
    KeyTrack keys = tracks_.find(p) ? *tracks_.find(p) : KeyTrack{};
    keys.push_back(std::move(key));
    sortTrack(keys);
    setTrack(p, std::move(keys));
}

namespace {
double clampToLimit(Param p, double v) {
    const Range lim = paramLimit(p);
    return clampTo(v, lim.lo, lim.hi);
}
} // namespace

void LayerModel::setValue(Param p, double v, double t) {
    v = clampToLimit(p, v);
    // An animated parameter changes the key near t or gains one there, and its base is left alone;
    // without keys, the base itself changes.
    if (isAnimated(p)) {
        if (const auto i = keyIndex(p, t)) {
            KeyTrack keys = *tracks_.find(p);
            keys[*i].value = v;
            setTrack(p, std::move(keys));
        } else {
            Keyframe k = makeKey(p, t);
            k.value = v;
            insertKey(p, std::move(k));
        }
    } else {
        setBaseValue(p, v);
    }
}

void LayerModel::setColor(Param p, const RGBA& c, double t) {
    if (isAnimated(p)) {
        if (const auto i = keyIndex(p, t)) {
            KeyTrack keys = *tracks_.find(p);
            keys[*i].rgba = c;
            setTrack(p, std::move(keys));
        } else {
            Keyframe k = makeKey(p, t);
            k.rgba = c;
            insertKey(p, std::move(k));
        }
    } else {
        setBaseColor(p, c);
    }
}

QUuid LayerModel::addKey(Param p, double t) {
    // A key already near t is kept as it is and its id returned, so repeated calls do not pile up
    // keys.
    if (const auto i = keyIndex(p, t)) return (*tracks_.find(p))[*i].id;
    Keyframe k = makeKey(p, t);
    const QUuid id = k.id;
    insertKey(p, std::move(k));
    return id;
}

void LayerModel::toggleKey(Param p, double t) {
    if (const auto i = keyIndex(p, t)) {
        removeKey(p, (*tracks_.find(p))[*i].id, t);
        return;
    }
    insertKey(p, makeKey(p, t));
}

void LayerModel::toggleAnimation(Param p, double t) {
    if (isAnimated(p)) {
        // The value shown at t is read while the track still exists; once it is gone, evaluation
        // would give the old base.
        if (isColor(p))
            setBaseColor(p, color(p, t));
        else
            setBaseValue(p, value(p, t));
        removeTrack(p);
        removeLoopMode(p);
        return;
    }
    setTrack(p, KeyTrack{makeKey(p, t)});
}

// Works on a copy and stores it only when the id is found and f returns true, so an unknown id
// emits nothing. The sort afterwards lets f change the time freely, even past other keys.
template <class F>
void LayerModel::editKey(Param p, const QUuid& id, F&& f) {
    const KeyTrack* current = tracks_.find(p);
    if (!current) return;
    KeyTrack keys = *current;
    const auto it = std::find_if(keys.begin(), keys.end(), [&](const Keyframe& k) { return k.id == id; });
    if (it == keys.end()) return;
    if (!f(*it)) return;
    sortTrack(keys);
    setTrack(p, std::move(keys));
}

void LayerModel::setKey(Param p, const QUuid& id, double time, double v) {
    editKey(p, id, [&](Keyframe& k) {
        k.time = nonNegativeTime(time);
        // A colour key ignores v, but its time still moves.
        if (!isColor(p)) k.value = clampToLimit(p, v);
        return true;
    });
}

void LayerModel::moveKey(Param p, const QUuid& id, double time) {
    editKey(p, id, [&](Keyframe& k) {
        k.time = nonNegativeTime(time);
        return true;
    });
}

void LayerModel::setEase(Param p, const QUuid& id, Ease e) {
    editKey(p, id, [&](Keyframe& k) {
        k.ease = e;
        // Handles are dropped with the custom ease, so returning to custom later does not bring
        // them back.
        if (e != Ease::custom) k.bez.reset();
        return true;
    });
}

void LayerModel::setHandles(Param p, const QUuid& id, std::span<const double> h) {
    if (h.size() != 4) return;
    editKey(p, id, [&](Keyframe& k) {
        // The first and third numbers are held to 0..1 while the others pass unchanged: -0.2, 1.4,
        // 0.5, 0 is stored as 0, 1.4, 0.5, 0.
        k.bez = std::vector<double>{clamp01(h[0]), h[1], clamp01(h[2]), h[3]};
        k.ease = Ease::custom;
        return true;
    });
}

void LayerModel::removeKey(Param p, const QUuid& id, double t) {
    const KeyTrack* current = tracks_.find(p);
    if (!current) return;
    // Both are evaluated before a key is erased. If the last key goes, the one that fits the
    // parameter becomes its base, so what is shown at t does not jump.
    const double v = value(p, t);
    const RGBA c = color(p, t);
    KeyTrack keys = *current;
    // The id may refer into the stored track, as it does from toggleKey, so it must not be used
    // once setTrack or removeTrack has run.
    std::erase_if(keys, [&](const Keyframe& k) { return k.id == id; });
    if (!keys.empty()) {
        setTrack(p, std::move(keys));
        return;
    }
    if (isColor(p))
        setBaseColor(p, c);
    else
        setBaseValue(p, v);
    // The base is already set here, so a listener that evaluates when the track goes sees the kept
    // value.
    removeTrack(p);
    removeLoopMode(p);
}

void LayerModel::pasteKeys(Param p, std::span<const Keyframe> pasted, double t) {
    if (pasted.empty()) return;
    // The pasted keys need not be in time order, so the earliest is searched for.
    double t0 = pasted.front().time;
    for (const Keyframe& k : pasted) t0 = std::min(t0, k.time);
    // Pasted one after another, each key takes the place of every key near its time, those
    // pasted before it included. So a key of the track stays when no pasted key lands near
    // it, and a pasted key when no key pasted after it does: both are settled in one pass
    // over the pasted times in time order, never by erasing from the track key by key
    // (which held the window for seconds for a clipboard of many keys).
    const std::size_t n = pasted.size();
    std::vector<double> at(n);
    // The earliest key lands on t and the spacing is kept: keys at 2 and 3 pasted at 10 land on 10
    // and 11.
    for (std::size_t i = 0; i < n; ++i) at[i] = nonNegativeTime(pasted[i].time - t0 + t);
    std::vector<std::size_t> order(n); // paste indices by time
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&at](std::size_t a, std::size_t b) { return at[a] < at[b]; });
    // An infinite time is near nothing, not even itself; such keys sort last and all stay.
    const std::size_t finite =
        static_cast<std::size_t>(std::partition_point(order.begin(), order.end(), [&at](std::size_t i) { return std::isfinite(at[i]); }) -
                                 order.begin());
    const auto near = [](double a, double b) { return std::fabs(a - b) <= kKeyTolerance; };

    // The times near one time are a run of the order (the rounded distance grows with the
    // difference), and the runs move on with the time: a window slides along the order,
    // keeping its latest-pasted key at the front.
    std::vector<char> stays(n, 1);
    std::deque<std::size_t> latest; // positions in the window, their paste indices falling
    std::size_t lo = 0, hi = 0;
    // Times 1.000, 1.006 and 1.012, pasted in that order, leave only the last: the first is near
    // the second and the second near the third, and each loses to the key pasted after it.
    for (std::size_t q = 0; q < finite; ++q) {
        const double a = at[order[q]];
        for (; hi < finite && near(at[order[hi]], a); ++hi) {
            while (!latest.empty() && order[latest.back()] < order[hi]) latest.pop_back();
            // The positions just popped can never win again, since this key was pasted later and
            // also leaves the window later.
            latest.push_back(hi);
        }
        while (!near(at[order[lo]], a)) ++lo;
        while (latest.front() < lo) latest.pop_front();
        stays[order[q]] = order[latest.front()] == order[q];
    }
    // A key of the track: the first pasted time not too far below it is the only one that
    // can be near it.
    const auto replaced = [&](double time) {
        const auto first = std::partition_point(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(finite),
                                                [&](std::size_t i) { return at[i] < time && !near(at[i], time); });
        return first != order.begin() + static_cast<std::ptrdiff_t>(finite) && near(at[*first], time);
    };

    const KeyTrack* old = tracks_.find(p);
    KeyTrack keys;
    keys.reserve((old ? old->size() : 0) + n);
    if (old)
        for (const Keyframe& k : *old)
            if (!replaced(k.time)) keys.push_back(k);
    for (std::size_t i = 0; i < n; ++i) {
        if (!stays[i]) continue;
        Keyframe copy = pasted[i];
        // Edits find a key by its id, so a copy needs its own to stay apart from its source.
        copy.id = QUuid::createUuid();
        copy.time = at[i];
        copy.value = clampToLimit(p, pasted[i].value);
        keys.push_back(std::move(copy));
    }
    // The kept keys and the pasted ones were appended as two runs, the second in paste order, so
    // sorting is needed before storing.
    sortTrack(keys);
    setTrack(p, std::move(keys));
}

void LayerModel::clearLookAnimation() {
    for (Param p : allCases<Param>()) {
        // Tracks of transform parameters stay. A cleared parameter returns to its stored base,
        // unlike in toggleAnimation, which first writes the value shown into the base.
        if (isTransform(p) || !isAnimated(p)) continue;
        removeTrack(p);
        removeLoopMode(p);
    }
}

} // namespace orvane
