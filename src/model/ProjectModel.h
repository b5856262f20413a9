#pragma once
// The open project: its layers, selection, playback state, canvas, screen look, sound
// links and export and file state. An observable object like LayerModel: setters
// compare first, except `layers`, `audio` and `keyClipboard`, which notify on every
// write; in-place edits of one element go through named mutators that always notify.

#include "Animation.h"
#include "AudioRecords.h"
#include "CanvasPresets.h"
#include "Geometry.h"
#include "LayerModel.h"
#include "Param.h"
#include "ScreenLook.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class FrameClock;
class EnvelopeCache; // the sound layer's; held here so it lives and dies with the project

// What a running movie export is doing: drawing and writing its frames, or waiting for its
// sound to be read.
enum class ExportStage { rendering, readingSound };

// What the bottom panel shows.
enum class PanelMode { timeline, curves, audio };
ORVANE_ENUM_NAMES(PanelMode, "timeline"sv, "curves"sv, "audio"sv)

// A reference to one keyframe: layer id, parameter, key id.
struct KeyRef {
    QUuid layer;
    Param param = Param::posX;
    QUuid key;
    friend bool operator==(const KeyRef&, const KeyRef&) = default;
};

struct Marker {
    QUuid id;
    double time = 0;
    friend bool operator==(const Marker&, const Marker&) = default;
};

// What the message in `exportError` is about: the window's alert is titled by it.
enum class ErrorSubject { exporting, opening, saving, session, addingSound, importingSVG };

// Keys copied from one parameter, unchanged (own ids, absolute times).
struct KeyClipboard {
    Param param = Param::posX;
    KeyTrack keys;
    friend bool operator==(const KeyClipboard&, const KeyClipboard&) = default;
};

struct PixelSize {
    int w = 0;
    int h = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

using LayerPtr = std::shared_ptr<LayerModel>;

class ProjectModel : public QObject {
    Q_OBJECT
public:
    enum class Field {
        layers, selectedID, duration, time, isPlaying, loop, markers, timelineZoom, audio,
        audioOffset, pathEditing, keyClipboard, selectedKey, graphParam, panelMode, canvasW,
        canvasH, background, look, bands, links, nodePositions, selectedLinkID, fps,
        exportScale, exportCodec, isExporting, exportProgress, exportError, cancelExport,
        fileURL, dirty, canUndo, canRedo, unplayableSound, exportStage
    };
    Q_ENUM(Field)

    // A monotonic clock in seconds; injectable so tests can drive playback.
    using MediaClock = std::function<double()>;

    ProjectModel();
    ~ProjectModel() override;

    // The fixed demo project that headless runs render and the self test starts from.
    static std::unique_ptr<ProjectModel> demo();

