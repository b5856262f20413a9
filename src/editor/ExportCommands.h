#pragma once
// The export commands of the Export menu and the File menu: a PNG of the frame on the
// canvas, a movie, and the lines as SVG. Failures land in the project's `exportError`,
// which the main window shows in its "Export" alert.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace orvane {

class FilePanels;
class ProjectModel;

// Renders the frame at the playhead first (so the file holds what was shown when the
// command was chosen), then asks for a PNG path and writes it atomically. No picture: the
// command ends silently.
void saveSnapshot(ProjectModel& project, FilePanels& panels);

// Asks for a movie path; on confirm pauses playback and starts the export. Cancelling the
// panel touches nothing.
void exportVideo(ProjectModel& project, FilePanels& panels);

// Asks for an SVG path and the two options, then writes the lines at the playhead.
void exportSVG(ProjectModel& project, FilePanels& panels);

// A movie export running from a copy of the project taken when it starts, so edits,
// undo, New or Open during the export change neither the movie nor break it. Progress,
// errors and the end are mirrored into the live project, and its Cancel is passed on.
// When the project's own sound is still loading (just opened, undone or restored) or
// being read again (its file changed on the disk), the export shows as running, its card
// saying that the sound is read, and waits for that load, then starts with the sound the
// window then holds; a sound still being added is not yet the project's and is not
// waited for.
class MovieExport : public QObject {
    Q_OBJECT
public:
    // Starts exporting `project` to `path`; the object deletes itself when the export ends.
    static MovieExport* start(ProjectModel& project, const QString& path);
    // The export running now, if any.
    static MovieExport* running();
    // Cancels and waits (on a local event loop) until the partial movie is gone; for quitting.
    void cancelAndWait();
    ~MovieExport() override;

private:
    MovieExport(ProjectModel& live, std::unique_ptr<ProjectModel> copy, const QString& path);
    void begin();
    void run();
    void finished();

    QPointer<ProjectModel> live_;
    std::unique_ptr<ProjectModel> copy_;
    QString path_;
    bool waiting_ = false; // for the copy's sound
    QMetaObject::Connection soundArrives_;
    bool done_ = false;
};

} // namespace orvane
