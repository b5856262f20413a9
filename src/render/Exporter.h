#pragma once
// Movie and PNG export.
//
// A movie export is long work on the main event loop: a state machine that takes one
// frame snapshot per turn of the loop, so the window stays responsive, its progress
// shows and Cancel is heard between frames. The snapshots go to render threads that draw
// and convert whole frames side by side, and an encoder thread encodes them in order;
// the movie is the same as if every frame were rendered and encoded on the main thread.
// Everything an export reads or reports lives in the project: `isExporting`,
// `exportProgress`, `exportStage`, `exportError` and `cancelExport`.
//
// Movies are QuickTime files written with the FFmpeg libraries: H.264 (libx264,
// yuv420p), HEVC (libx265, tagged hvc1, its log off) or ProRes 422 HQ (prores_ks,
// yuv422p10le at a fixed quantiser), BT.709 tagged, every packet carrying its duration
// so the movie lasts exactly frames / fps. With a sound track the frames go first to a
// temporary movie in a private per-user folder, and the sound is then added as PCM
// while the frames are copied into the destination: it starts at the project's sound
// offset (an empty edit before a later start) and is cut to the sample when the offset
// is negative or the sound runs past the movie's end. The sound is what the project holds
// when the export starts: its file is read on a thread of its own while the frames are
// drawn (MovieSoundRead), and only the version of the file the track was loaded from; a
// file changed since, gone or unreadable gives a silent movie that says why. While the
// frames are done and the read is not, `exportStage` says so, and Cancel is heard.
//
// The movie is written to a partial file beside the destination and renamed over it only
// once complete and on the disk, so a failed or cancelled export (a full disk, a cancel)
// leaves the destination as it was. It replaces the destination as every written file
// does (model/AtomicWrite): a symbolic link is written through, and the replaced file's
// permissions stay. Its partial and temporary movies carry the program's mark in their
// names (model/WriteLeftovers) and are locked while it runs; a running export claims them
// with a locked file in the private folder (one that cannot claim them does not run), and
// the next start removes the files of claims nobody holds any more. Only a regular file is
// replaced: a device, a named pipe or a socket at the destination fails the export before
// any frame is drawn, and stays as it was.

#include "model/CanvasPresets.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class ProjectModel;

// The largest side in pixels a movie of the codec may have: 4096 for H.264, 8192 for
// HEVC and ProRes.
int maxMovieSide(VideoCodec codec);

// The FFmpeg encoder behind a codec: "libx264", "libx265", "prores_ks".
const char* movieEncoderName(VideoCodec codec);

// None when this FFmpeg build has the codec's encoder; else a sentence naming it.
std::optional<QString> missingEncoder(VideoCodec codec);

// The description of an export size above `limit` pixels on a side.
QString tooBigDescription(int limit);

// The frame encoder of the movie export on its own: premultiplied ARGB frames of one
// size into a silent QuickTime movie with the codec's settings, converted and encoded on
// the calling thread; benchmarks and tests use it to time and check encoding alone.
// Every call returns an error sentence, empty on success.
class MovieFrameWriter {
public:
    MovieFrameWriter();
    ~MovieFrameWriter(); // an unfinished movie is closed as it is
    MovieFrameWriter(const MovieFrameWriter&) = delete;
    MovieFrameWriter& operator=(const MovieFrameWriter&) = delete;

    QString open(const QString& path, VideoCodec codec, int width, int height, int fps);
    // Frame `index`, shown at index / fps.
    QString add(const QImage& frame, std::int64_t index);
    // Flushes the encoder and completes the file.
    QString finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Exporter : public QObject {
    Q_OBJECT
public:
    // The one exporter of the process (it holds no state of its own: every export keeps
    // its state with itself and reports through its project).
    static Exporter& shared();

    // The export frame at the project's playhead as PNG bytes; none when rendering or
    // encoding fails.
    std::optional<QByteArray> snapshotPNG(ProjectModel& project) const;

    // Starts writing the project as a movie to `path` and returns at once. Frame i of
    // round(fps x duration) (at least 1) shows the project at i / fps. `done` runs on the
    // main thread when the export has ended; the outcome is in the project
    // (`exportError` empty on success and after a clean cancel). Needs a running event
    // loop. Does not test whether another export runs.
    void exportVideo(ProjectModel& project, const QString& path, std::function<void()> done = {});

    // exportVideo, then waits for its end in a local event loop.
    void exportVideoAndWait(ProjectModel& project, const QString& path);

    // The private folder of temporary movies (owner-only); empty when it cannot be made.
    static QString temporaryFolder();

    // Removes what exports of processes that are gone (killed mid-export) left: their
    // temporary movies in the private folder and their partial movies beside the
    // destinations, as their claims name them (removeUnclaimedLeftovers). A running
    // export's files, in this process or another, stay.
    static void removeStaleTemporaries();

signals:
    // After every export, also a failed or cancelled one.
    void exportFinished(const QString& path);

private:
    Exporter() = default;
};

} // namespace orvane