    // --- Observed properties ---
    const std::vector<LayerPtr>& layers() const { return layers_; }
    void setLayers(std::vector<LayerPtr> v);           // notifies every time
    void appendLayer(LayerPtr layer);                  // notifies `layers`
    const std::optional<QUuid>& selectedID() const { return selectedID_; }
    void setSelectedID(const std::optional<QUuid>& v) { assign(selectedID_, v, Field::selectedID); }
    double duration() const { return duration_; }
    void setDuration(double v) { assign(duration_, v, Field::duration); }
    double time() const { return time_; }
    void setTime(double v) { assign(time_, v, Field::time); }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { assign(isPlaying_, v, Field::isPlaying); }
    bool loop() const { return loop_; }
    void setLoop(bool v) { assign(loop_, v, Field::loop); }
    const std::vector<Marker>& markers() const { return markers_; }
    void setMarkers(std::vector<Marker> v) { assign(markers_, v, Field::markers); }
    void setMarkerTime(const QUuid& id, double t);     // notifies `markers`
    void removeMarker(const QUuid& id);                // notifies `markers`
    double timelineZoom() const { return timelineZoom_; }
    void setTimelineZoom(double v) { assign(timelineZoom_, v, Field::timelineZoom); }
    const std::shared_ptr<AudioTrack>& audio() const { return audio_; }
    // Notifies every time. A track written here, or none, replaces an unplayable sound.
    void setAudio(std::shared_ptr<AudioTrack> v);
    // The sound the project names but cannot play; `audioOffset` holds its offset.
    const std::optional<UnplayableSound>& unplayableSound() const { return unplayableSound_; }
    void setUnplayableSound(const std::optional<UnplayableSound>& v) { assign(unplayableSound_, v, Field::unplayableSound); }
    // Whether the project names a sound: a loaded one or one it cannot play.
    bool namesSound() const { return audio_ || unplayableSound_; }
    double audioOffset() const { return audioOffset_; }
    void setAudioOffset(double v) { assign(audioOffset_, v, Field::audioOffset); }
    bool pathEditing() const { return pathEditing_; }
    void setPathEditing(bool v) { assign(pathEditing_, v, Field::pathEditing); }
    const std::optional<KeyClipboard>& keyClipboard() const { return keyClipboard_; }
    void setKeyClipboard(std::optional<KeyClipboard> v); // notifies every time
    const std::optional<KeyRef>& selectedKey() const { return selectedKey_; }
    void setSelectedKey(const std::optional<KeyRef>& v) { assign(selectedKey_, v, Field::selectedKey); }
    const std::optional<Param>& graphParam() const { return graphParam_; }
    void setGraphParam(const std::optional<Param>& v) { assign(graphParam_, v, Field::graphParam); }
    PanelMode panelMode() const { return panelMode_; }
    void setPanelMode(PanelMode v) { assign(panelMode_, v, Field::panelMode); }
    int canvasW() const { return canvasW_; }
    void setCanvasW(int v) { assign(canvasW_, v, Field::canvasW); } // unchecked; see setCanvas
    int canvasH() const { return canvasH_; }
    void setCanvasH(int v) { assign(canvasH_, v, Field::canvasH); }
    const RGBA& background() const { return background_; }
    void setBackground(const RGBA& v) { assign(background_, v, Field::background); }
    const ScreenLook& look() const { return look_; }
    void setLook(const ScreenLook& v) { assign(look_, v, Field::look); }
    const std::vector<AudioBand>& bands() const { return bands_; }
    void setBands(std::vector<AudioBand> v) { assign(bands_, v, Field::bands); }
    void updateBand(const AudioBand& band);            // by id; notifies `bands`
    const std::vector<AudioLink>& links() const { return links_; }
    void setLinks(std::vector<AudioLink> v) { assign(links_, v, Field::links); }
    void appendLink(AudioLink link);                   // notifies `links`
    void updateLink(const AudioLink& link);            // by id; notifies `links`
    const std::map<QString, Point>& nodePositions() const { return nodePositions_; }
    void setNodePositions(std::map<QString, Point> v) { assign(nodePositions_, v, Field::nodePositions); }
    void setNodePosition(const QString& key, Point p); // notifies `nodePositions`
    const std::optional<QUuid>& selectedLinkID() const { return selectedLinkID_; }
    void setSelectedLinkID(const std::optional<QUuid>& v) { assign(selectedLinkID_, v, Field::selectedLinkID); }
    int fps() const { return fps_; }
    void setFpsUnchecked(int v) { assign(fps_, v, Field::fps); } // see setFPS
    double exportScale() const { return exportScale_; }
    void setExportScale(double v) { assign(exportScale_, v, Field::exportScale); }
    VideoCodec exportCodec() const { return exportCodec_; }
    void setExportCodec(VideoCodec v) { assign(exportCodec_, v, Field::exportCodec); }
    bool isExporting() const { return isExporting_; }
    void setIsExporting(bool v) { assign(isExporting_, v, Field::isExporting); }
    double exportProgress() const { return exportProgress_; }
    void setExportProgress(double v) { assign(exportProgress_, v, Field::exportProgress); }
    // The message of the window's alert (errors of exports and of every other command).
    const std::optional<QString>& exportError() const { return exportError_; }
    ErrorSubject exportErrorSubject() const { return exportErrorSubject_; }
    // Notifies `exportError` when the text or what it is about changes.
    void setExportError(const std::optional<QString>& v, ErrorSubject subject = ErrorSubject::exporting) {
        if (exportError_ == v && exportErrorSubject_ == subject) return;
        exportErrorSubject_ = subject;
        exportError_ = v;
        emit changed(Field::exportError);
    }
    bool cancelExport() const { return cancelExport_; }
    void setCancelExport(bool v) { assign(cancelExport_, v, Field::cancelExport); }
    ExportStage exportStage() const { return exportStage_; }
    void setExportStage(ExportStage v) { assign(exportStage_, v, Field::exportStage); }
    const std::optional<QString>& fileURL() const { return fileURL_; }
    void setFileURL(const std::optional<QString>& v) { assign(fileURL_, v, Field::fileURL); }
    bool dirty() const { return dirty_; }
    void setDirty(bool v) { assign(dirty_, v, Field::dirty); }
    bool canUndo() const { return canUndo_; }
    void setCanUndo(bool v) { assign(canUndo_, v, Field::canUndo); }
    bool canRedo() const { return canRedo_; }
    void setCanRedo(bool v) { assign(canRedo_, v, Field::canRedo); }

