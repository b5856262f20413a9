#pragma once
// The groups of the self test and what they hand on to each other. Private to the run.

#include "SelfTest.h"

#include "model/AudioRecords.h"
#include "model/LayerModel.h"

#include <QDir>
#include <QString>

#include <memory>

namespace orvane::SelfTest {

struct Context {
    Context(QString folder, Report& r) : dir(std::move(folder)), report(r) {}

    QString dir;     // the work folder
    Report& report;

    // Kept by the model checks for the save-and-open checks.
    std::shared_ptr<LayerModel> stampLayer;    // S
    std::shared_ptr<LayerModel> colourLayer;   // C
    std::shared_ptr<LayerModel> rotationLayer; // R
    // The test tone of the sound checks, for the movies; none when it did not load.
    std::shared_ptr<AudioTrack> tone;

    QString file(const QString& name) const { return QDir(dir).filePath(name); }
    void check(const QString& name, bool passed, const QString& detail = {}) {
        report.check(name, passed, detail);
    }
};

// Loads a sound for the self test's projects: FFmpeg decoding and analysis, and a player
// that is a silent clock (a self test never plays to a device).
std::shared_ptr<AudioTrack> loadQuietSound(const QString& path);

// Spins a local event loop for `ms` milliseconds.
void waitOnLoop(int ms);

void modelChecks(Context& cx);       // 37 checks
void canvasFileChecks(Context& cx);  // 20 checks
// Needs a QApplication and a turning event loop: it posts real key and mouse events.
void keyboardChecks(Context& cx);    // 8 checks
void soundLookChecks(Context& cx);   // 23 checks
void movieChecks(Context& cx);       // 10 checks

} // namespace orvane::SelfTest
