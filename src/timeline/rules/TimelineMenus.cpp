/*
 * Builds the timeline's menus for frame rates, a keyframe's diamond, the sound and a marker. Each
 * builder reads the project to settle titles, check marks and enabled states, and packs the work
 * into closures that run when an item is chosen. The project may be gone by then, or a layer
 * removed, so the closures hold a QPointer and ids instead of references and look layers up again.
 * Check marks and enabled states stay as they were when the menu was built.
 */
#include "TimelineMenus.h"

#include "KeyDiamonds.h"
#include "SoundRow.h"
#include "TransportRules.h"

#include "model/ProjectModel.h"

#include <QPointer>

#include <cmath>

namespace orvane {

namespace {

MenuItem action(QString title, std::function<void()> act, bool enabled = true, bool checked = false) {
    return MenuItem::button(std::move(title), std::move(act), enabled, checked);
}

// Looks the layer and key up again when an item runs.
const Keyframe* findKey(const ProjectModel& project, const QUuid& layer, Param p, const QUuid& key,
                        LayerModel** layerOut = nullptr) {
    // The layer, its track for p and the key can each be absent, and each case gives null. The
    // result points into the track, so use it before the track changes.
    LayerModel* l = project.layer(layer);
    if (!l) return nullptr;
    const KeyTrack* keys = l->track(p);
    if (!keys) return nullptr;
    const auto i = keyIndexOf(*keys, key);
    if (!i) return nullptr;
    if (layerOut) *layerOut = l;
    return &(*keys)[*i];
}

} // namespace

MenuItems fpsMenu(ProjectModel& project) {
    MenuItems out;
    QPointer<ProjectModel> pm(&project);
    // A project rate outside the presets leaves every item unchecked.
    for (int rate : kFpsPresets)
        out.push_back(action(QString::number(rate) + QStringLiteral(" fps"),
                             [pm, rate] {
                                 if (pm) pm->setFPS(rate);
                             },
                             true, project.fps() == rate));
    return out;
}

MenuItems diamondMenu(ProjectModel& project, const QUuid& layer, Param p, const QUuid& key) {
    MenuItems out;
    // Needed only while building, for the ease. The closures capture the key's id, since this
    // pointer may be stale by the time one runs.
    const Keyframe* k = findKey(project, layer, p, key);
    if (!k) return out;
    QPointer<ProjectModel> pm(&project);
    // Wraps f so that it runs with a live project and a freshly found layer, and does nothing when
    // either is gone. The QPointer turns null once the project is destroyed.
    auto withLayer = [pm, layer](auto f) {
        return [pm, layer, f] {
            if (!pm) return;
            if (LayerModel* l = pm->layer(layer)) f(*pm, *l);
        };
    };
    for (Ease e : kEasePresets)
        out.push_back(action(easeName(e), withLayer([p, key, e](ProjectModel&, LayerModel& l) { l.setEase(p, key, e); }),
                             true, k->ease == e));
    // A custom ease is shown as a note, with no closure behind it, so the menu still names the
    // key's ease.
    if (k->ease == Ease::custom) {
        out.push_back(MenuItem::noteText(easeName(Ease::custom), true));
    }
    // A colour parameter gets no curves item. For the others the key is picked and the parameter
    // set before the panel switches to curves.
    if (!isColor(p))
        out.push_back(action(QStringLiteral("Shape in Curves"), withLayer([layer, p, key](ProjectModel& pr, LayerModel&) {
                                 pickKey(pr, layer, p, key);
                                 pr.setGraphParam(p);
                                 pr.setPanelMode(PanelMode::curves);
                             })));
    out.push_back(MenuItem::divider());
    out.push_back(action(QStringLiteral("Copy This Keyframe"), withLayer([layer, p, key](ProjectModel& pr, LayerModel& l) {
                             pickKey(pr, layer, p, key);
                             pr.copyKeys(l, p, key);
                         })));
    const auto& clip = project.keyClipboard();
    // Colour keys go only onto colour parameters and the rest only onto the rest, so keys copied
    // from one non-colour parameter may be pasted onto another. An empty clipboard disables the
    // item.
    const bool canPaste = clip && !clip->keys.empty() && isColor(clip->param) == isColor(p);
    out.push_back(action(QStringLiteral("Paste at Playhead"), withLayer([p](ProjectModel& pr, LayerModel& l) {
                             pr.pasteKeysAtPlayhead(ProjectModel::Target{&l, p});
                         }),
                         canPaste));
    out.push_back(MenuItem::divider());
    // The time passed to removeKey is the playhead's when the item runs, not when the menu was
    // built.
    out.push_back(action(QStringLiteral("Delete Keyframe"), withLayer([p, key](ProjectModel& pr, LayerModel& l) {
                      l.removeKey(p, key, pr.time());
                  })).asDestructive());
    return out;
}

// A 12.34 s sound at offset 1.5 ends at 13.84, so the target is 13.9 s. It may be zero or negative
// when the offset puts the whole sound before 0; appendPlacing disables its item then.
std::optional<double> soundEndTarget(const ProjectModel& project) {
    if (!project.audio()) return std::nullopt;
    return std::min(ceilToTenth(project.audioOffset() + project.audio()->duration), 600.0);
}

namespace {

// The items that place a loaded sound in time, then a divider.
void appendPlacing(MenuItems& out, ProjectModel& project) {
    QPointer<ProjectModel> pm(&project);
    // The playhead is read when the item runs, so it may have moved since the menu opened.
    out.push_back(action(QStringLiteral("Start Sound at Playhead"), [pm] {
        if (pm) pm->setAudioStart(pm->time());
    }));
    out.push_back(action(QStringLiteral("Start Sound at 0"),
                         [pm] {
                             if (pm) pm->setAudioStart(0);
                         },
                         !(std::fabs(project.audioOffset()) < 1e-6)));
    if (const auto target = soundEndTarget(project)) {
        // Copied into the closure, so the item applies the same target its enabled state was
        // judged by, even if the sound has moved since.
        const double T = *target;
        const bool enabled = std::isfinite(T) && T > 0 && !(std::fabs(T - project.duration()) < 1e-6);
        out.push_back(action(QStringLiteral("Make the Timeline End with the Sound"),
                             [pm, T] {
                                 if (!pm) return;
                                 // The timeline gets at least 1 s: a target of 0.4 s sets 1 s.
                                 pm->setDuration(std::max(T, 1.0));
                                 // Must follow setDuration, as it reads the new length: shortening
                                 // 20 s to 13.9 s brings a playhead at 18 back to 13.9.
                                 pm->setTime(std::min(pm->time(), pm->duration()));
                             },
                             enabled));
    }
    out.push_back(MenuItem::divider());
}

} // namespace

MenuItems soundMenu(ProjectModel& project) {
    MenuItems out;
    QPointer<ProjectModel> pm(&project);
    // A sound that cannot be played has no length to place or to end the timeline with.
    if (!project.unplayableSound()) appendPlacing(out, project);
    // Offered for an unplayable sound too, as the only item of its menu.
    out.push_back(action(QStringLiteral("Remove Sound"), [pm] {
                      if (pm) removeSound(*pm);
                  }).asDestructive());
    return out;
}

MenuItems markerMenu(ProjectModel& project, const QUuid& marker) {
    QPointer<ProjectModel> pm(&project);
    // The marker is held by id, so the item does not depend on its place in the list when it runs.
    return {action(QStringLiteral("Delete Marker"), [pm, marker] {
                if (pm) pm->removeMarker(marker);
            }).asDestructive()};
}

} // namespace orvane