    // --- Derived ---
    LayerModel* layer(const QUuid& id) const;
    LayerPtr layerPtr(const QUuid& id) const;
    LayerModel* selectedLayer() const { return selectedID_ ? layer(*selectedID_) : nullptr; }
    double aspect() const;
    PixelSize exportSize() const;
    Size artSize() const;

    // --- Canvas and layer list ---
    void setCanvas(int w, int h);
    void addLayer();
    void removeSelected();

    // --- Transport ---
    void play();
    void pause();
    void seek(double t);
    void step(int frames);
    double snap(double t) const;
    double snap(double t, double pps) const;
    double snapAudioStart(double t, double pps) const;
    void setAudioStart(double t);
    double frameTime(double t) const;
    long long frameNumber() const;
    void setFPS(int n);
    void addMarker(double t);
    void setMediaClock(MediaClock clock) { mediaClock_ = std::move(clock); }
    FrameClock* clock() const { return clock_.get(); }
    // The frame clock's callback: advances the playhead from the media clock.
    void tick();

    // The band envelopes computed so far (unobserved; the sound layer fills it).
    std::shared_ptr<EnvelopeCache>& envelopeCache() const { return envelopeCache_; }

    // --- Key clipboard ---
    struct Target {
        LayerModel* layer = nullptr;
        Param param = Param::posX;
    };
    struct PickedKey {
        LayerModel* layer = nullptr;
        Param param = Param::posX;
        Keyframe key;
    };
    void copyKeys(const LayerModel& layer, Param p, const std::optional<QUuid>& only = std::nullopt);
    std::optional<Target> pasteTarget() const;
    bool pasteKeysAtPlayhead(const std::optional<Target>& target = std::nullopt);
    std::optional<PickedKey> pickedKey() const;

signals:
    void changed(orvane::ProjectModel::Field field);

private:
    template <class T>
    void assign(T& slot, const T& v, Field f) {
        if (slot == v) return;
        slot = v;
        emit changed(f);
    }
    void restartSound(double at);
    double now() const;
    int frameRate() const { return fps_ > 1 ? fps_ : 1; }
    double clampToDuration(double t) const;

    std::vector<LayerPtr> layers_;
    // Where each id first stands in `layers_`, made again on the first look-up after the
    // list changed: views look layers up by id all the time, one look-up per row.
    mutable QHash<QUuid, std::size_t> layerIndex_;
    mutable bool layerIndexStale_ = true;
    std::optional<QUuid> selectedID_;
    double duration_ = 10;
    double time_ = 10;
    bool isPlaying_ = false;
    bool loop_ = false;
    std::vector<Marker> markers_;
    double timelineZoom_ = 1;
    std::shared_ptr<AudioTrack> audio_;
    double audioOffset_ = 0;
    std::optional<UnplayableSound> unplayableSound_;
    bool pathEditing_ = false;
    std::optional<KeyClipboard> keyClipboard_;
    std::optional<KeyRef> selectedKey_;
    std::optional<Param> graphParam_;
    PanelMode panelMode_ = PanelMode::timeline;
    int canvasW_ = 1080;
    int canvasH_ = 1080;
    RGBA background_{0, 0, 0, 1};
    ScreenLook look_ = ScreenLook::clean;
    std::vector<AudioBand> bands_;
    std::vector<AudioLink> links_;
    std::map<QString, Point> nodePositions_;
    std::optional<QUuid> selectedLinkID_;
    int fps_ = 30;
    double exportScale_ = 1;
    VideoCodec exportCodec_ = VideoCodec::h264;
    bool isExporting_ = false;
    double exportProgress_ = 0;
    std::optional<QString> exportError_;
    ErrorSubject exportErrorSubject_ = ErrorSubject::exporting;
    bool cancelExport_ = false;
    ExportStage exportStage_ = ExportStage::rendering;
    std::optional<QString> fileURL_;
    bool dirty_ = false;
    bool canUndo_ = false;
    bool canRedo_ = false;

    mutable std::shared_ptr<EnvelopeCache> envelopeCache_;

    // Transport (unobserved).
    std::unique_ptr<FrameClock> clock_;
    double anchorClock_ = 0;
    double anchorTime_ = 0;
    MediaClock mediaClock_;
};

} // namespace orvane
