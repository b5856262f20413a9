#pragma once
// What the transport needs of the sound player. The sound layer implements it on the
// audio output; without an output device it is a silent clock. Tests use a fake.

namespace orvane {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // Starts playing at once from `position` seconds into the sound.
    virtual void playAt(double position) = 0;
    // Starts playing from the beginning of the sound after `delay` seconds. A later
    // stop() cancels a start that is still pending.
    virtual void playAfter(double delay) = 0;
    // Stops playing (and cancels a pending delayed start).
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    // The position in the sound, in seconds.
    virtual double currentTime() const = 0;
};

} // namespace orvane
