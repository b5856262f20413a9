#pragma once
// The contents of the side panels' menus as data (see MenuItems.h): the keyframe menu of
// a parameter, the "Move with Sound" menu of a link target, the after-last-key list, the
// layer preset menu, the canvas Size menu and the look preset menu. Every action looks
// its layer up by id when it runs and does nothing when the layer is gone: undo and open
// replace every layer object while a menu may still be open.

#include "editor/rules/MenuItems.h"
#include "model/AudioRecords.h"
#include "model/ProjectModel.h"

#include <QUuid>

#include <array>
#include <utility>

namespace orvane {

// The after-last-key list, in menu order.
struct LoopModeEntry {
    LoopMode mode;
    const char* text;
};
inline constexpr std::array<LoopModeEntry, 4> kAfterLastKey{{
    {LoopMode::off, "Play Once"},
    {LoopMode::loop, "Repeat"},
    {LoopMode::pingPong, "Back and Forth"},
    {LoopMode::continue_, "Continue Forever"},
}};

// The keyframe menu of parameter `p` of the layer `layerId`, read now.
MenuItems keyMenuItems(ProjectModel& project, const QUuid& layerId, Param p);

// The "Move with Sound" menu of one target, read now (its title is kLinkMenuTitle).
inline constexpr const char* kLinkMenuTitle = "Move with Sound";
MenuItems linkMenuItems(ProjectModel& project, const LinkTarget& target);

// The "New Band" text of a ready-made band: its name, two spaces, "(low–high Hz)", the edges
// truncated to whole numbers.
QString bandPresetText(const AudioBand& band);

// The preset menu of the inspector: one section per preset group and a button per preset.
// Choosing one clears the layer's look animation, applies the preset and then calls
// `applied` with the preset's name.
MenuItems presetMenuItems(ProjectModel& project, const QUuid& layerId, std::function<void(const QString&)> applied);

// The canvas Size menu: one section per group, a button per preset that sets the canvas.
MenuItems canvasSizeMenuItems(ProjectModel& project);

// The look preset menu: a button per look preset that stores its whole look.
MenuItems lookPresetMenuItems(ProjectModel& project);

} // namespace orvane
