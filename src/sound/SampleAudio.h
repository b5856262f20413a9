#pragma once
// The generated demo beat and the float WAV writer it uses.

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

inline constexpr int kBeatSampleRate = 44100;
inline constexpr const char* kBeatFileName = "orvane-sample-beat.wav";

// Writes interleaved 32-bit float samples as a WAV file, atomically. False on failure
// (also for a size that a WAV file cannot hold).
bool writeFloatWav(const QString& path, std::span<const float> samples, int channels, int sampleRate);

// The samples of the demo beat: a kick on every beat (every fourth louder), a noise hat
// on every off-beat and a steady 82 Hz pad, mono at 44.1 kHz, each within -1...1.
// Negative or NaN lengths give no samples; lengths are capped at the longest sound the
// program decodes. A tempo that is not a positive finite number leaves only the pad.
std::vector<float> beatSamples(double seconds, double bpm);

// The private per-user folder of generated sounds (created with owner-only access);
// empty when it cannot be made.
QString generatedSoundFolder();

// Writes the demo beat to "orvane-sample-beat.wav" in generatedSoundFolder() and
// returns its path in every case; whether the file was written is not reported.
QString sampleBeat(double seconds, double bpm);

} // namespace orvane
