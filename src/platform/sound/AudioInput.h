#pragma once
// What the instrument input asks of a capture device, and nothing more: the default input
// opened for interleaved 16-bit frames at one rate, started and stopped, and read from the
// user-interface thread whenever it polls. PortAudio stands behind it on a machine with a
// sound card, the synthetic Doppler source where there is none; tests put a fake in its place.
//
// Calls return 0 or a non-zero error code that the caller logs with errorText.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual int start() = 0;
    // Stops capturing and drops the frames not yet read.
    virtual int stop() = 0;
    // Frames captured and not yet read.
    virtual size_t available() = 0;
    // Moves up to maxFrames frames (channels values each, interleaved) into out; returns the
    // number moved.
    virtual size_t read(int16_t* out, size_t maxFrames) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // One line per input device, for the log.
    virtual std::vector<std::string> inputDevices() = 0;
    virtual int openDefaultInput(int rate, int channels, std::unique_ptr<AudioStream>* out) = 0;
    virtual std::string errorText(int code) = 0;
    // True for a stand-in that generates or replays the signal.
    virtual bool isSynthetic() const = 0;
};

} // namespace sound
