/*
 * Builds menus as lists of items whose texts, ticks and enabled states are read once, when the
 * list is made, while each action works on the project as it stands when chosen. Actions therefore
 * hold the project by reference and ids or small values by copy, so the project has to outlive the
 * lists. The keyframe menu nests two other lists as submenus: the after-last-key modes and the
 * sound link menu, which can also stand alone for a screen target.
 */
#include "editor/rules/PanelMenus.h"

#include "editor/rules/PanelRules.h"
#include "model/Numeric.h"
#include "model/Presets.h"
#include "sound/AudioLinks.h"

#include <cmath>

namespace orvane {

// Searches depth first: an item is tested before its children, and its children before its next
// sibling, so the first match in menu order wins. The result points into `items` and is valid only
// while that list stays unchanged.
const MenuItem* findMenuItem(const MenuItems& items, const QString& text) {
    for (const MenuItem& m : items) {
        if (m.text == text && m.kind != MenuItem::Kind::separator) return &m;
        if (const MenuItem* inner = findMenuItem(m.children, text)) return inner;
    }
    return nullptr;
}

namespace {

// Writes the bottom panel's mode only when it differs.
void showPanel(ProjectModel& project, PanelMode mode) {
    if (project.panelMode() != mode) project.setPanelMode(mode);
}

MenuItems afterLastKeyItems(ProjectModel& project, const QUuid& layerId, Param p, LoopMode current) {
    MenuItems out;
    for (const LoopModeEntry& e : kAfterLastKey) {
        // A colour track has nothing to continue with: interpolateColor leaves times past the last
        // key as they are and so holds the last colour. The entry stays in the list but is
        // disabled.
        const bool enabled = !(e.mode == LoopMode::continue_ && isColor(p));
        out.push_back(MenuItem::button(
            QString::fromUtf8(e.text),
            [&project, layerId, p, mode = e.mode] {
                LayerModel* layer = project.layer(layerId);
                if (!layer) return;
                // No entry means "Play Once"; both writes notify even when nothing changes.
                if (mode == LoopMode::off)
                    layer->removeLoopMode(p);
                else
                    layer->setLoopMode(p, mode);
            },
            enabled, e.mode == current));
    }
    return out;
}

} // namespace

MenuItems keyMenuItems(ProjectModel& project, const QUuid& layerId, Param p) {
    MenuItems out;
    const LayerModel* layer = project.layer(layerId);
    if (!layer) return out;
    const KeyTrack* track = layer->track(p);
    // A parameter without a track is treated as an empty track, so n is 0 and the items that need
    // keys come out disabled or are left out.
    const KeyTrack keys = track ? *track : KeyTrack{};
    const long long n = static_cast<long long>(keys.size());
    const double now = project.time();

    // The first key within the tolerance of the playhead wins. Its id is kept rather than its
    // address, because `keys` is a local copy that is gone by the time the action runs.
    std::optional<QUuid> keyHere;
    for (const Keyframe& k : keys)
        if (std::fabs(k.time - now) <= LayerModel::kKeyTolerance) {
            keyHere = k.id;
            break;
        }

    const auto& clip = project.keyClipboard();
    // Colour keys go only to colour parameters and number keys only to number parameters. Keys
    // copied from rotation can thus be offered to another animatable number, but not to a colour.
    const bool canPaste = clip && isColor(clip->param) == isColor(p) && isAnimatable(p);

    out.push_back(MenuItem::button(
        QStringLiteral("Copy Keyframe at Playhead"),
        [&project, layerId, p, keyHere] {
            const LayerModel* l = project.layer(layerId);
            if (!l || !keyHere) return;
            project.copyKeys(*l, p, *keyHere);
        },
        keyHere.has_value()));
    out.push_back(MenuItem::button(
        QStringLiteral("Copy All %1 Keyframes").arg(n),
        [&project, layerId, p] {
            if (const LayerModel* l = project.layer(layerId)) project.copyKeys(*l, p, std::nullopt);
        },
        n >= 2));
    // The text follows the clipboard at build time: no clipboard gives the plain plural, one key
    // the singular, and three keys "Paste 3 Keyframes at Playhead".
    QString pasteText = QStringLiteral("Paste Keyframes at Playhead");
    if (clip && clip->keys.size() == 1)
        pasteText = QStringLiteral("Paste Keyframe at Playhead");
    else if (clip)
        pasteText = QStringLiteral("Paste %1 Keyframes at Playhead").arg(static_cast<long long>(clip->keys.size()));
    out.push_back(MenuItem::button(
        pasteText,
        [&project, layerId, p] {
            if (LayerModel* l = project.layer(layerId)) project.pasteKeysAtPlayhead(ProjectModel::Target{l, p});
        },
        canPaste));
    out.push_back(MenuItem::divider());

    // A missing entry counts as `off`, which ticks "Play Once". The submenu needs two keys because
    // loopedTime and the continuation in interpolate both ignore the mode with fewer.
    const LoopMode* stored = layer->loopModes().find(p);
    out.push_back(MenuItem::sub(QStringLiteral("After Last Keyframe"),
                                afterLastKeyItems(project, layerId, p, stored ? *stored : LoopMode::off), n >= 2));

    if (n >= 1 && !isColor(p)) {
        // The parameter and the layer are set before the panel mode, so whatever reacts to the
        // mode change already finds them in place.
        out.push_back(MenuItem::button(QStringLiteral("Show in Curves"), [&project, layerId, p] {
            if (!project.layer(layerId)) return;
            project.setGraphParam(p);
            project.setSelectedID(layerId);
            showPanel(project, PanelMode::curves);
        }));
    }
    if (!isColor(p) && isAnimatable(p)) {
        out.push_back(MenuItem::divider());
        out.push_back(MenuItem::sub(QString::fromUtf8(kLinkMenuTitle), linkMenuItems(project, LinkTarget::layer(layerId, p))));
    }
    if (const auto d = panel::resetValue(p)) {
        out.push_back(MenuItem::divider());
        // The default is captured when the menu is built, but the playhead time is read when the
        // item runs, so the value is written at the time then current.
        out.push_back(MenuItem::button(QStringLiteral("Reset to Default"), [&project, layerId, p, v = *d] {
            if (LayerModel* l = project.layer(layerId)) l->setValue(p, v, project.time());
        }));
    }
    return out;
}

// Edges of 60.9 and 250 give "(60–250 Hz)": the fraction is dropped, not rounded.
QString bandPresetText(const AudioBand& band) {
    return band.name + QStringLiteral("  (") + QString::number(saturatingTrunc<long long>(band.low)) +
           QStringLiteral("\u2013") + QString::number(saturatingTrunc<long long>(band.high)) + QStringLiteral(" Hz)");
}

namespace {

// Whether the target still exists: a layer target whose layer is gone links nothing.
bool targetExists(const ProjectModel& project, const LinkTarget& target) {
    // The screen test comes first, so a layer id is asked for only when the target is a layer.
    return target.isScreen() || project.layer(target.layerID()) != nullptr;
}

} // namespace

MenuItems linkMenuItems(ProjectModel& project, const LinkTarget& target) {
    MenuItems out;
    const std::vector<AudioLink> links = linksTo(project, target);
    // The note is added to the menu and replaces nothing: bands can be made and linked before
    // there is any sound.
    if (!project.audio()) out.push_back(MenuItem::noteText(QStringLiteral("Add a sound file first (Add Audio\u2026 in the timeline)")));
    for (const AudioBand& band : project.bands()) {
        bool linked = false;
        // A band is ticked when at least one of the target's links uses it.
        for (const AudioLink& l : links) linked = linked || l.band == band.id;
        out.push_back(MenuItem::button(
            band.name,
            [&project, target, id = band.id] {
                // The layer and the band can each disappear while the menu is open, so both are
                // checked before a link is made.
                if (!targetExists(project, target) || !findBand(project, id)) return;
                const AudioLink l = link(project, id, target);
                project.setSelectedLinkID(l.id);
            },
            true, linked));
    }
    if (!project.bands().empty()) out.push_back(MenuItem::divider());
    MenuItems presets;
    for (const AudioBand& preset : AudioBand::presets()) {
        // The target is checked before addBand, otherwise a vanished layer would leave a new band
        // behind with no link. The link takes the id of the band that addBand returns, not that of
        // the preset.
        presets.push_back(MenuItem::button(bandPresetText(preset), [&project, target, preset] {
            if (!targetExists(project, target)) return;
            const AudioBand added = addBand(project, preset);
            const AudioLink l = link(project, added.id, target);
            project.setSelectedLinkID(l.id);
        }));
    }
    out.push_back(MenuItem::sub(QStringLiteral("New Band"), std::move(presets)));
    if (!links.empty()) {
        // The ids are collected at build time, so the action removes the links this menu was built
        // from, and one added afterwards stays.
        std::vector<QUuid> ids;
        for (const AudioLink& l : links) ids.push_back(l.id);
        out.push_back(MenuItem::divider());
        out.push_back(MenuItem::button(QStringLiteral("Stop Moving with Sound"), [&project, ids] {
            for (const QUuid& id : ids) unlink(project, id);
        }));
    }
    out.push_back(MenuItem::divider());
    out.push_back(MenuItem::button(QStringLiteral("Show Audio Links"), [&project] { showPanel(project, PanelMode::audio); }));
    return out;
}

MenuItems presetMenuItems(ProjectModel& project, const QUuid& layerId, std::function<void(const QString&)> applied) {
    MenuItems out;
    for (const PresetGroup& group : Presets::groups()) {
        out.push_back(MenuItem::heading(group.label));
        for (const Preset& preset : group.items) {
            // Clearing has to come before `apply`, or it could wipe animation that the preset
            // itself has just written. `applied` may be empty, and it is not called when the layer
            // is gone.
            out.push_back(MenuItem::button(preset.name, [&project, layerId, applied, apply = preset.apply, name = preset.name] {
                LayerModel* l = project.layer(layerId);
                if (!l) return;
                l->clearLookAnimation();
                apply(*l);
                if (applied) applied(name);
            }));
        }
    }
    return out;
}

MenuItems canvasSizeMenuItems(ProjectModel& project) {
    MenuItems out;
    for (const CanvasPresetGroup& group : CanvasPresets::groups()) {
        out.push_back(MenuItem::heading(QString::fromStdString(group.label)));
        for (const CanvasPreset& preset : group.items)
            out.push_back(MenuItem::button(QString::fromStdString(preset.label()),
                                           [&project, w = preset.w, h = preset.h] { project.setCanvas(w, h); }));
    }
    return out;
}

MenuItems lookPresetMenuItems(ProjectModel& project) {
    MenuItems out;
    // The name is passed with its length, so its text need not end in a null byte. The action
    // holds its own copy of the look.
    for (const LookPreset& preset : ScreenLook::presets())
        out.push_back(MenuItem::button(QString::fromUtf8(preset.name.data(), qsizetype(preset.name.size())),
                                       [&project, look = preset.look] { project.setLook(look); }));
    return out;
}

} // namespace orvane
