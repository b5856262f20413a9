#pragma once
// Shared pieces of the document tests: a sound loader that needs no file, a project with
// every field set, and JSON path helpers.

#include "document/Document.h"
#include "document/Snapshot.h"
#include "model/ProjectModel.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>

namespace orvane::testing {

// "Loads" any path into an empty track that remembers it; counts its calls.
struct FakeSoundLoader {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<bool> fail = std::make_shared<bool>(false);
    SoundLoader loader() const {
        return [calls = calls, fail = fail](const QString& path) -> std::shared_ptr<AudioTrack> {
            ++*calls;
            if (*fail) return nullptr;
            auto t = std::make_shared<AudioTrack>();
            t->path = path;
            t->duration = 30;
            return t;
        };
    }
};

// A project in which every stored field differs from its default: several layers with
// keys (colour keys, Bezier handles of four and of three numbers), loop modes, paths,
// markers out of order, bands, a layer link and a look link, node positions, a tall
// canvas, a tinted look, HEVC, a sound at a negative offset.
std::unique_ptr<ProjectModel> fullProject(const SoundLoader& loader);

// "/layers/0/tracks/R0/0/time" -> "layers[0].tracks.R0[0].time"
std::string keyPathOf(const std::string& pointer);

// The canonical bytes of a live project.
inline std::string bytesOf(const ProjectModel& p) { return encodeProject(snapshotProject(p)); }

// A new project with `bytes` applied.
std::unique_ptr<ProjectModel> projectFrom(const std::string& bytes, const SoundLoader& loader);

} // namespace orvane::testing
