#pragma once
// Reading a written movie back: its tracks by kind with their codec, size, frame rate
// and timing, the edit list of its sound (where the sound sits in the movie's
// timeline), and the first decoded samples of its sound. The tests and the self test
// measure exported movies with it.
//
// Movies are opened only as regular local files, through the file protocol and the
// QuickTime demuxer alone; the box reader that gives the edit lists bounds every size
// it reads before allocating.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

enum class TrackKind { video, audio, other };

// One segment of a track's edit list, placed in the movie's timeline.
struct EditSegment {
    bool empty = false;    // a gap: nothing of the track plays during it
    double start = 0;      // where it begins in the movie, seconds
    double duration = 0;   // its length in the movie, seconds
    double mediaTime = 0;  // where it begins in the track's own media, seconds (0 for a gap)
};

struct ProbeTrack {
    TrackKind kind = TrackKind::other;
    int streamIndex = -1;
    std::string codec;          // the decoder's name: "h264", "hevc", "prores", "pcm_s16le"...
    std::string codecTag;       // the sample entry's four characters: "avc1", "hvc1", "apch"...
    double duration = 0;        // the track's length in the movie, seconds (its header's)
    // Video.
    int width = 0;
    int height = 0;
    double frameRate = 0;       // nominal: samples per second of media
    std::int64_t frameCount = 0; // samples in the track
    std::string pixelFormat;    // "yuv420p", "yuv422p10le"...
    std::string colorPrimaries; // "bt709"... (empty when unknown)
    std::string colorTransfer;
    std::string colorMatrix;
    std::string profile;        // the codec profile's name, when it has one
    // Sound.
    int sampleRate = 0;
    int channels = 0;
    // The edit list; without one, a single sound segment over the whole track.
    std::vector<EditSegment> segments;
};

struct MovieInfo {
    QString error;              // empty when the movie opened
    double duration = 0;        // the movie's length in seconds (its header's)
    std::vector<ProbeTrack> tracks;

    bool ok() const { return error.isEmpty(); }
    int count(TrackKind kind) const;
    // The first track of a kind, or null.
    const ProbeTrack* first(TrackKind kind) const;
};

// Everything above about the movie at `path`; on failure only `error` is set.
MovieInfo probeMovie(const QString& path);

// Decoded sound of the movie's first sound track at `rate`, mixed to mono float (the mean
// of its channels).
struct SoundSamples {
    QString error;              // empty on success (also when no sample fell in the range)
    double firstTime = 0;       // the movie time of samples[0]
    std::vector<float> samples; // consecutive samples from firstTime on

    bool ok() const { return error.isEmpty(); }
};

// The samples whose movie times lie in start...start + duration (the end excluded). The
// edit list is applied: a gap before the sound holds no samples, so firstTime then lies
// after start. At most 600 s of samples are read.
SoundSamples readSound(const QString& path, double start, double duration, int rate);

// The samples of the movie's first sound track as stored, without its edit list applied:
// interleaved, each at full scale +-1 in double precision, which holds every bit of 16-,
// 24- and 32-bit integers and of floats. At most 600 s of them are read.
struct StoredSound {
    QString error;              // empty on success
    int sampleRate = 0;
    int channels = 0;
    std::vector<double> samples;

    bool ok() const { return error.isEmpty(); }
};

StoredSound readStoredSound(const QString& path);

// The root-mean-square level of the first `seconds` of the movie's sound at 44.1 kHz
// mono; 0 when it has no sound or cannot be read.
double openingLevel(const QString& path, double seconds = 0.2);

} // namespace orvane
