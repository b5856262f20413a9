#pragma once
// One layer of the live document: an observable object that views read and edit
// directly. Setters compare first and emit `changed` only on a real change; in-place
// edits of one entry of a map (one base value, one track, one loop mode) go through
// named mutators that always emit.

#include "Animation.h"
#include "Enums.h"
#include "LayerState.h"
#include "Param.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <limits>
#include <optional>

namespace orvane {

class LayerModel : public QObject {
    Q_OBJECT
public:
    enum class Field {
        name, visible, mode, stampShape, base, baseColors, tracks, loopModes, guideType, spin,
        followTangent, decayType, pathPoints, pathClosed, pathSmooth, colorMode, penHead, comet,
        clipStart, clipEnd, clipEase, dissolve, outStart, outEnd
    };
    Q_ENUM(Field)

    static inline const RGBA kDefaultColorA{225.0 / 255.0, 29.0 / 255.0, 143.0 / 255.0, 1};
    static inline const RGBA kDefaultColorB{27.0 / 255.0, 111.0 / 255.0, 214.0 / 255.0, 1};

    explicit LayerModel(const QUuid& id = QUuid::createUuid(), QObject* parent = nullptr);

    const QUuid& id() const { return id_; }

    // --- Observed properties (compare, then emit) ---
    const QString& name() const { return name_; }
    void setName(const QString& v) { assign(name_, v, Field::name); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { assign(visible_, v, Field::visible); }
    LayerMode mode() const { return mode_; }
    void setMode(LayerMode v) { assign(mode_, v, Field::mode); }
    StampShape stampShape() const { return stampShape_; }
    void setStampShape(StampShape v) { assign(stampShape_, v, Field::stampShape); }
    GuideType guideType() const { return guideType_; }
    void setGuideType(GuideType v) { assign(guideType_, v, Field::guideType); }
    double spin() const { return spin_; }
    void setSpin(double v) { assign(spin_, v, Field::spin); }
    bool followTangent() const { return followTangent_; }
    void setFollowTangent(bool v) { assign(followTangent_, v, Field::followTangent); }
    DecayType decayType() const { return decayType_; }
    void setDecayType(DecayType v) { assign(decayType_, v, Field::decayType); }
    const SharedPoints& pathPoints() const { return pathPoints_; }
    void setPathPoints(PointList v);
    // Takes the buffer itself (undo shares one path among the layers made from a step).
    void setSharedPathPoints(SharedPoints v);
    bool pathClosed() const { return pathClosed_; }
    void setPathClosed(bool v) { assign(pathClosed_, v, Field::pathClosed); }
    bool pathSmooth() const { return pathSmooth_; }
    void setPathSmooth(bool v) { assign(pathSmooth_, v, Field::pathSmooth); }
    ColorMode colorMode() const { return colorMode_; }
    void setColorMode(ColorMode v) { assign(colorMode_, v, Field::colorMode); }
    bool penHead() const { return penHead_; }
    void setPenHead(bool v) { assign(penHead_, v, Field::penHead); }
    bool comet() const { return comet_; }
    void setComet(bool v) { assign(comet_, v, Field::comet); }
    double clipStart() const { return clipStart_; }
    void setClipStart(double v) { assign(clipStart_, v, Field::clipStart); }
    double clipEnd() const { return clipEnd_; }
    void setClipEnd(double v) { assign(clipEnd_, v, Field::clipEnd); }
    Ease clipEase() const { return clipEase_; }
    void setClipEase(Ease v) { assign(clipEase_, v, Field::clipEase); }
    bool dissolve() const { return dissolve_; }
    void setDissolve(bool v) { assign(dissolve_, v, Field::dissolve); }
    double outStart() const { return outStart_; }
    void setOutStart(double v) { assign(outStart_, v, Field::outStart); }
    double outEnd() const { return outEnd_; }
    void setOutEnd(double v) { assign(outEnd_, v, Field::outEnd); }

    // --- The maps: whole writes compare; entry writes always notify ---
    const ParamMap<double>& base() const { return base_; }
    void setBase(const ParamMap<double>& v) { assign(base_, v, Field::base); }
    const ParamMap<RGBA>& baseColors() const { return baseColors_; }
    void setBaseColors(const ParamMap<RGBA>& v) { assign(baseColors_, v, Field::baseColors); }
    const ParamMap<KeyTrack>& tracks() const { return tracks_; }
    void setTracks(const ParamMap<KeyTrack>& v) { assign(tracks_, v, Field::tracks); }
    const ParamMap<LoopMode>& loopModes() const { return loopModes_; }
    void setLoopModes(const ParamMap<LoopMode>& v) { assign(loopModes_, v, Field::loopModes); }

    // One base value, stored unchanged (no clamping); notifies `base` every time.
    void setBaseValue(Param p, double v);
    void setBaseColor(Param p, const RGBA& c);
    // A track (absent and empty are different: empty counts as not animated).
    const KeyTrack* track(Param p) const { return tracks_.find(p); }
    void setTrack(Param p, KeyTrack keys);
    void removeTrack(Param p);
    LoopMode loopMode(Param p) const;
    void setLoopMode(Param p, LoopMode m);
    void removeLoopMode(Param p);

    // Convenience base values, read and written unclamped through `base`.
    double baseValue(Param p) const;
#define ORVANE_BASE_PROPERTY(getter, setter, param)                                      \
    double getter() const { return baseValue(Param::param); }                             \
    void setter(double v) { setBaseValue(Param::param, v); }
    ORVANE_BASE_PROPERTY(guideRadius, setGuideRadius, guideRadius)
    ORVANE_BASE_PROPERTY(guideSides, setGuideSides, guideSides)
    ORVANE_BASE_PROPERTY(R0, setR0, R0)
    ORVANE_BASE_PROPERTY(freq, setFreq, freq)
    ORVANE_BASE_PROPERTY(phase, setPhase, phase)
    ORVANE_BASE_PROPERTY(stampCount, setStampCount, stampCount)
    ORVANE_BASE_PROPERTY(stampSides, setStampSides, stampSides)
    ORVANE_BASE_PROPERTY(stampAspect, setStampAspect, stampAspect)
    ORVANE_BASE_PROPERTY(decay, setDecay, decay)
    ORVANE_BASE_PROPERTY(radiusDepth, setRadiusDepth, radiusDepth)
    ORVANE_BASE_PROPERTY(radiusFreq, setRadiusFreq, radiusFreq)
    ORVANE_BASE_PROPERTY(strokeWidth, setStrokeWidth, strokeWidth)
    ORVANE_BASE_PROPERTY(loops, setLoops, loops)
    ORVANE_BASE_PROPERTY(samplesPerLoop, setSamplesPerLoop, samplesPerLoop)
#undef ORVANE_BASE_PROPERTY

    // The base colours (the editors convert to and from their colour type).
    RGBA colorA() const { return baseColorOf(Param::colorA); }
    void setColorA(const RGBA& c) { setBaseColor(Param::colorA, c); }
    RGBA colorB() const { return baseColorOf(Param::colorB); }
    void setColorB(const RGBA& c) { setBaseColor(Param::colorB, c); }

    // --- Evaluation ---
    // A parameter at time t: its track, else its base value, else the built-in default.
    double value(Param p, double t) const;
    // A colour at time t: its track, else its base colour, else opaque white.
    RGBA color(Param p, double t) const;
    LayerState state(double t) const;
    // Drawn fraction (draw-on) and dissolved fraction of the line at t.
    double head(double t) const;
    double tail(double t) const;
    // The layer's points for a state, recomputed only when the geometry changes.
    const Curve& curve(const LayerState& state);
    // The cached curve when it is the one of the geometry with `signature`
    // (geometrySignature), else null: nothing is computed.
    const Curve* cachedCurve(std::int64_t signature) const {
        return signature == cachedSig_ ? &cachedCurve_ : nullptr;
    }
    // Caches a curve worked out elsewhere (on a drawing thread) for that geometry.
    void adoptCurve(std::int64_t signature, Curve curve);

    // --- Keyframe editing (values clamped to each parameter's limit) ---
    static constexpr double kKeyTolerance = 1.0 / 120.0;
    bool isAnimated(Param p) const;
    std::optional<std::size_t> keyIndex(Param p, double t) const;
    void setValue(Param p, double v, double t);
    void setColor(Param p, const RGBA& c, double t);
    QUuid addKey(Param p, double t);
    void toggleKey(Param p, double t);
    void toggleAnimation(Param p, double t);
    void setKey(Param p, const QUuid& id, double time, double value);
    void moveKey(Param p, const QUuid& id, double time);
    void setEase(Param p, const QUuid& id, Ease e);
    void setHandles(Param p, const QUuid& id, std::span<const double> h);
    void removeKey(Param p, const QUuid& id, double t);
    void pasteKeys(Param p, std::span<const Keyframe> keys, double t);
    void clearLookAnimation();

    // The curve cache (unobserved, never saved).
    static constexpr std::int64_t kNoCurve = std::numeric_limits<std::int64_t>::min();
    std::int64_t cachedSig() const { return cachedSig_; }

signals:
    void changed(orvane::LayerModel::Field field);

private:
    template <class T>
    void assign(T& slot, const T& v, Field f) {
        if (slot == v) return;
        slot = v;
        emit changed(f);
    }
    RGBA baseColorOf(Param p) const;
    Keyframe makeKey(Param p, double t) const;
    Ease nearestEase(Param p, double t) const;
    void insertKey(Param p, Keyframe key);
    // Applies f to the key with that id (if any) and stores the track re-sorted.
    template <class F>
    void editKey(Param p, const QUuid& id, F&& f);

    const QUuid id_;
    QString name_ = QStringLiteral("Pattern");
    bool visible_ = true;
    LayerMode mode_ = LayerMode::pen;
    StampShape stampShape_ = StampShape::ellipse;
    ParamMap<double> base_;
    ParamMap<RGBA> baseColors_;
    ParamMap<KeyTrack> tracks_;
    ParamMap<LoopMode> loopModes_;
    GuideType guideType_ = GuideType::circle;
    double spin_ = 1;
    bool followTangent_ = false;
    DecayType decayType_ = DecayType::none;
    SharedPoints pathPoints_ = emptyPoints();
    bool pathClosed_ = true;
    bool pathSmooth_ = true;
    ColorMode colorMode_ = ColorMode::solid;
    bool penHead_ = true;
    bool comet_ = false;
    double clipStart_ = 0;
    double clipEnd_ = 4;
    Ease clipEase_ = Ease::linear;
    bool dissolve_ = false;
    double outStart_ = 5;
    double outEnd_ = 9;
    std::int64_t cachedSig_ = kNoCurve;
    Curve cachedCurve_;
};

// Stable sort of a track on time alone.
void sortTrack(KeyTrack& keys);

} // namespace orvane
