#pragma once
// "Add Audio…": ask for a sound file, load it with the sound decoder (a regular local
// file only), and install it in the project. A cancelled panel leaves the project as it
// was; a file that does not load does too, and why becomes the project's alert text
// (`exportError`), which the window shows.

#include "document/FilePanels.h"
#include "sound/Audio.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvane {

class ProjectModel;

// Asks for a path: none when the user cancels.
using SoundPathChooser = std::function<std::optional<QString>()>;

// Loads the file at `path` and installs it (pause, the new sound at offset 0, the project
// lengthened to hold it). Returns whether a sound was installed; when none was, the reason
// is the project's alert text. A busy cursor shows while
// the file loads when an application with a screen is running.
bool addAudioFromPath(ProjectModel& project, const QString& path,
                      PlayerOutput output = PlayerOutput::defaultDevice);
// The whole command: the chooser, then addAudioFromPath.
bool addAudio(ProjectModel& project, const SoundPathChooser& choose,
              PlayerOutput output = PlayerOutput::defaultDevice);

// Adds the sound at `path` as addAudioFromPath does, but in the background when the
// project loads its sounds so (loadSoundsInBackground): the sound is installed when it has
// loaded, unless a later request came first.
void startAddingAudio(ProjectModel& project, const QString& path, PlayerOutput output = PlayerOutput::defaultDevice);

// "Add Audio…" as one command for the buttons that offer it (the transport bar, the node
// editor): the sound open panel of `panels`, then startAddingAudio.
using AddAudioCommand = std::function<void(ProjectModel&)>;
AddAudioCommand addAudioCommand(FilePanels& panels, PlayerOutput output = PlayerOutput::defaultDevice);

// From now on every sound of `project` (added, opened, undone, restored) loads on a thread
// of its own while the window goes on, with the busy cursor showing until none is left,
// and the project follows its sound file: changed, gone or back, it is read again
// (SoundFileWatch). What loaded is installed once the user holds nothing open
// (userHoldsSomething: a menu, a popup, a dialog, a drag). For the window's project; headless runs and tests load at once unless
// they call it.
void loadSoundsInBackground(ProjectModel& project);

} // namespace orvane
